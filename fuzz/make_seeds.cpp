// Writes small seed files for the fuzz targets into <dir>/<target>/:
// pictures of every kind the loaders take and a few models, each a few
// hundred bytes, so that the fuzzers start from every decoding path; and
// files of every kind that asks for more than its size (headers claiming
// huge pictures, JPEGs of many scans, models whose surfaces share records,
// name many skins, name them outside the data folder or under many
// spellings, names holding bytes a terminal obeys; pictures padded past
// their end or costing most once uploaded, or slow to decode; models that
// cost far more to draw than to store), so that the fuzzers start next to
// every budget and limit.
#include "bmp_writer.h"
#include "hostile_inputs.h"
#include "jpeg_writer.h"
#include "md3_writer.h"
#include "pcx_writer.h"
#include "tga_writer.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using namespace file_writers;

bytes tga_raw(int depth, int descriptor) {
    bytes pixels;
    for (int i = 0; i < 3 * 2 * depth / 8; ++i) put_u8(pixels, static_cast<unsigned>(i * 37));
    return tga_true_colour(2, 3, 2, depth, pixels, descriptor);
}

bytes tga_rle(int depth, int descriptor) {
    const int p = depth / 8;
    bytes packets;
    put_u8(packets, 128 + 6);  // a run of 7
    for (int i = 0; i < p; ++i) put_u8(packets, static_cast<unsigned>(200 + i));
    put_u8(packets, 7);  // 8 raw pixels
    for (int i = 0; i < 8 * p; ++i) put_u8(packets, static_cast<unsigned>(i * 11));
    return tga_true_colour(10, 5, 3, depth, packets, descriptor);
}

bytes tga_mapped_seed(int descriptor) {
    bytes map, indices;
    for (int i = 0; i < 256; ++i) map.insert(map.end(), {uint8_t(i), uint8_t(255 - i), uint8_t(i / 2)});
    for (int i = 0; i < 4 * 3; ++i) put_u8(indices, static_cast<unsigned>(i * 20));
    return tga_mapped(4, 3, map, indices, descriptor);
}

bytes bmp_seed(int bpp, int width, int height, uint32_t colours) {
    const int stride = (width * bpp / 8 + 3) & ~3;
    const int table = bpp == 8 ? 4 * static_cast<int>(colours ? colours : 256) : 0;
    bmp_fields s;
    s.width = width;
    s.height = height;
    s.bpp = bpp;
    s.image_size_stated = false;
    for (int i = 0; i < table; ++i) put_u8(s.table, static_cast<unsigned>(i * 3));
    s.colours_used = colours;
    for (int i = 0; i < stride * (height < 0 ? -height : height); ++i) put_u8(s.pixels, static_cast<unsigned>(i * 7));
    return bmp(s);
}

bytes pcx_seed(int width, int height, int bytes_per_line) {
    pcx_fields s;
    s.xmax = width - 1;
    s.ymax = height - 1;
    s.bytes_per_line = bytes_per_line;
    s.dpi = 72;
    s.palette_info = 1;
    bytes data, palette;
    for (int y = 0; y < height; ++y) {
        put_u8(data, 192 + 2);  // a run of two
        put_u8(data, 200);
        for (int x = 2; x < bytes_per_line; ++x) put_u8(data, static_cast<unsigned>((x * 9 + y) % 192));
    }
    for (int i = 0; i < 768; ++i) put_u8(palette, static_cast<unsigned>(i % 251));
    return pcx(s, data, palette);
}

bytes jpeg_seed(int width, int height, int components, bool progressive) {
    jpeg_options options;
    options.quality = 80;
    options.progressive = progressive;
    const size_t samples = static_cast<size_t>(width) * components;
    return jpeg_from_rows(
        width, height, components == 3 ? JCS_RGB : JCS_GRAYSCALE, components,
        [&](int y, JSAMPLE* row) {
            for (size_t i = 0; i < samples; ++i) row[i] = static_cast<JSAMPLE>(i * 13 + y * 29);
        },
        options);
}

struct seed_surface {
    std::string name;
    std::vector<std::string> shaders;
    int frames;
    bool shaders_last;
};

// A model of box-like surfaces: 4 vertices, 2 triangles per surface.
bytes md3_seed(const std::vector<seed_surface>& surfaces, int frames, int tags) {
    md3_model m;
    m.name = "seed";
    m.frames = frames;
    m.tags = tags;
    m.frame.mins = {0, 0.5f, 1};
    m.frame.maxs = {1.5f, 2, 2.5f};
    m.frame.origin = {3, 3.5f, 4};
    m.frame.radius = 4.5f;
    m.tag.name = "tag_weapon";
    m.tag.origin_axes = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    for (const seed_surface& part : surfaces) {
        md3_surface s;
        s.name = part.name;
        s.shaders = part.shaders;
        s.frames = part.frames;
        s.shaders_last = part.shaders_last;
        s.indices = {0, 1, 2, 2, 3, 0};
        for (int v = 0; v < 4; ++v) s.st.push_back({v & 1 ? 1.0f : 0.0f, v & 2 ? 1.0f : 0.0f});
        for (int f = 0; f < part.frames; ++f)
            for (int v = 0; v < 4; ++v) s.vertices.push_back({(v & 1) * 2048 + f, (v & 2) * 1024, 4096, 64, 32 * v});
        m.surfaces.push_back(s);
    }
    return md3(m);
}

// Where the seeds go: put(name, bytes) writes <dir>/<name>.
using seed_output = std::function<void(const std::string& name, const bytes& b)>;

// Valid files of every kind the loaders take, each a few hundred bytes.
void put_valid(const seed_output& put) {
    put("tga/raw24.tga", tga_raw(24, 0));
    put("tga/raw32-top-right.tga", tga_raw(32, 0x30));
    put("tga/rle24.tga", tga_rle(24, 0));
    put("tga/rle32-top.tga", tga_rle(32, 0x20));
    put("tga/mapped.tga", tga_mapped_seed(0));
    put("tga/mapped-top-right.tga", tga_mapped_seed(0x30));

    put("bmp/rgb24.bmp", bmp_seed(24, 3, 2, 0));
    put("bmp/rgb24-top.bmp", bmp_seed(24, 5, -3, 0));
    put("bmp/pal8.bmp", bmp_seed(8, 5, 3, 0));
    put("bmp/pal8-16colours.bmp", bmp_seed(8, 3, -2, 16));

    put("pcx/even.pcx", pcx_seed(4, 3, 4));
    put("pcx/odd.pcx", pcx_seed(5, 2, 6));

    put("jpg/rgb.jpg", jpeg_seed(9, 7, 3, false));
    put("jpg/grey.jpg", jpeg_seed(8, 5, 1, false));
    put("jpg/progressive.jpg", jpeg_seed(17, 9, 3, true));

    put("md3/one.md3", md3_seed({{"bark", {"skin.tga"}, 1, false}}, 1, 0));
    put("md3/two-frames.md3", md3_seed({{"leaves", {"skin", "skin.tga"}, 2, true}}, 2, 1));
    put("md3/default-skin.md3", md3_seed({{"skin", {""}, 1, false}, {"trunk", {"missing"}, 1, false}}, 1, 0));
}

// Pictures that ask for more than their size, or pad it with nothing.
void put_claiming_pictures(const seed_output& put) {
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
}

// Pictures that take more work to decode than their pixels need, or just
// as much as the bound allows: scans repeated (refinements that libjpeg
// finds inconsistent, and first passes it takes), successive approximation
// down every bit of noise and chosen 15-bit coefficients (both costly for
// each coefficient, arithmetic-coded), PCX rows longer than the width can
// use and runs that store nothing, a bitmap's row far past its table, and
// the run-length TGA of one-pixel packets, the most work an honest file of
// its size takes; and bytes that cost time to scan and earn nothing, a gap
// of zeros before a small JPEG's first segment.
void put_slow_pictures(const seed_output& put) {
    put("jpg/refined-again.jpg", hostile::jpeg_repeated_refinements(2048, 128, 40));
    put("jpg/first-scans-again.jpg", hostile::jpeg_repeated_first_scans(2048, 128, 40));
    put("jpg/first-scans-within.jpg", hostile::jpeg_repeated_first_scans(512, 64, 1));
    put("jpg/huffman-first-scans-again.jpg", hostile::jpeg_huffman_repeated_first_scans(64, 64, 3));
    bytes gap_jpeg = hostile::jpeg(8, 8, 3, hostile::jpeg_coding::baseline);
    gap_jpeg.insert(gap_jpeg.begin() + 2, 48 << 10, 0);
    put("jpg/gap-before-segments.jpg", gap_jpeg);
    put("jpg/refined-noise.jpg", hostile::jpeg_refined_noise(48, 32, 100));
    put("jpg/costly-coefficients.jpg", hostile::jpeg_costly_coefficients(48, 32));
    pcx_fields long_rows;
    long_rows.ymax = 3;
    long_rows.bytes_per_line = 65535;
    bytes runs;
    for (int i = 0; i < 4200; ++i) runs.insert(runs.end(), {0xFF, 7});
    put("pcx/long-rows.pcx", pcx(long_rows, runs));
    put("pcx/rows-past-width.pcx", pcx_seed(4, 2, 12));
    pcx_fields one;
    bytes empty_runs;
    for (int i = 0; i < 140; ++i) empty_runs.insert(empty_runs.end(), {0xC0, 0});
    empty_runs.push_back(5);
    put("pcx/empty-runs.pcx", pcx(one, empty_runs));
    bmp_fields gap;
    gap.bpp = 8;
    for (int i = 0; i < 256; ++i) gap.table.insert(gap.table.end(), {uint8_t(i), uint8_t(i), uint8_t(i), 0});
    gap.gap = 32 << 10;
    gap.pixels = {5, 0, 0, 0};
    put("bmp/gap.bmp", bmp(gap));
    bytes packets;
    for (int i = 0; i < 64 * 64; ++i) packets.insert(packets.end(), {0, uint8_t(i), uint8_t(i >> 4), 7});
    put("tga/one-pixel-packets.tga", tga_true_colour(10, 64, 64, 24, packets));
}

// Models that share records, name skins anywhere or cost far more to draw
// than to store.
void put_hostile_models(const seed_output& put) {
    using hostile::surface;
    using parts = std::vector<hostile::surface_shape>;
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
    // Cheap to store, costly to draw: stacked triangles past the view area
    // and just within it, upright squares stacked in one slab and in one
    // place, long slivers past the extent, a box past the radius, surfaces
    // past the vertices a model may have, and the costliest kind of model
    // within every limit.
    put("md3/stacked-triangles.md3", hostile::md3_stacked_triangles(128, 4, {"skin.tga"}));
    put("md3/stacked-within-view-area.md3", hostile::md3_stacked_triangles(11, 4, {"skin.tga"}));
    put("md3/slab.md3", hostile::md3_upright_stack(25, 22.5, 0.05, 62, {"skin.tga"}));
    put("md3/dense-stack.md3", hostile::md3_upright_stack(240, 2, 1.0 / 119, 1, {"skin.tga"}, 9.2, 1.75 - 9.2));
    put("md3/long-slivers.md3", hostile::md3_at_limits(1200, 300, 400, 24, 500, 9.2, {"skin.tga"}));
    put("md3/past-radius.md3", hostile::md3_stacked_triangles(2, 9.3, {"skin.tga"}));
    hostile::surface_shape points = surface("points", 2048, {"skin.tga"});
    points.triangles = 0;
    hostile::surface_shape more_points = surface("more", 2049, {"skin.tga"});
    more_points.triangles = 0;
    put("md3/vertex-total.md3", hostile::md3({points, more_points}));
    put("md3/within-limits.md3", hostile::md3_at_limits(1024, 1024, 490, 31.5, 380, 9.2, {"skin.tga"}, 62));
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
    const seed_output put = [&](const std::string& name, const bytes& b) {
        ok = write_file(root + "/" + name, b) && ok;
    };
    put_valid(put);
    put_claiming_pictures(put);
    put_slow_pictures(put);
    put_hostile_models(put);
    if (!ok) {
        std::fprintf(stderr, "fuzz-seeds: cannot write into %s\n", root.c_str());
        return 1;
    }
    return 0;
}
