/*
 * Lays out MD3 bytes. Each surface is serialised on its own, with offsets counted from its start.
 * Then the model header, the frame and tag records and the surfaces are written, and the surfaces'
 * total size gives the end offset.
 */
#include "md3_writer.h"

namespace file_writers {

namespace {

// Records are a 108-byte header, 68 per shader (64-byte name, index), 12 per triangle, 8 per
// texture coordinate and 8 per stored vertex. With 2 shaders, 4 vertices and 2 triangles,
// triangles sit at 244, coordinates at 268 and positions at 300, ending at 332. With shaders last,
// triangles start at 108 and shaders at 196.
void put_surface(bytes& body, const md3_surface& s) {
    const int nv = static_cast<int>(s.st.size());
    const int nt = static_cast<int>(s.indices.size() / 3);
    const int ns = static_cast<int>(s.shaders.size());
    const int shaders_size = 68 * ns;
    const int records_start = 108 + (s.shaders_last ? 0 : shaders_size);
    const int ofs_triangles = records_start;
    const int ofs_st = ofs_triangles + 12 * nt;
    const int ofs_xyz = ofs_st + 8 * nv;
    // Position records count every frame's vertices, while nv counts one frame's.
    const int vertices_end = ofs_xyz + 8 * static_cast<int>(s.vertices.size());
    const int ofs_shaders = s.shaders_last ? vertices_end : 108;
    const int ofs_end = vertices_end + (s.shaders_last ? shaders_size : 0);

    put_text(body, "IDP3", 4);
    put_text(body, s.name, 64);
    put_i32(body, 0);
    put_i32(body, s.frames);
    put_i32(body, ns);
    put_i32(body, nv);
    put_i32(body, nt);
    put_i32(body, ofs_triangles);
    put_i32(body, ofs_shaders);
    put_i32(body, ofs_st);
    put_i32(body, ofs_xyz);
    put_i32(body, ofs_end);
    bytes shaders;
    for (int j = 0; j < ns; ++j) {
        put_text(shaders, s.shaders[j], 64);
        put_i32(shaders, j);
    }
    if (!s.shaders_last) body.insert(body.end(), shaders.begin(), shaders.end());
    for (int32_t i : s.indices) put_i32(body, i);
    for (const auto& c : s.st) {
        put_f32(body, c[0]);
        put_f32(body, c[1]);
    }
    for (const md3_vertex& v : s.vertices) {
        put_i16(body, v.x);
        put_i16(body, v.y);
        put_i16(body, v.z);
        put_u8(body, v.a);
        put_u8(body, v.b);
    }
    if (s.shaders_last) body.insert(body.end(), shaders.begin(), shaders.end());
}

void put_frame(bytes& b, const md3_frame& f) {
    for (float v : f.mins) put_f32(b, v);
    for (float v : f.maxs) put_f32(b, v);
    for (float v : f.origin) put_f32(b, v);
    put_f32(b, f.radius);
    put_text(b, f.name, 16);
}

}  // namespace

bytes md3(const md3_model& m) {
    bytes body;
    for (const md3_surface& s : m.surfaces) put_surface(body, s);

    // Frames take 56 bytes and tags 112 each; one frame and no tags puts surfaces at 164,
    // k_md3_first_surface.
    const int ofs_frames = 108, ofs_tags = ofs_frames + 56 * m.frames,
              ofs_surfaces = ofs_tags + 112 * m.frames * m.tags;
    bytes out;
    put_text(out, "IDP3", 4);
    put_i32(out, m.version);
    put_text(out, m.name, 64);
    put_i32(out, 0);
    put_i32(out, m.frames);
    put_i32(out, m.tags);
    put_i32(out, static_cast<int32_t>(m.surfaces.size()));
    put_i32(out, 0);
    put_i32(out, ofs_frames);
    put_i32(out, ofs_tags);
    put_i32(out, ofs_surfaces);
    put_i32(out, ofs_surfaces + static_cast<int32_t>(body.size()));
    // The same frame record repeats for every frame, and the same tag for every frame's tags.
    for (int f = 0; f < m.frames; ++f) put_frame(out, m.frame);
    for (int t = 0; t < m.frames * m.tags; ++t) {
        put_text(out, m.tag.name, 64);
        for (float v : m.tag.origin_axes) put_f32(out, v);
    }
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

}  // namespace file_writers
