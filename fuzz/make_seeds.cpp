// Writes small seed files for the fuzz targets into <dir>/<target>/:
// pictures of every kind the loaders take and a few models, each a few
// hundred bytes, so that the fuzzers start from every decoding path; and
// files of every kind that asks for more than its size (headers claiming
// huge pictures, JPEGs of many scans, models whose surfaces share records,
// name many skins, name them outside the data folder or under many
// spellings, names holding bytes a terminal obeys; pictures padded past
// their end or costing most once uploaded; models that cost far more to
// draw than to store), so that the fuzzers start next to every budget and
// limit.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <jpeglib.h>

#include "hostile_inputs.h"

namespace {

using bytes = std::vector<uint8_t>;

void u8(bytes& b, int v) { b.push_back(static_cast<uint8_t>(v)); }
void u16(bytes& b, int v) {
    u8(b, v & 255);
    u8(b, (v >> 8) & 255);
}
void u32(bytes& b, uint32_t v) {
    u16(b, static_cast<int>(v & 0xffff));
    u16(b, static_cast<int>(v >> 16));
}
void f32(bytes& b, float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    u32(b, v);
}
void text(bytes& b, const std::string& s, size_t width) {
    for (size_t i = 0; i < width; ++i) u8(b, i < s.size() ? s[i] : 0);
}

bool save(const std::string& path, const bytes& b) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
    return std::fclose(f) == 0 && ok;
}

bytes tga_header(int type, int map_type, int map_length, int width, int height, int depth, int descriptor) {
    bytes b;
    u8(b, 0);
    u8(b, map_type);
    u8(b, type);
    u16(b, 0);
    u16(b, map_length);
    u8(b, map_length ? 24 : 0);
    u16(b, 0);
    u16(b, 0);
    u16(b, width);
    u16(b, height);
    u8(b, depth);
    u8(b, descriptor);
    return b;
}

bytes tga_raw(int depth, int descriptor) {
    bytes b = tga_header(2, 0, 0, 3, 2, depth, descriptor);
    for (int i = 0; i < 3 * 2 * depth / 8; ++i) u8(b, i * 37);
    return b;
}

bytes tga_rle(int depth, int descriptor) {
    const int w = 5, h = 3, p = depth / 8;
    bytes b = tga_header(10, 0, 0, w, h, depth, descriptor);
    u8(b, 128 + 6);  // a run of 7
    for (int i = 0; i < p; ++i) u8(b, 200 + i);
    u8(b, 7);  // 8 raw pixels
    for (int i = 0; i < 8 * p; ++i) u8(b, i * 11);
    return b;
}

bytes tga_mapped(int descriptor) {
    const int w = 4, h = 3;
    bytes b = tga_header(1, 1, 256, w, h, 8, descriptor);
    for (int i = 0; i < 256; ++i) {
        u8(b, i);
        u8(b, 255 - i);
        u8(b, i / 2);
    }
    for (int i = 0; i < w * h; ++i) u8(b, i * 20);
    return b;
}

bytes bmp(int bpp, int width, int height, uint32_t colours) {
    const int stride = (width * bpp / 8 + 3) & ~3;
    const int table = bpp == 8 ? 4 * static_cast<int>(colours ? colours : 256) : 0;
    const int offset = 14 + 40 + table;
    bytes b;
    u8(b, 'B');
    u8(b, 'M');
    u32(b, offset + stride * (height < 0 ? -height : height));
    u32(b, 0);
    u32(b, offset);
    u32(b, 40);
    u32(b, static_cast<uint32_t>(width));
    u32(b, static_cast<uint32_t>(height));
    u16(b, 1);
    u16(b, bpp);
    u32(b, 0);
    u32(b, 0);
    u32(b, 2835);
    u32(b, 2835);
    u32(b, colours);
    u32(b, 0);
    for (int i = 0; i < table; ++i) u8(b, i * 3);
    for (int i = 0; i < stride * (height < 0 ? -height : height); ++i) u8(b, i * 7);
    return b;
}

bytes pcx(int width, int height, int bytes_per_line) {
    bytes b;
    u8(b, 10);
    u8(b, 5);
    u8(b, 1);
    u8(b, 8);
    u16(b, 0);
    u16(b, 0);
    u16(b, width - 1);
    u16(b, height - 1);
    u16(b, 72);
    u16(b, 72);
    while (b.size() < 65) u8(b, 0);
    u8(b, 1);
    u16(b, bytes_per_line);
    u16(b, 1);
    while (b.size() < 128) u8(b, 0);
    for (int y = 0; y < height; ++y) {
        u8(b, 192 + 2);  // a run of two
        u8(b, 200);
        for (int x = 2; x < bytes_per_line; ++x) u8(b, (x * 9 + y) % 192);
    }
    u8(b, 12);
    for (int i = 0; i < 768; ++i) u8(b, i % 251);
    return b;
}

bytes jpeg(int width, int height, int components, bool progressive) {
    jpeg_compress_struct info;
    jpeg_error_mgr err;
    info.err = jpeg_std_error(&err);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = components;
    info.in_color_space = components == 3 ? JCS_RGB : JCS_GRAYSCALE;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 80, TRUE);
    if (progressive) jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(static_cast<size_t>(width) * components);
    while (info.next_scanline < info.image_height) {
        for (size_t i = 0; i < row.size(); ++i) row[i] = static_cast<unsigned char>(i * 13 + info.next_scanline * 29);
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&info, &p, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    bytes b(out, out + size);
    free(out);
    return b;
}

struct surface_spec {
    std::string name;
    std::vector<std::string> shaders;
    int frames;
    bool shaders_last;
};

// A model of box-like surfaces: 4 vertices, 2 triangles per surface.
bytes md3(const std::vector<surface_spec>& surfaces, int frames, int tags) {
    bytes body;
    for (const surface_spec& s : surfaces) {
        const int nv = 4, nt = 2, ns = static_cast<int>(s.shaders.size());
        const int start = 108 + (s.shaders_last ? 0 : 68 * ns);
        const int ofs_st = start + 12 * nt;
        const int ofs_xyz = ofs_st + 8 * nv;
        const int vend = ofs_xyz + 8 * nv * s.frames;
        const int ofs_shaders = s.shaders_last ? vend : 108;
        text(body, "IDP3", 4);
        text(body, s.name, 64);
        u32(body, 0);
        u32(body, s.frames);
        u32(body, ns);
        u32(body, nv);
        u32(body, nt);
        u32(body, start);
        u32(body, ofs_shaders);
        u32(body, ofs_st);
        u32(body, ofs_xyz);
        u32(body, vend + (s.shaders_last ? 68 * ns : 0));
        bytes shaders;
        for (int j = 0; j < ns; ++j) {
            text(shaders, s.shaders[j], 64);
            u32(shaders, j);
        }
        if (!s.shaders_last) body.insert(body.end(), shaders.begin(), shaders.end());
        const int tri[6] = {0, 1, 2, 2, 3, 0};
        for (int i : tri) u32(body, i);
        for (int v = 0; v < nv; ++v) {
            f32(body, v & 1 ? 1.0f : 0.0f);
            f32(body, v & 2 ? 1.0f : 0.0f);
        }
        for (int f = 0; f < s.frames; ++f)
            for (int v = 0; v < nv; ++v) {
                u16(body, (v & 1) * 2048 + f);
                u16(body, (v & 2) * 1024);
                u16(body, 4096);
                u8(body, 64);
                u8(body, 32 * v);
            }
        if (s.shaders_last) body.insert(body.end(), shaders.begin(), shaders.end());
    }
    bytes b;
    text(b, "IDP3", 4);
    u32(b, 15);
    text(b, "seed", 64);
    u32(b, 0);
    u32(b, frames);
    u32(b, tags);
    u32(b, static_cast<uint32_t>(surfaces.size()));
    u32(b, 0);
    const int ofs_frames = 108;
    const int ofs_tags = ofs_frames + 56 * frames;
    const int ofs_surfaces = ofs_tags + 112 * frames * tags;
    u32(b, ofs_frames);
    u32(b, ofs_tags);
    u32(b, ofs_surfaces);
    u32(b, static_cast<uint32_t>(ofs_surfaces + body.size()));
    for (int f = 0; f < frames; ++f) {
        for (int i = 0; i < 10; ++i) f32(b, i * 0.5f);
        text(b, "frame", 16);
    }
    for (int i = 0; i < frames * tags; ++i) {
        text(b, "tag_weapon", 64);
        for (int k = 0; k < 12; ++k) f32(b, k % 4 == 0 ? 1.0f : 0.0f);
    }
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz-seeds <directory>\n");
        return 2;
    }
    const std::string root = argv[1];
    mkdir(root.c_str(), 0755);
    for (const char* t : {"tga", "bmp", "pcx", "jpg", "md3"}) mkdir((root + "/" + t).c_str(), 0755);
    bool ok = true;
    auto put = [&](const std::string& name, const bytes& b) { ok = save(root + "/" + name, b) && ok; };

    put("tga/raw24.tga", tga_raw(24, 0));
    put("tga/raw32-top-right.tga", tga_raw(32, 0x30));
    put("tga/rle24.tga", tga_rle(24, 0));
    put("tga/rle32-top.tga", tga_rle(32, 0x20));
    put("tga/mapped.tga", tga_mapped(0));
    put("tga/mapped-top-right.tga", tga_mapped(0x30));

    put("bmp/rgb24.bmp", bmp(24, 3, 2, 0));
    put("bmp/rgb24-top.bmp", bmp(24, 5, -3, 0));
    put("bmp/pal8.bmp", bmp(8, 5, 3, 0));
    put("bmp/pal8-16colours.bmp", bmp(8, 3, -2, 16));

    put("pcx/even.pcx", pcx(4, 3, 4));
    put("pcx/odd.pcx", pcx(5, 2, 6));

    put("jpg/rgb.jpg", jpeg(9, 7, 3, false));
    put("jpg/grey.jpg", jpeg(8, 5, 1, false));
    put("jpg/progressive.jpg", jpeg(17, 9, 3, true));

    put("md3/one.md3", md3({{"bark", {"skin.tga"}, 1, false}}, 1, 0));
    put("md3/two-frames.md3", md3({{"leaves", {"skin", "skin.tga"}, 2, true}}, 2, 1));
    put("md3/default-skin.md3", md3({{"skin", {""}, 1, false}, {"trunk", {"missing"}, 1, false}}, 1, 0));
    // Asking for more than their size.
    using hostile::jpeg_coding;
    put("jpg/claims-baseline.jpg", hostile::jpeg_claiming(16384, 16384, 3, jpeg_coding::baseline));
    put("jpg/claims-arithmetic-grey.jpg", hostile::jpeg_claiming(16384, 16384, 1, jpeg_coding::arithmetic));
    put("jpg/claims-arithmetic-progressive.jpg",
        hostile::jpeg_claiming(16384, 16384, 3, jpeg_coding::arithmetic_progressive));
    put("jpg/claims-progressive.jpg", hostile::jpeg_claiming(16384, 16384, 3, jpeg_coding::progressive));
    put("jpg/claims-progressive-4096.jpg", hostile::jpeg_claiming(4096, 4096, 3, jpeg_coding::progressive));
    put("jpg/arithmetic-progressive.jpg", hostile::jpeg(33, 17, 3, jpeg_coding::arithmetic_progressive));
    put("jpg/many-scans.jpg", hostile::jpeg(16, 16, 1, jpeg_coding::progressive, 5));
    put("tga/runs.tga", hostile::tga_rle_claiming(1024, 1024));
    put("pcx/runs.pcx", hostile::pcx_claiming(1024, 512));
    // Padding that earns nothing, pictures past the ceiling or that cost most
    // once uploaded at the power-of-two size.
    const bytes claims_4096 = hostile::jpeg_claiming(4096, 4096, 3, jpeg_coding::progressive);
    put("jpg/padded-after-end.jpg", hostile::jpeg_padded(claims_4096, 64 << 10, hostile::jpeg_padding::after_end));
    put("jpg/padded-comments.jpg", hostile::jpeg_padded(claims_4096, 64 << 10, hostile::jpeg_padding::comments));
    put("jpg/flat-8192x2048-arithmetic-progressive.jpg",
        hostile::jpeg(8192, 2048, 3, jpeg_coding::arithmetic_progressive, 0, true));
    put("jpg/flat-1537-uploads-2048.jpg", hostile::jpeg(1537, 1537, 3, jpeg_coding::baseline, 0, true));
    bytes padded_tga = hostile::tga_rle_claiming(1024, 1024);
    padded_tga.resize(padded_tga.size() + (32 << 10), 0);
    put("tga/padded.tga", padded_tga);
    bytes padded_pcx = hostile::pcx_claiming(1024, 512);
    padded_pcx.insert(padded_pcx.end() - 769, 32 << 10, 0);
    put("pcx/padded.pcx", padded_pcx);

    using hostile::surface;
    using parts = std::vector<hostile::surface_spec>;
    put("md3/shared-records.md3", hostile::md3_shared_records(31, 200));
    put("md3/33-surfaces.md3", hostile::md3(parts(33, surface("s", 3, {"skin.tga"}))));
    put("md3/32-surfaces.md3", hostile::md3(parts(32, surface("s", 12, {"skin.tga"}))));
    put("md3/many-shaders.md3", hostile::md3({surface("s", 3, std::vector<std::string>(200, "skin"))}));
    put("md3/shared-skin.md3",
        hostile::md3({surface("a", 4, {"skin.tga"}), surface("b", 4, {"skin.tga"}), surface("c", 4, {"skin"})}));
    put("md3/outside.md3", hostile::md3({surface("a", 3, {"../skin.tga"}), surface("b", 3, {"/etc/skin.tga"}),
                                         surface("../c", 3, {""})}));
    put("md3/control-names.md3", hostile::md3({surface("a\n<!> x", 3, {"skin\x1b[2J.tga"})}));
    put("md3/unshown-characters.md3", hostile::md3({surface("a\x9b" "2J", 3, {"b\x85\xe2\x80\xa8.tga"}),
                                                    surface("c\\n<!>", 3, {"gpj.\xe2\x80\xae" "exe"})}));
    put("md3/skin-spellings.md3", hostile::md3({surface("a", 4, {"skin.tga"}), surface("b", 4, {"./skin.tga"}),
                                                surface("c", 4, {".//skin.tga"}), surface("d", 4, {"skin"})}));
    put("md3/big-surface.md3", hostile::md3({surface("big", 4096, {"skin.tga"})}));
    // Cheap to store, costly to draw: stacked triangles past the depth and
    // just within it, long slivers past the extent, a box past the radius,
    // surfaces past the vertices a model may have, and the costliest kind of
    // model within every limit.
    put("md3/stacked-triangles.md3", hostile::md3_stacked_triangles(128, 4, {"skin.tga"}));
    put("md3/stacked-within-depth.md3", hostile::md3_stacked_triangles(26, 4, {"skin.tga"}));
    put("md3/long-slivers.md3", hostile::md3_at_limits(300, 300, 4, 600, 9.2, {"skin.tga"}));
    put("md3/past-radius.md3", hostile::md3_stacked_triangles(2, 9.3, {"skin.tga"}));
    hostile::surface_spec points = surface("points", 4096, {"skin.tga"});
    points.triangles = 0;
    hostile::surface_spec more_points = surface("more", 4097, {"skin.tga"});
    more_points.triangles = 0;
    put("md3/vertex-total.md3", hostile::md3({points, more_points}));
    put("md3/within-limits.md3", hostile::md3_at_limits(1024, 1024, 7.9, 507, 9.2, {"skin.tga"}));
    if (!ok) {
        std::fprintf(stderr, "fuzz-seeds: cannot write into %s\n", root.c_str());
        return 1;
    }
    return 0;
}
