// forest-hostile DATA_DIR OUT_DIR: writes OUT_DIR/<case>/, a copy of the
// assets in DATA_DIR with one file replaced by an input of one hostile kind,
// and prints the cases, one per line: name, then what it holds.
// scripts/hostile-flight.sh starts a forest binary in each and measures it.
#include "hostile_inputs.h"
#include "vegetation/md3_loader.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using hostile::bytes;
using hostile::jpeg_coding;
using hostile::surface;
using hostile::surface_spec;

namespace {

const char* const k_model = "models/mapobjects/oak/oak3.md3";
const char* const k_bark = "models/mapobjects/oak/bark.tga";
const char* const k_grass = "textures/grass.jpg";

// count surfaces of one header each whose shader records are those of one
// real surface of `shaders` records at the end.
bytes shared_shaders(int count, int shaders) {
    std::vector<surface_spec> surfaces(static_cast<size_t>(count), surface("s", 0, {}));
    std::vector<std::string> names;
    for (int i = 0; i < shaders; ++i) names.push_back("missing/skin" + std::to_string(i));
    surfaces.push_back(surface("last", 3, names));
    bytes b = hostile::md3(surfaces);
    const size_t last = hostile::md3_surface_offset(b, static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const size_t s = hostile::md3_surface_offset(b, static_cast<size_t>(i));
        hostile::set32(b, s + 76, shaders);
        hostile::set32(b, s + 92, static_cast<int32_t>(last - s + hostile::k_md3_surface_header));
    }
    return b;
}

struct hostile_case {
    const char* name;
    const char* what;
    std::function<bool(const std::string& dir)> make;
};

bool save(const std::string& path, const bytes& b) { return hostile::save(path, b); }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: forest-hostile DATA_DIR OUT_DIR\n");
        return 2;
    }
    const std::string data = argv[1], out = argv[2];
    const bytes huge_jpeg = hostile::jpeg_claiming(16384, 16384, 1, jpeg_coding::arithmetic);
    const std::vector<hostile_case> cases = {
        {"normal", "the generated assets as they are", [](const std::string&) { return true; }},
        {"shared-records", "1000 surfaces whose vertices are those of one 8000-vertex surface",
         [](const std::string& d) { return save(d + "/" + k_model, hostile::md3_shared_records(1000, 8000)); }},
        {"300-surfaces", "300 small surfaces",
         [](const std::string& d) {
             return save(d + "/" + k_model, hostile::md3(std::vector<surface_spec>(300, surface("s", 3, {k_bark}))));
         }},
        {"1000-empty-surfaces", "1000 surfaces without vertices",
         [](const std::string& d) {
             return save(d + "/" + k_model, hostile::md3(std::vector<surface_spec>(1000, surface("s", 0, {}))));
         }},
        {"65536-vertices", "one surface of 65536 vertices, past the vertices a model may have",
         [](const std::string& d) { return save(d + "/" + k_model, hostile::md3({surface("big", 65536, {k_bark})})); }},
        {"old-vertex-limit", "32 surfaces of 65536 vertices (32 MiB), all that the per-surface limits allow",
         [](const std::string& d) {
             surface_spec s = surface("part", 65536, {k_bark});
             s.triangles = 0;
             return save(d + "/" + k_model, hostile::md3(std::vector<surface_spec>(32, s)));
         }},
        {"stacked-triangles", "one surface of 8192 identical triangles spanning the model's box (98 KB)",
         [](const std::string& d) {
             return save(d + "/" + k_model, hostile::md3_stacked_triangles(8192, 4, {k_bark}));
         }},
        {"at-the-limits", "the costliest model within the limits (most vertices and triangles, depth, extent, radius)",
         [](const std::string& d) {
             return save(d + "/" + k_model,
                         hostile::md3_at_limits(static_cast<int>(k_md3_max_model_vertices),
                                                static_cast<int>(k_md3_max_model_triangles), 0.99 * k_md3_max_depth,
                                                0.99 * k_md3_max_extent, 9.2, {k_bark}));
         }},
        {"jpeg-arithmetic-grey", "grass.jpg: arithmetic-coded greyscale claiming 16384 x 16384",
         [&](const std::string& d) { return save(d + "/" + k_grass, huge_jpeg); }},
        {"jpeg-arithmetic-progressive", "grass.jpg: arithmetic progressive colour claiming 16384 x 16384",
         [](const std::string& d) {
             return save(d + "/" + k_grass,
                         hostile::jpeg_claiming(16384, 16384, 3, jpeg_coding::arithmetic_progressive));
         }},
        {"jpeg-progressive", "grass.jpg: Huffman progressive colour claiming 16384 x 16384",
         [](const std::string& d) {
             return save(d + "/" + k_grass, hostile::jpeg_claiming(16384, 16384, 3, jpeg_coding::progressive));
         }},
        {"skins-one-jpeg", "4 surfaces naming one such JPEG",
         [&](const std::string& d) {
             const std::vector<std::string> skin{"textures/huge.jpg"};
             return save(d + "/textures/huge.jpg", huge_jpeg) &&
                    save(d + "/" + k_model, hostile::md3({surface("a", 100, skin), surface("b", 100, skin),
                                                          surface("c", 100, skin), surface("d", 100, skin)}));
         }},
        {"eight-shaders", "one surface with 8 shader records, each such a JPEG",
         [&](const std::string& d) {
             std::vector<std::string> skins;
             for (int i = 0; i < 8; ++i) {
                 skins.push_back("textures/huge" + std::to_string(i) + ".jpg");
                 if (!save(d + "/" + skins.back(), huge_jpeg)) return false;
             }
             return save(d + "/" + k_model, hostile::md3({surface("a", 100, skins)}));
         }},
        {"shared-shaders", "200 surfaces sharing one block of 200 shader records",
         [](const std::string& d) { return save(d + "/" + k_model, shared_shaders(200, 200)); }},
        {"fifo-skin", "bark.tga is a FIFO",
         [](const std::string& d) {
             return unlink((d + "/" + k_bark).c_str()) == 0 && mkfifo((d + "/" + k_bark).c_str(), 0644) == 0;
         }},
        {"fifo-grass", "grass.jpg is a FIFO",
         [](const std::string& d) {
             return unlink((d + "/" + k_grass).c_str()) == 0 && mkfifo((d + "/" + k_grass).c_str(), 0644) == 0;
         }},
        {"directory-model", "oak3.md3 is a directory",
         [](const std::string& d) {
             return unlink((d + "/" + k_model).c_str()) == 0 && mkdir((d + "/" + k_model).c_str(), 0755) == 0;
         }},
        {"log-injection", "skin names with a line end and terminal escapes",
         [](const std::string& d) {
             return save(d + "/" + k_model,
                         hostile::md3({surface("a", 30, {"x\n<!> forged line\x1b]0;pwned\x07\x1b[2J"})}));
         }},
        {"log-symlink", "log.txt is a symbolic link to ../victim.txt",
         [&](const std::string& d) {
             return save(out + "/victim.txt", bytes{'k', 'e', 'p', 't', '\n'}) &&
                    symlink("../victim.txt", (d + "/log.txt").c_str()) == 0;
         }},
        {"outside-skin", "skins named ../outside/secret.tga and /etc/passwd",
         [&](const std::string& d) {
             fs::create_directories(out + "/outside");
             return save(out + "/outside/secret.tga",
                         {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 24, 0, 1, 2, 3}) &&
                    save(d + "/" + k_model, hostile::md3({surface("a", 30, {"../outside/secret.tga"}),
                                                          surface("b", 30, {"/etc/passwd"})}));
         }},
    };
    fs::create_directories(out);
    for (const hostile_case& c : cases) {
        const std::string dir = out + "/" + c.name;
        std::error_code e;
        fs::remove_all(dir, e);
        fs::create_directories(dir);
        for (const char* sub : {"models", "textures"})
            fs::copy(data + "/" + sub, dir + "/" + sub, fs::copy_options::recursive, e);
        if (e || !c.make(dir)) {
            std::fprintf(stderr, "forest-hostile: cannot write %s\n", dir.c_str());
            return 1;
        }
        std::printf("%s\t%s\n", c.name, c.what);
    }
    return 0;
}
