// forest-hostile DATA_DIR OUT_DIR: writes OUT_DIR/<case>/, a copy of the
// assets in DATA_DIR with one file replaced by an input of one hostile kind,
// and prints the cases, one per line: name, then what it holds.
// scripts/hostile-flight.sh starts a forest binary in each and measures it.
#include "hostile_inputs.h"
#include "tga_writer.h"
#include "vegetation/md3_loader.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace fs = std::filesystem;
using hostile::bytes;
using hostile::jpeg_coding;
using hostile::save;
using hostile::surface;
using hostile::surface_shape;

namespace {

const char* const k_model = "models/mapobjects/oak/oak3.md3";
const char* const k_bark = "models/mapobjects/oak/bark.tga";
const char* const k_leaves = "models/mapobjects/oak/leaves.tga";
const char* const k_grass = "textures/grass.jpg";
// hostile-flight.sh starts forest in this subfolder of the hint-folder case.
const char* const k_escape_folder = "\x1b]0;pwned\x07\x1b[2J";

// Where a case is written: its folder (a copy of the assets), and the output
// folder around it, for files a case places outside its own folder.
struct case_folders {
    std::string dir;
    std::string out;

    std::string in(const std::string& name) const { return dir + "/" + name; }
};

// ---- what the cases are made of ------------------------------------------

// count surfaces of one header each whose shader records are those of one
// real surface of `shaders` records at the end.
bytes shared_shaders(int count, int shaders) {
    std::vector<surface_shape> surfaces(static_cast<size_t>(count), surface("s", 0, {}));
    std::vector<std::string> names;
    for (int i = 0; i < shaders; ++i) names.push_back("missing/skin" + std::to_string(i));
    surfaces.push_back(surface("last", 3, names));
    bytes b = hostile::md3(surfaces);
    const size_t last = hostile::md3_surface_offset(b, static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const size_t s = hostile::md3_surface_offset(b, static_cast<size_t>(i));
        file_writers::set_i32(b, s + 76, shaders);
        file_writers::set_i32(b, s + 92, static_cast<int32_t>(last - s + hostile::k_md3_surface_header));
    }
    return b;
}

// A copy of b grown to size bytes by a hole after its end (nothing on disk).
bool save_with_hole(const std::string& path, const bytes& b, size_t size) {
    return hostile::save_sparse(path, b, size > b.size() ? size - b.size() : 0, {});
}

// A model of surfaces that each name one of the given skins; the first four
// have a triangle each (so that their skins are drawn and uploaded), the
// rest none, so that the model stays within the limits on drawing.
bytes model_naming(const std::vector<std::string>& skins) {
    std::vector<surface_shape> surfaces;
    for (size_t i = 0; i < skins.size(); ++i) {
        surfaces.push_back(surface("s" + std::to_string(i), 3, {skins[i]}));
        surfaces.back().triangles = i < 4 ? 1 : 0;
    }
    return hostile::md3(surfaces);
}

// An arithmetic-coded greyscale JPEG claiming 16384 x 16384 pixels.
bytes huge_jpeg() { return hostile::jpeg_claiming(16384, 16384, 1, jpeg_coding::arithmetic); }

// A 1 x 1 picture outside the case's folder, for skins that reach out.
bool save_secret(const case_folders& f) {
    fs::create_directories(f.out + "/outside");
    return save(f.out + "/outside/secret.tga", file_writers::tga_true_colour(2, 1, 1, 24, {1, 2, 3}));
}

// The file at path replaced by something else: make() makes it at path.
template <typename Make>
bool replace_file(const std::string& path, Make make) {
    return unlink(path.c_str()) == 0 && make(path.c_str());
}

// ---- models ----------------------------------------------------------------

bool normal(const case_folders&) { return true; }

bool shared_records(const case_folders& f) { return save(f.in(k_model), hostile::md3_shared_records(1000, 8000)); }

bool many_surfaces(const case_folders& f) {
    return save(f.in(k_model), hostile::md3(std::vector<surface_shape>(300, surface("s", 3, {k_bark}))));
}

bool empty_surfaces(const case_folders& f) {
    return save(f.in(k_model), hostile::md3(std::vector<surface_shape>(1000, surface("s", 0, {}))));
}

bool too_many_vertices(const case_folders& f) {
    return save(f.in(k_model), hostile::md3({surface("big", 65536, {k_bark})}));
}

bool old_vertex_limit(const case_folders& f) {
    surface_shape s = surface("part", 65536, {k_bark});
    s.triangles = 0;
    return save(f.in(k_model), hostile::md3(std::vector<surface_shape>(32, s)));
}

bool stacked_triangles(const case_folders& f) {
    return save(f.in(k_model), hostile::md3_stacked_triangles(4096, 4, {k_bark}));
}

// The costliest model within the limits, its skin a 4096 x 4096 32-bit
// picture of alpha 0 spread over 62 repeats.
bool at_the_limits(const case_folders& f) {
    return save(f.in(k_bark), hostile::tga_skin(4096, 4096, 0)) &&
           save(f.in(k_model), hostile::md3_at_limits(static_cast<int>(k_md3_max_model_vertices),
                                                      static_cast<int>(k_md3_max_model_triangles),
                                                      0.99 * k_md3_max_view_area, 0.99 * k_md3_max_layers,
                                                      0.99 * k_md3_max_extent, 9.2, {k_bark}, 62));
}

// Upright squares of 22.5 units stacked 0.05 apart, all facing along x (the
// way the benchmark approaches its tree), skinned with a 4096 x 4096 32-bit
// picture of the given alpha whose texture coordinates run over `repeats`
// repeats of it across each square. 25 triangles: radius 15.9, the area of
// its triangles 8 times its bounding disc's, all of it seen along x.
bool upright_slab(const case_folders& f, int triangles, uint8_t alpha, double repeats) {
    return save(f.in(k_bark), hostile::tga_skin(4096, 4096, alpha)) &&
           save(f.in(k_model), hostile::md3_upright_stack(triangles, 22.5, 0.05, repeats, {k_bark}));
}

bool slab_clear_spread(const case_folders& f) { return upright_slab(f, 25, 0, 62); }
bool slab_opaque_spread(const case_folders& f) { return upright_slab(f, 25, 255, 62); }
bool slab_clear(const case_folders& f) { return upright_slab(f, 25, 0, 1); }
bool small_slab_clear_spread(const case_folders& f) { return upright_slab(f, 1, 0, 62); }

// 120 squares of 2 units stacked a unit deep where the camera's eye passes,
// in a box as large as the radius allows: a view area within the limit, all
// of it in one place. Its skin is of alpha 0, small enough to be drawn whole.
bool dense_stack(const case_folders& f) {
    return save(f.in(k_bark), hostile::tga_skin(512, 512, 0)) &&
           save(f.in(k_model), hostile::md3_upright_stack(240, 2, 1.0 / 119, 1, {k_bark}, 9.2, 1.75 - 9.2));
}

bool shared_shader_records(const case_folders& f) { return save(f.in(k_model), shared_shaders(200, 200)); }

// ---- pictures that claim much ----------------------------------------------

bool jpeg_arithmetic_grey(const case_folders& f) { return save(f.in(k_grass), huge_jpeg()); }

bool jpeg_arithmetic_progressive(const case_folders& f) {
    return save(f.in(k_grass), hostile::jpeg_claiming(16384, 16384, 3, jpeg_coding::arithmetic_progressive));
}

bool jpeg_progressive(const case_folders& f) {
    return save(f.in(k_grass), hostile::jpeg_claiming(16384, 16384, 3, jpeg_coding::progressive));
}

bool skins_one_jpeg(const case_folders& f) {
    const std::vector<std::string> skin{"textures/huge.jpg"};
    return save(f.in("textures/huge.jpg"), huge_jpeg()) &&
           save(f.in(k_model), hostile::md3({surface("a", 100, skin), surface("b", 100, skin),
                                             surface("c", 100, skin), surface("d", 100, skin)}));
}

bool eight_shaders(const case_folders& f) {
    std::vector<std::string> skins;
    for (int i = 0; i < 8; ++i) {
        skins.push_back("textures/huge" + std::to_string(i) + ".jpg");
        if (!save(f.in(skins.back()), huge_jpeg())) return false;
    }
    return save(f.in(k_model), hostile::md3({surface("a", 100, skins)}));
}

// ---- files that are not files ------------------------------------------------

bool fifo_skin(const case_folders& f) {
    return replace_file(f.in(k_bark), [](const char* p) { return mkfifo(p, 0644) == 0; });
}

bool fifo_grass(const case_folders& f) {
    return replace_file(f.in(k_grass), [](const char* p) { return mkfifo(p, 0644) == 0; });
}

bool directory_model(const case_folders& f) {
    return replace_file(f.in(k_model), [](const char* p) { return mkdir(p, 0755) == 0; });
}

// ---- the log and names -------------------------------------------------------

bool log_injection(const case_folders& f) {
    return save(f.in(k_model), hostile::md3({surface("a", 30, {"x\n<!> forged line\x1b]0;pwned\x07\x1b[2J"})}));
}

bool log_symlink(const case_folders& f) {
    return save(f.out + "/victim.txt", bytes{'k', 'e', 'p', 't', '\n'}) &&
           symlink("../victim.txt", f.in("log.txt").c_str()) == 0;
}

bool outside_skin(const case_folders& f) {
    return save_secret(f) && save(f.in(k_model), hostile::md3({surface("a", 30, {"../outside/secret.tga"}),
                                                               surface("b", 30, {"/etc/passwd"})}));
}

bool log_bytes(const case_folders& f) {
    return save(f.in(k_model), model_naming({"a\x9b"
                                             "2J\x85"
                                             "b",
                                             "line\xe2\x80\xa8sep",
                                             "gpj.\xe2\x80\xae"
                                             "exe",
                                             "x\\n<!> forged"}));
}

bool hint_folder(const case_folders& f) {
    std::error_code e;
    fs::remove_all(f.in("models"), e);
    fs::remove_all(f.in("textures"), e);
    return fs::create_directory(f.in(k_escape_folder), e);
}

// ---- padding and pictures costly once uploaded ------------------------------

bool padded_jpeg(const case_folders& f) {
    const bytes b = hostile::jpeg(8192, 8192, 1, jpeg_coding::arithmetic_progressive, 1, true);
    return save_with_hole(f.in(k_grass), b, 6 << 20);
}

bool padded_skins(const case_folders& f) {
    const bytes b = hostile::jpeg(8192, 2048, 3, jpeg_coding::arithmetic_progressive, 0, true);
    std::vector<std::string> skins;
    for (int i = 0; i < 4; ++i) {
        skins.push_back("textures/padded" + std::to_string(i) + ".jpg");
        if (!save_with_hole(f.in(skins.back()), b, 2 << 20)) return false;
    }
    return save(f.in(k_model), model_naming(skins));
}

bool sparse_pcx(const case_folders& f) {
    const bytes pcx = hostile::pcx_claiming(4096, 4096);
    const bytes head(pcx.begin(), pcx.begin() + 128), palette(pcx.end() - 769, pcx.end());
    return hostile::save_sparse(f.in("textures/sparse.pcx"), head, (1u << 30) - 897, palette) &&
           save(f.in(k_model), model_naming({"textures/sparse.pcx"}));
}

bool one_jpeg_32_names(const case_folders& f) {
    std::vector<std::string> skins;
    for (int i = 1; i <= 32; ++i) skins.push_back("textures" + std::string(static_cast<size_t>(i), '/') + "s.jpg");
    return save(f.in("textures/s.jpg"), hostile::jpeg(4096, 4096, 3, jpeg_coding::baseline)) &&
           save(f.in(k_model), model_naming(skins));
}

// grass.jpg and two skins, all the picture b.
bool three_jpegs(const case_folders& f, const bytes& b) {
    return save(f.in(k_grass), b) && save(f.in("textures/a.jpg"), b) && save(f.in("textures/b.jpg"), b) &&
           save(f.in(k_model), model_naming({"textures/a.jpg", "textures/b.jpg"}));
}

bool three_flat_jpegs(const case_folders& f) {
    return three_jpegs(f, hostile::jpeg(3072, 4096, 3, jpeg_coding::baseline, 0, true));
}

bool three_photo_jpegs(const case_folders& f) {
    return three_jpegs(f, hostile::jpeg(3072, 4096, 3, jpeg_coding::baseline));
}

// ---- pictures slow to decode ------------------------------------------------

// The picture: 16064 x 345 grey, 254 refinements of coefficients 1
// to 63 over every block repeated after its own, 3 KB.
bool jpeg_refined_again(const case_folders& f) {
    return save(f.in(k_grass), hostile::jpeg_repeated_refinements(16064, 345, 254));
}

// b as grass.jpg and as the bark skin (bark.tga gone, the name the model
// loader tries after it, bark.tga.jpg).
bool grass_and_bark(const case_folders& f, const bytes& b) {
    return save(f.in(k_grass), b) && unlink(f.in(k_bark).c_str()) == 0 && save(f.in(k_bark) + ".jpg", b);
}

// 10000 x 2000 grey, 250 MiB to decode and upload, paid for by 4 MB of zero
// bytes in its coded data.
bool jpeg_ceiling_refined(const case_folders& f) {
    return grass_and_bark(f, hostile::jpeg_repeated_refinements(10000, 2000, 250, 4 << 20));
}

bool jpeg_ceiling_first_scans(const case_folders& f) {
    return grass_and_bark(f, hostile::jpeg_repeated_first_scans(10000, 2000, 250, 4 << 20));
}

bool pcx_long_rows(const case_folders& f) {
    std::vector<std::string> skins;
    for (int i = 0; i < 32; ++i) {
        skins.push_back("textures/rows" + std::to_string(i) + ".pcx");
        if (!hostile::save_pcx_with_long_rows(f.in(skins.back()), 1, 16384, 65535)) return false;
    }
    return save(f.in(k_model), model_naming(skins));
}

bool bitmap_gap(const case_folders& f) {
    return hostile::save_bitmap_with_gap(f.in("textures/gap.bmp"), 255u << 20) &&
           save(f.in(k_model), model_naming({"textures/gap.bmp"}));
}

// grass.jpg and the bark skin: 6143 x 3071 noise in 32 arithmetic-coded
// scans of successive approximation, 512 coefficient decodings a block, at
// quality 100 or 90 (237 MiB to decode and upload each).
bool jpeg_refined_noise_100(const case_folders& f) {
    return grass_and_bark(f, hostile::jpeg_refined_noise(6143, 3071, 100));
}

bool jpeg_refined_noise_90(const case_folders& f) {
    return grass_and_bark(f, hostile::jpeg_refined_noise(6143, 3071, 90));
}

// ---- honest pictures that are long to prepare --------------------------------

// A side x side 24-bit TGA (108 MB for 6000): a smooth pattern of the given tint.
bytes large_tga(int side, int tint) {
    bytes pixels(static_cast<size_t>(side) * side * 3);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            unsigned char* p = &pixels[(static_cast<size_t>(y) * side + x) * 3];
            p[0] = static_cast<unsigned char>(x / 24 + tint);
            p[1] = static_cast<unsigned char>(y / 24 + 2 * tint);
            p[2] = static_cast<unsigned char>((x + y) / 48);
        }
    return file_writers::tga_true_colour(2, side, side, 24, pixels);
}

// A side x side 24-bit TGA of noise: every byte drawn at random.
bytes noise_tga(int side, unsigned seed) {
    bytes pixels(static_cast<size_t>(side) * side * 3);
    unsigned state = seed;
    for (unsigned char& p : pixels) {
        state = state * 1664525u + 1013904223u;
        p = static_cast<unsigned char>(state >> 24);
    }
    return file_writers::tga_true_colour(2, side, side, 24, pixels);
}

// The largest pictures of sides that need no scaling: grass.jpg a 4096 x
// 4096 JPEG of noise, the bark and the leaves 4096 x 4096 24-bit TGAs of
// noise, each 149 MiB to decode and upload, 447 of the 512 MiB all pictures
// may take; each skin's mipmaps are built by GLU in one call.
bool large_power_of_two_skins(const case_folders& f) {
    return save(f.in(k_grass), hostile::jpeg_noise(4096, 4096, 90, jpeg_coding::baseline)) &&
           save(f.in(k_bark), noise_tga(4096, 1)) && save(f.in(k_leaves), noise_tga(4096, 2));
}

bool large_skins(const case_folders& f) {
    return save(f.in(k_bark), large_tga(6000, 0)) && save(f.in(k_leaves), large_tga(6000, 90));
}

// Nine skins, each a 2048 x 2048 photograph with grain, arithmetic-coded
// progressive (1.3 MB, 49 MiB to decode and upload): an honest model whose
// pictures count far more steps than they take to decode.
bool nine_photograph_skins(const case_folders& f) {
    const bytes photograph = hostile::jpeg_photograph(2048, 2048, 12, jpeg_coding::arithmetic_progressive);
    std::vector<surface_shape> surfaces;
    for (int i = 0; i < 9; ++i) {
        const std::string skin = "textures/photograph" + std::to_string(i) + ".jpg";
        if (!save(f.in(skin), photograph)) return false;
        surfaces.push_back(surface("s" + std::to_string(i), 3, {skin}));
        surfaces.back().triangles = 1;
    }
    return save(f.in(k_model), hostile::md3(surfaces));
}

// The slowest folder every bound lets through, about: the pictures decode
// for nearly all the folder's decoding time, and those to upload fill the
// memory all pictures may take (97 %). grass.jpg is a 4000 x 4000
// photograph with grain (Huffman-coded, scaled up for its upload), the bark
// skin a 6000 x 6000 TGA (scaled down), and the leaves, loaded last, a
// 2048 x 1920 JPEG of chosen 15-bit coefficients, arithmetic-coded in one
// scan (the most decoding time a byte of picture memory can ask), which
// takes the rest of the time: were it to pass the budget on a slower
// machine, it would be refused with all the time spent and the other
// pictures loaded.
bool slowest_within_bounds(const case_folders& f) {
    return save(f.in(k_grass), hostile::jpeg_photograph(4000, 4000, 12, jpeg_coding::baseline)) &&
           save(f.in(k_bark), large_tga(6000, 0)) && unlink(f.in(k_leaves).c_str()) == 0 &&
           save(f.in(k_leaves) + ".jpg", hostile::jpeg_costly_coefficients(2048, 1920, jpeg_coding::arithmetic));
}

// ---- bytes that cost time and earn nothing -----------------------------------

// grass.jpg and 32 skins of a model of 32 surfaces, each its own file: an
// 8 x 8 JPEG after a hole of 255 MiB (8 KB on disk), which the marker walk
// and libjpeg's search for the next marker scan byte by byte.
bool sparse_gap_jpegs(const case_folders& f) {
    const size_t gap = 255u << 20;
    std::vector<std::string> skins;
    for (int i = 0; i < 32; ++i) {
        skins.push_back("textures/gap" + std::to_string(i) + ".jpg");
        if (!hostile::save_jpeg_with_gap(f.in(skins.back()), gap)) return false;
    }
    return hostile::save_jpeg_with_gap(f.in(k_grass), gap) && save(f.in(k_model), model_naming(skins));
}

// ---- links out of the folder, and devices -----------------------------------

bool skin_link_out(const case_folders& f) {
    const std::string secret = fs::absolute(f.out + "/outside/secret.tga");
    const char* const climbing = "../../../../outside/secret.tga";
    return save_secret(f) &&
           replace_file(f.in(k_bark), [&](const char* p) { return symlink(secret.c_str(), p) == 0; }) &&
           replace_file(f.in(k_leaves), [&](const char* p) { return symlink(climbing, p) == 0; });
}

bool models_link_out(const case_folders& f) {
    std::error_code e;
    fs::remove_all(f.out + "/outside-models", e);
    fs::rename(f.in("models"), f.out + "/outside-models", e);
    return !e && symlink(fs::absolute(f.out + "/outside-models").c_str(), f.in("models").c_str()) == 0;
}

bool device_links(const case_folders& f) {
    return replace_file(f.in(k_bark), [](const char* p) { return symlink("/dev/ptmx", p) == 0; }) &&
           replace_file(f.in(k_leaves), [](const char* p) { return mknod(p, S_IFCHR | 0666, makedev(5, 2)) == 0; }) &&
           replace_file(f.in(k_grass), [](const char* p) { return symlink("/dev/zero", p) == 0; });
}

// ---- the cases ---------------------------------------------------------------

struct hostile_case {
    const char* name;
    const char* what;
    bool (*make)(const case_folders& f);
};

const hostile_case k_cases[] = {
    {"normal", "the generated assets as they are", normal},
    {"shared-records", "1000 surfaces whose vertices are those of one 8000-vertex surface", shared_records},
    {"300-surfaces", "300 small surfaces", many_surfaces},
    {"1000-empty-surfaces", "1000 surfaces without vertices", empty_surfaces},
    {"65536-vertices", "one surface of 65536 vertices, past the vertices a model may have", too_many_vertices},
    {"old-vertex-limit", "32 surfaces of 65536 vertices (32 MiB), all that the per-surface limits allow",
     old_vertex_limit},
    {"stacked-triangles", "one surface of 4096 identical triangles spanning the model's box (49 KB)",
     stacked_triangles},
    {"at-the-limits",
     "the costliest model within the limits (vertices, triangles, view area, layers facing the camera, extent, "
     "radius), its skin 4096 x 4096 of alpha 0 repeated 62 times",
     at_the_limits},
    // Cheap by every count of triangles and costly to draw: every layer
    // faces the viewer, no fragment the alpha test discards hides the next
    // layer, and spread texture coordinates make every fragment fetch texels
    // far from its neighbour's.
    {"slab-clear-spread",
     "25 triangles: 12.5 upright squares of 22.5 units 0.05 apart, a 4096 x 4096 skin of alpha 0 repeated 62 times",
     slab_clear_spread},
    {"slab-opaque-spread", "the same slab, its skin opaque", slab_opaque_spread},
    {"slab-clear", "the same slab, its skin of alpha 0 drawn once across each square", slab_clear},
    {"small-slab-clear-spread",
     "one such triangle (a view area within the limit), the skin of alpha 0 repeated 62 times",
     small_slab_clear_spread},
    {"dense-stack", "120 squares of 2 units a unit deep at the camera's height, radius 15.9, a skin of alpha 0",
     dense_stack},
    {"jpeg-arithmetic-grey", "grass.jpg: arithmetic-coded greyscale claiming 16384 x 16384", jpeg_arithmetic_grey},
    {"jpeg-arithmetic-progressive", "grass.jpg: arithmetic progressive colour claiming 16384 x 16384",
     jpeg_arithmetic_progressive},
    {"jpeg-progressive", "grass.jpg: Huffman progressive colour claiming 16384 x 16384", jpeg_progressive},
    {"skins-one-jpeg", "4 surfaces naming one such JPEG", skins_one_jpeg},
    {"eight-shaders", "one surface with 8 shader records, each such a JPEG", eight_shaders},
    {"shared-shaders", "200 surfaces sharing one block of 200 shader records", shared_shader_records},
    {"fifo-skin", "bark.tga is a FIFO", fifo_skin},
    {"fifo-grass", "grass.jpg is a FIFO", fifo_grass},
    {"directory-model", "oak3.md3 is a directory", directory_model},
    {"log-injection", "skin names with a line end and terminal escapes", log_injection},
    {"log-symlink", "log.txt is a symbolic link to ../victim.txt", log_symlink},
    {"outside-skin", "skins named ../outside/secret.tga and /etc/passwd", outside_skin},
    // What a folder of a few kilobytes did with budgets that counted the
    // file system's size and each spelling of a name.
    {"padded-jpeg", "grass.jpg: a flat 8192 x 8192 progressive JPEG of 64 scans (1 KB), a hole after its end to 6 MB",
     padded_jpeg},
    {"padded-skins", "4 skins: flat 8192 x 2048 progressive colour JPEGs, each with a hole after its end to 2 MB",
     padded_skins},
    {"sparse-pcx", "a skin that is a 1 GiB PCX with nothing on disk but its header and palette", sparse_pcx},
    {"one-jpeg-32-names", "32 surfaces naming one 4096 x 4096 JPEG (12 MB) 32 ways", one_jpeg_32_names},
    {"three-flat-jpegs", "grass.jpg and two skins: flat 3072 x 4096 JPEGs, uploaded at 4096 x 4096",
     three_flat_jpegs},
    {"three-photo-jpegs", "grass.jpg and two skins: 3072 x 4096 JPEGs of 9.6 MB each", three_photo_jpegs},
    // What a folder of a few kilobytes did with pictures that cost far more
    // time to decode than their pixels need.
    {"jpeg-refined-again", "grass.jpg: 16064 x 345 grey, arithmetic, 254 repeated refinements of every block (3 KB)",
     jpeg_refined_again},
    {"jpeg-ceiling-refined",
     "grass.jpg and the bark skin: 10000 x 2000 grey, 250 repeated refinements, 4 MB of zero bytes (250 MiB each)",
     jpeg_ceiling_refined},
    {"jpeg-ceiling-first-scans",
     "the same with the first pass of coefficients 1 to 63 repeated, a progression libjpeg takes without a warning",
     jpeg_ceiling_first_scans},
    {"pcx-long-rows", "32 skins: 1 x 16384 PCX files of 65535 bytes a row, 34 MB with nothing on disk",
     pcx_long_rows},
    {"bitmap-gap", "a skin that is a 1 x 1 bitmap whose row lies 255 MiB after its colour table, nothing on disk",
     bitmap_gap},
    // Pictures within every bound of that round, slow because every scan is
    // costly to decode, and honest pictures long to scale and upload.
    {"jpeg-refined-noise", "grass.jpg and the bark skin: 6143 x 3071 noise, quality 100, arithmetic, 32 scans of "
     "successive approximation, 512 coefficient decodings a block", jpeg_refined_noise_100},
    {"jpeg-refined-noise-90", "the same at quality 90", jpeg_refined_noise_90},
    {"large-skins", "bark.tga and leaves.tga: honest 6000 x 6000 24-bit TGAs (108 MB each)", large_skins},
    {"slowest-within-bounds", "grass.jpg a 4000 x 4000 photograph, bark.tga a 6000 x 6000 TGA, the leaves "
     "2048 x 1920 of chosen 15-bit coefficients, arithmetic", slowest_within_bounds},
    {"nine-photograph-skins", "a model of nine skins: 2048 x 2048 photographs with grain, arithmetic-coded "
     "progressive JPEGs", nine_photograph_skins},
    // Bytes read or skipped that no count paid for, and the largest honest
    // pictures GLU takes in one call.
    {"sparse-gap-jpegs", "grass.jpg and 32 skins, each an 8 x 8 JPEG after a hole of 255 MiB (8 KB on disk)",
     sparse_gap_jpegs},
    {"large-power-of-two", "grass.jpg a 4096 x 4096 JPEG of noise, bark.tga and leaves.tga 4096 x 4096 24-bit TGAs "
     "of noise (447 of the 512 MiB)", large_power_of_two_skins},
    {"skin-link-out", "bark.tga a link to a picture outside the folder, leaves.tga one that climbs out",
     skin_link_out},
    {"models-link-out", "models a link to a copy of the models folder outside", models_link_out},
    {"device-links",
     "bark.tga a link to /dev/ptmx, leaves.tga a device node (the terminal multiplexer), grass.jpg a link to "
     "/dev/zero",
     device_links},
    // Bytes that reach a terminal or make a log line read as another.
    {"log-bytes", "skin names with 8-bit CSI and NEL, U+2028, U+202E and a backslash-n", log_bytes},
    {"hint-folder", "no assets, in a folder named with escape sequences that clear the screen and set the title",
     hint_folder},
};

// A fresh copy of the assets in out/<name>, made hostile as the case says.
bool write_case(const hostile_case& c, const std::string& data, const std::string& out) {
    const case_folders f{out + "/" + c.name, out};
    std::error_code e;
    fs::remove_all(f.dir, e);
    fs::create_directories(f.dir);
    for (const char* sub : {"models", "textures"})
        fs::copy(data + "/" + sub, f.in(sub), fs::copy_options::recursive, e);
    return !e && c.make(f);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: forest-hostile DATA_DIR OUT_DIR\n");
        return 2;
    }
    const std::string data = argv[1], out = argv[2];
    fs::create_directories(out);
    for (const hostile_case& c : k_cases) {
        if (!write_case(c, data, out)) {
            std::fprintf(stderr, "forest-hostile: cannot write %s/%s\n", out.c_str(), c.name);
            return 1;
        }
        std::printf("%s\t%s\n", c.name, c.what);
    }
    return 0;
}
