#include "vegetation/md3_loader.h"

#include "base/byte_reader.h"
#include "base/input_file.h"
#include "base/input_file_tally.h"
#include "base/loading_observer.h"
#include "base/logger.h"
#include "base/printf_format.h"
#include "image/image_loader.h"
#include "render/texture.h"
#include "vegetation/model_instance.h"

#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <new>
#include <set>
#include <vector>

namespace {

// Record sizes of the format, in bytes.
const long long k_header_size = 108;
const long long k_frame_size = 56;
const long long k_tag_size = 112;
const long long k_surface_header_size = 108;
const long long k_shader_size = 68;
const long long k_triangle_size = 12;
const long long k_st_size = 8;
const long long k_vertex_size = 8;

const int k_version = 15;
// Limits of one surface as the games that use the format set them, which
// no real model goes beyond; the vertices are the exception, up to what
// 16-bit indices address, and triangles up to two per vertex. The model's
// totals (md3_loader.h) are far lower.
const int k_max_frames = 1024;
const int k_max_tags = 16;
const int k_max_surfaces = 32;
const int k_max_shaders = 256;
const long long k_max_vertices = 65536;
const long long k_max_triangles = 2 * k_max_vertices;
// The records a model within the limits can hold (frames, tags, surface
// headers, shader records, triangles, texture coordinates and the vertices
// of every frame) take under 5 MiB: a larger file is refused unread, so that
// no more of a file is read than a model can use.
const long long k_max_file_size = 8LL << 20;

const float k_position_scale = 0.00048828125f;  // 1/2048
const float k_normal_scale = 0.0246399f;        // 2 pi / 255

// A zero-terminated name from a fixed field that may fill it completely.
std::string get_name(byte_reader& in, size_t width) {
    const unsigned char* p = in.take(width);
    if (!p) return std::string();
    size_t n = 0;
    while (n < width && p[n]) ++n;
    return std::string(reinterpret_cast<const char*>(p), n);
}

// A count from the file and the most the format allows.
struct count_limit {
    const char* what;
    long long count;
    long long limit;
};

// Where one kind of record of a surface lies, relative to the surface start.
struct record_block {
    const char* what;
    long long offset;
    long long bytes;
};

// True when count records of record_size bytes from offset lie inside the file.
bool in_file(long long size, long long offset, long long count, long long record_size) {
    if (offset < 0 || count < 0 || offset > size) return false;
    return count <= (size - offset) / record_size;
}

bool fail(std::string* problem, const char* format, ...) FOREST_PRINTF_FORMAT(2, 3);
bool fail(std::string* problem, const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (problem) *problem = text;
    return false;
}

// What the surfaces read so far hold, against the model's limits.
struct model_totals {
    int surfaces = 0;  // in the model
    long long vertices = 0;  // of one frame
    long long triangles = 0;
    long long vertex_records = 0;  // of all frames
};

// The header of one surface, as the file gives it.
struct surface_header {
    std::string name;
    int frames = 0, shaders = 0, vertices = 0, triangles = 0;
    // Relative to the surface start.
    long long ofs_triangles = 0, ofs_shaders = 0, ofs_st = 0, ofs_xyznormal = 0, ofs_end = 0;

    long long vertex_records() const { return static_cast<long long>(frames) * vertices; }
};

// Reads the header of the surface at offset s and checks its counts against
// the format's limits and its end against the file.
bool read_surface_header(byte_reader& in, long long size, long long s, int index, surface_header* h,
                         std::string* problem) {
    in.seek(static_cast<size_t>(s) + 4);
    h->name = get_name(in, 64);
    in.i32();  // flags
    h->frames = in.i32();
    h->shaders = in.i32();
    h->vertices = in.i32();
    h->triangles = in.i32();
    h->ofs_triangles = in.i32();
    h->ofs_shaders = in.i32();
    h->ofs_st = in.i32();
    h->ofs_xyznormal = in.i32();
    h->ofs_end = in.i32();
    if (!in.ok()) return fail(problem, "is damaged: surface %d lies outside the file", index);

    if (h->frames < 1) return fail(problem, "is damaged: surface %d has no frames", index);
    if (h->shaders < 0 || h->vertices < 0 || h->triangles < 0)
        return fail(problem, "is damaged: surface %d has a negative count", index);
    const count_limit limits[] = {
        {"frames", h->frames, k_max_frames},
        {"shader records", h->shaders, k_max_shaders},
        {"vertices", h->vertices, k_max_vertices},
        {"triangles", h->triangles, k_max_triangles},
    };
    for (const count_limit& c : limits)
        if (c.count > c.limit)
            return fail(problem, "is damaged: surface %d has %lld %s (at most %lld)", index, c.count, c.what, c.limit);
    if (h->ofs_end < k_surface_header_size)
        return fail(problem, "is damaged: surface %d has a bad end offset (%lld)", index, h->ofs_end);
    if (!in_file(size, s, h->ofs_end, 1))
        return fail(problem, "is damaged: surface %d ends past the end of the file", index);
    return true;
}

// Every record lies inside its surface, after the surface header, and no two
// kinds of record share bytes: so nothing is decoded twice, and the decoded
// surface is bounded by its own bytes.
bool check_surface_blocks(const surface_header& h, int index, std::string* problem) {
    const record_block blocks[] = {
        {"shader records", h.ofs_shaders, h.shaders * k_shader_size},
        {"triangles", h.ofs_triangles, h.triangles * k_triangle_size},
        {"texture coordinates", h.ofs_st, h.vertices * k_st_size},
        {"vertices", h.ofs_xyznormal, h.vertex_records() * k_vertex_size},
    };
    for (const record_block& b : blocks)
        if (b.bytes > 0 && (b.offset < k_surface_header_size || b.offset > h.ofs_end - b.bytes))
            return fail(problem, "is damaged: the %s of surface %d lie outside the surface", b.what, index);
    for (const record_block& a : blocks)
        for (const record_block& b : blocks)
            if (&a < &b && a.bytes > 0 && b.bytes > 0 && a.offset < b.offset + b.bytes && b.offset < a.offset + a.bytes)
                return fail(problem, "is damaged: the %s and the %s of surface %d overlap", a.what, b.what, index);
    return true;
}

// Adds the surface to the model's totals and checks them, before anything of
// the surface is decoded.
bool add_to_totals(const surface_header& h, int index, model_totals* totals, std::string* problem) {
    totals->vertices += h.vertices;
    totals->triangles += h.triangles;
    totals->vertex_records += h.vertex_records();
    const struct {
        const char* verdict;
        count_limit c;
    } model_limits[] = {
        {"is too costly to draw", {"vertices a frame", totals->vertices, k_md3_max_model_vertices}},
        {"is too costly to draw", {"triangles", totals->triangles, k_md3_max_model_triangles}},
        {"is too large", {"vertices over all its frames", totals->vertex_records, k_md3_max_vertex_records}},
    };
    for (const auto& m : model_limits) {
        if (m.c.count <= m.c.limit) continue;
        if (index + 1 < totals->surfaces)
            return fail(problem, "%s: its first %d surfaces already hold %lld %s (at most %lld)", m.verdict, index + 1,
                        m.c.count, m.c.what, m.c.limit);
        return fail(problem, "%s: its surfaces hold %lld %s (at most %lld)", m.verdict, m.c.count, m.c.what,
                    m.c.limit);
    }
    return true;
}

// A mesh with room for the surface's vertices (all frames), indices and
// triangles; null when the memory cannot be had.
std::unique_ptr<md3_mesh> make_mesh(const surface_header& h) {
    std::unique_ptr<md3_mesh> mesh(new (std::nothrow) md3_mesh());
    if (!mesh) return nullptr;
    const long long records = h.vertex_records();
    mesh->m_vertices = new (std::nothrow) mesh_vertex[records > 0 ? records : 1];
    mesh->m_indices = new (std::nothrow) uint16_t[h.triangles > 0 ? 3LL * h.triangles : 1];
    mesh->m_triangle_list = new (std::nothrow) md3_triangle[h.triangles > 0 ? h.triangles : 1];
    if (!mesh->m_vertices || !mesh->m_indices || !mesh->m_triangle_list) return nullptr;
    std::snprintf(mesh->m_name, sizeof mesh->m_name, "%s", h.name.c_str());
    mesh->m_vertex_count = h.vertices;
    mesh->m_triangle_count = h.triangles;
    mesh->m_index_count = 3 * h.triangles;
    return mesh;
}

// The triangles, as indices and as the triangle list; each corner must name
// one of the surface's vertices.
bool read_triangles(byte_reader& in, long long s, const surface_header& h, int index, md3_mesh* mesh,
                    std::string* problem) {
    in.seek(static_cast<size_t>(s + h.ofs_triangles));
    for (int t = 0; t < h.triangles; ++t) {
        for (int c = 0; c < 3; ++c) {
            const int32_t v = in.i32();
            if (v < 0 || v >= h.vertices)
                return fail(problem, "is damaged: triangle %d of surface %d uses vertex %d of %d", t, index, v,
                            h.vertices);
            mesh->m_indices[3 * t + c] = static_cast<uint16_t>(v);
            mesh->m_triangle_list[t].index[c] = static_cast<uint16_t>(v);
        }
    }
    return true;
}

// The vertices of every frame: texture coordinates (the same for every
// frame; t is negated), then positions and normals.
void read_vertices(byte_reader& in, long long s, const surface_header& h, md3_mesh* mesh) {
    in.seek(static_cast<size_t>(s + h.ofs_st));
    for (int v = 0; v < h.vertices; ++v) {
        mesh->m_vertices[v].s = in.f32();
        mesh->m_vertices[v].t = -in.f32();
    }
    in.seek(static_cast<size_t>(s + h.ofs_xyznormal));
    const long long records = h.vertex_records();
    for (long long k = 0; k < records; ++k) {
        mesh_vertex& out_v = mesh->m_vertices[k];
        const float x = in.i16() * k_position_scale;
        const float y = in.i16() * k_position_scale;
        const float z = in.i16() * k_position_scale;
        out_v.position = vec3(x, y, z);
        const float a = in.u8() * k_normal_scale;
        const float b = in.u8() * k_normal_scale;
        out_v.normal = vec3(std::sin(a) * std::cos(b), std::sin(a) * std::sin(b), std::cos(a));
        if (k >= h.vertices) {
            out_v.s = mesh->m_vertices[k % h.vertices].s;
            out_v.t = mesh->m_vertices[k % h.vertices].t;
        }
    }
}

// The names of the shader records, in file order.
void read_shaders(byte_reader& in, long long s, const surface_header& h, std::vector<std::string>* shaders) {
    shaders->clear();
    in.seek(static_cast<size_t>(s + h.ofs_shaders));
    for (int j = 0; j < h.shaders; ++j) {
        shaders->push_back(get_name(in, 64));
        in.i32();  // shader index, not used
    }
}

// Reads the surface at offset s (already known to hold a surface header),
// adding its counts to *totals.
bool parse_surface(const unsigned char* data, long long size, long long s, int index, md3_surface* out,
                   long long* end, model_totals* totals, std::string* problem) {
    byte_reader in(data, static_cast<size_t>(size));
    surface_header h;
    if (!read_surface_header(in, size, s, index, &h, problem) || !check_surface_blocks(h, index, problem) ||
        !add_to_totals(h, index, totals, problem))
        return false;
    std::unique_ptr<md3_mesh> mesh = make_mesh(h);
    if (!mesh) return fail(problem, "could not be read: out of memory");
    if (!read_triangles(in, s, h, index, mesh.get(), problem)) return false;
    read_vertices(in, s, h, mesh.get());
    read_shaders(in, s, h, &out->shaders);
    // Every range was checked above; a failure here would be a fault in
    // those checks, and the bytes read would be zeros, not stray memory.
    if (!in.ok()) return fail(problem, "is damaged: a record lies outside the file");
    out->frame_count = h.frames;
    out->mesh = std::move(mesh);
    *end = s + h.ofs_end;
    return true;
}

}  // namespace

bool parse_md3(const unsigned char* data, size_t size_in, std::vector<md3_surface>* surfaces, std::string* problem) {
    surfaces->clear();
    const long long size = static_cast<long long>(size_in);
    byte_reader in(data, size_in);
    const unsigned char* ident = in.take(4);
    const int version = in.i32();
    if (!in.ok() || std::memcmp(ident, "IDP3", 4) != 0 || version != k_version)
        return fail(problem, "doesn't have IDP3 ID");
    if (size < k_header_size) return fail(problem, "is damaged: its header is cut short");

    in.seek(76);
    const int num_frames = in.i32();
    const int num_tags = in.i32();
    const int num_surfaces = in.i32();
    in.i32();  // skins
    const long long ofs_frames = in.i32();
    const long long ofs_tags = in.i32();
    const long long ofs_surfaces = in.i32();

    if (num_frames < 1) return fail(problem, "is damaged: it has no frames");
    if (num_tags < 0 || num_surfaces < 0) return fail(problem, "is damaged: negative tag or surface count");
    const count_limit limits[] = {
        {"frames", num_frames, k_max_frames},
        {"tags", num_tags, k_max_tags},
        {"surfaces", num_surfaces, k_max_surfaces},
    };
    for (const count_limit& c : limits)
        if (c.count > c.limit)
            return fail(problem, "is damaged: it has %lld %s (at most %lld)", c.count, c.what, c.limit);
    // Frames and tags are not kept, but a file whose header points past its
    // end is not trusted for anything else either.
    if (!in_file(size, ofs_frames, num_frames, k_frame_size))
        return fail(problem, "is damaged: its frames lie outside the file");
    if (!in_file(size, ofs_tags, static_cast<long long>(num_frames) * num_tags, k_tag_size))
        return fail(problem, "is damaged: its tags lie outside the file");
    // Every surface holds at least its own header, so this bounds the count.
    if (!in_file(size, ofs_surfaces, num_surfaces, k_surface_header_size))
        return fail(problem, "is damaged: its surfaces lie outside the file");

    std::vector<md3_surface> result(num_surfaces);
    long long s = ofs_surfaces;
    model_totals totals;
    totals.surfaces = num_surfaces;
    for (int i = 0; i < num_surfaces; ++i) {
        if (!in_file(size, s, 1, k_surface_header_size))
            return fail(problem, "is damaged: surface %d lies outside the file", i);
        if (!parse_surface(data, size, s, i, &result[i], &s, &totals, problem)) return false;
    }
    const md3_drawing_cost cost = md3_cost(result);
    if (!(cost.radius <= k_md3_max_radius))
        return fail(problem, "is too large to draw: its bounding radius is %.1f units (at most %g)", cost.radius,
                    k_md3_max_radius);
    if (!(cost.view_area <= k_md3_max_view_area))
        return fail(problem,
                    "is too costly to draw: seen from its costliest side, its triangles cover %.1f square units, every "
                    "layer counted (at most %g)",
                    cost.view_area, k_md3_max_view_area);
    if (!(cost.extent <= k_md3_max_extent))
        return fail(problem,
                    "is too costly to draw: its triangles' longest edges add up to %.1f times its bounding radius (at "
                    "most %g)",
                    cost.extent, k_md3_max_extent);
    if (!(cost.layers <= k_md3_max_layers))
        return fail(problem,
                    "is too costly to draw: its triangles lie %.1f layers deep in one cube of side %g (at most %g)",
                    cost.layers, cost.layers_side, k_md3_max_layers);
    surfaces->swap(result);
    return true;
}

namespace {

// True when a skin name stays inside the data folder: not absolute and
// without ".." among its components.
bool inside_data_folder(const std::string& name) {
    if (!name.empty() && name[0] == '/') return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t slash = name.find('/', start);
        if (slash == std::string::npos) slash = name.size();
        if (name.compare(start, slash - start, "..") == 0 && slash - start == 2) return false;
        start = slash + 1;
    }
    return true;
}

// The skins of one model: one texture per file, however many surfaces name
// it and however its name is spelt ("s.jpg", "./s.jpg", "textures//s.jpg",
// a link to it).
class skin_set {
public:
    explicit skin_set(const char* path) : m_path(path) {}

    // The texture for the skin a surface names (shader empty: the surface
    // name beside the model), loaded on first use. A name that leads out of
    // the data folder, by its text or through a link, is refused with one
    // error line and gets an empty texture, as a skin that fails to load does.
    texture* get(const md3_mesh& mesh, int surface, const std::string& shader) {
        const std::string& named = shader.empty() ? std::string(mesh.m_name) : shader;
        const std::string key = key_of(mesh, shader);
        auto by_name = m_by_name.find(key);
        if (by_name != m_by_name.end()) return by_name->second;
        loading_starts(key.c_str());

        // The names load_image tries in turn.
        std::vector<std::string> names{key};
        if (!shader.empty()) {
            names.push_back(shader + ".tga");
            names.push_back(shader + ".jpg");
        }
        // The first of them that is a file of the folder is the one the load
        // reads first: when it is a file already loaded, its texture serves.
        bool outside = !inside_data_folder(named);
        bool found = false;
        file_identity file;
        for (size_t i = 0; i < names.size() && !outside && !found; ++i) {
            const char* kind;
            const file_status status = identify_file(names[i].c_str(), &file, &kind);
            found = status == file_status::ok;
            outside = status == file_status::outside;
        }
        if (found) {
            auto by_file = m_by_file.find(file);
            if (by_file != m_by_file.end()) return m_by_name[key] = by_file->second;
        }
        texture* t = new texture();
        t->m_keep_pixels = false;  // drawn from the driver's copy once uploaded
        t->m_max_side = k_md3_max_skin_side;
        m_by_name[key] = t;
        if (found) m_by_file[file] = t;
        if (outside) {
            g_log.error("skin %s of surface %d (%s) is refused: it leads outside the data folder", key.c_str(),
                        surface, mesh.m_name);
            return t;
        }
        for (const std::string& name : names)
            if (load_image(name.c_str(), t)) break;
        return t;
    }

    // The name a surface's skin goes by: the shader's, or the surface's
    // beside the model.
    std::string key_of(const md3_mesh& mesh, const std::string& shader) const {
        return shader.empty() ? m_path + "/" + mesh.m_name + ".tga" : shader;
    }

private:
    std::string m_path;
    std::map<std::string, texture*> m_by_name;
    std::map<file_identity, texture*> m_by_file;
};

}  // namespace

bool load_md3(const char* path, const char* file, model_instance* model) {
    const std::string full = std::string(path) + "/" + file;
    g_log.info("loading model %s in load_md3()", full.c_str());

    std::string problem;
    file_bytes bytes;
    const file_status status = read_whole_file(full.c_str(), static_cast<size_t>(k_max_file_size), &bytes);
    if (status == file_status::cannot_open) {
        g_log.error("Unable to open model %s in load_md3()", full.c_str());
        return false;
    }
    if (status != file_status::ok) {
        g_log.error("model %s %s", full.c_str(), describe_read_failure(status, bytes).c_str());
        return false;
    }
    // The file is read once, whole, within its limit: a step a byte.
    reading_tally().bytes_paid += bytes.size;
    reading_tally().steps_charged += bytes.size;
    std::vector<md3_surface> surfaces;
    if (!parse_md3(bytes.data.get(), bytes.size, &surfaces, &problem)) {
        g_log.error("model %s %s", full.c_str(), problem.c_str());
        return false;
    }
    bytes.data.reset();

    const int count = static_cast<int>(surfaces.size());
    std::unique_ptr<md3_mesh*[]> meshes(new (std::nothrow) md3_mesh*[count > 0 ? count : 1]);
    std::unique_ptr<vec3[]> offsets(new (std::nothrow) vec3[count > 0 ? count : 1]);
    if (!meshes || !offsets) {
        g_log.error("model %s could not be read: out of memory", full.c_str());
        return false;
    }

    g_log.info("  %d meshes found", count);
    skin_set skins(path);
    std::set<std::string> skin_names;
    for (const md3_surface& surface : surfaces)
        if (!surface.shaders.empty()) skin_names.insert(skins.key_of(*surface.mesh, surface.shaders.back()));
    loading_names(static_cast<int>(skin_names.size()));
    for (int i = 0; i < count; ++i) {
        md3_mesh* mesh = surfaces[i].mesh.get();
        g_log.info("  mesh %d", i);
        const std::vector<std::string>& shaders = surfaces[i].shaders;
        for (size_t j = 0; j < shaders.size(); ++j)
            g_log.info("   skin %d: %s of %s", static_cast<int>(j), mesh->m_name, shaders[j].c_str());
        // A surface keeps the picture of its last shader record only, so
        // that is the one loaded.
        if (!shaders.empty()) mesh->m_skin = skins.get(*mesh, i, shaders.back());
        g_log.info("   %d frames", surfaces[i].frame_count);
    }

    model->remove_meshes();
    for (int i = 0; i < count; ++i) meshes[i] = surfaces[i].mesh.release();
    model->m_meshes = meshes.release();
    model->m_mesh_count = count;
    model->m_mesh_offsets = offsets.release();
    model->m_owns_offsets = true;
    model->center_model();
    g_log.info("loaded %s correctly.", full.c_str());
    return true;
}
