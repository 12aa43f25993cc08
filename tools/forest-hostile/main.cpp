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
#include <sys/sysmacros.h>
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
// hostile-flight.sh starts forest in this subfolder of the hint-folder case.
const char* const k_escape_folder = "\x1b]0;pwned\x07\x1b[2J";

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
    std::vector<surface_spec> surfaces;
    for (size_t i = 0; i < skins.size(); ++i) {
        surfaces.push_back(surface("s" + std::to_string(i), 3, {skins[i]}));
        surfaces.back().triangles = i < 4 ? 1 : 0;
    }
    return hostile::md3(surfaces);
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
        // What a folder of a few kilobytes did with budgets that counted the
        // file system's size and each spelling of a name.
        {"padded-jpeg",
         "grass.jpg: a flat 8192 x 8192 progressive JPEG of 64 scans (1 KB), a hole after its end to 6 MB",
         [](const std::string& d) {
             const bytes b = hostile::jpeg(8192, 8192, 1, jpeg_coding::arithmetic_progressive, 1, true);
             return save_with_hole(d + "/" + k_grass, b, 6 << 20);
         }},
        {"padded-skins", "4 skins: flat 8192 x 2048 progressive colour JPEGs, each with a hole after its end to 2 MB",
         [](const std::string& d) {
             const bytes b = hostile::jpeg(8192, 2048, 3, jpeg_coding::arithmetic_progressive, 0, true);
             std::vector<std::string> skins;
             for (int i = 0; i < 4; ++i) {
                 skins.push_back("textures/padded" + std::to_string(i) + ".jpg");
                 if (!save_with_hole(d + "/" + skins.back(), b, 2 << 20)) return false;
             }
             return save(d + "/" + k_model, model_naming(skins));
         }},
        {"sparse-pcx", "a skin that is a 1 GiB PCX with nothing on disk but its header and palette",
         [](const std::string& d) {
             const bytes pcx = hostile::pcx_claiming(4096, 4096);
             const bytes head(pcx.begin(), pcx.begin() + 128), palette(pcx.end() - 769, pcx.end());
             return hostile::save_sparse(d + "/textures/sparse.pcx", head, (1u << 30) - 897, palette) &&
                    save(d + "/" + k_model, model_naming({"textures/sparse.pcx"}));
         }},
        {"one-jpeg-32-names", "32 surfaces naming one 4096 x 4096 JPEG (12 MB) 32 ways",
         [](const std::string& d) {
             std::vector<std::string> skins;
             for (int i = 1; i <= 32; ++i)
                 skins.push_back("textures" + std::string(static_cast<size_t>(i), '/') + "s.jpg");
             return save(d + "/textures/s.jpg", hostile::jpeg(4096, 4096, 3, jpeg_coding::baseline)) &&
                    save(d + "/" + k_model, model_naming(skins));
         }},
        {"three-flat-jpegs", "grass.jpg and two skins: flat 3072 x 4096 JPEGs, uploaded at 4096 x 4096",
         [](const std::string& d) {
             const bytes b = hostile::jpeg(3072, 4096, 3, jpeg_coding::baseline, 0, true);
             return save(d + "/" + k_grass, b) && save(d + "/textures/a.jpg", b) && save(d + "/textures/b.jpg", b) &&
                    save(d + "/" + k_model, model_naming({"textures/a.jpg", "textures/b.jpg"}));
         }},
        {"three-photo-jpegs", "grass.jpg and two skins: 3072 x 4096 JPEGs of 9.6 MB each",
         [](const std::string& d) {
             const bytes b = hostile::jpeg(3072, 4096, 3, jpeg_coding::baseline);
             return save(d + "/" + k_grass, b) && save(d + "/textures/a.jpg", b) && save(d + "/textures/b.jpg", b) &&
                    save(d + "/" + k_model, model_naming({"textures/a.jpg", "textures/b.jpg"}));
         }},
        // Links out of the folder, and devices.
        {"skin-link-out", "bark.tga a link to a picture outside the folder, leaves.tga one that climbs out",
         [&](const std::string& d) {
             const std::string bark = d + "/" + k_bark, leaves = d + "/models/mapobjects/oak/leaves.tga";
             fs::create_directories(out + "/outside");
             return save(out + "/outside/secret.tga",
                         {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 24, 0, 1, 2, 3}) &&
                    unlink(bark.c_str()) == 0 &&
                    symlink(fs::absolute(out + "/outside/secret.tga").c_str(), bark.c_str()) == 0 &&
                    unlink(leaves.c_str()) == 0 && symlink("../../../../outside/secret.tga", leaves.c_str()) == 0;
         }},
        {"models-link-out", "models a link to a copy of the models folder outside",
         [&](const std::string& d) {
             std::error_code e;
             fs::remove_all(out + "/outside-models", e);
             fs::rename(d + "/models", out + "/outside-models", e);
             return !e && symlink(fs::absolute(out + "/outside-models").c_str(), (d + "/models").c_str()) == 0;
         }},
        {"device-links",
         "bark.tga a link to /dev/ptmx, leaves.tga a device node (the terminal multiplexer), grass.jpg a link to "
         "/dev/zero",
         [](const std::string& d) {
             const std::string bark = d + "/" + k_bark, leaves = d + "/models/mapobjects/oak/leaves.tga",
                               grass = d + "/" + k_grass;
             return unlink(bark.c_str()) == 0 && symlink("/dev/ptmx", bark.c_str()) == 0 &&
                    unlink(leaves.c_str()) == 0 && mknod(leaves.c_str(), S_IFCHR | 0666, makedev(5, 2)) == 0 &&
                    unlink(grass.c_str()) == 0 && symlink("/dev/zero", grass.c_str()) == 0;
         }},
        // Bytes that reach a terminal or make a log line read as another.
        {"log-bytes", "skin names with 8-bit CSI and NEL, U+2028, U+202E and a backslash-n",
         [](const std::string& d) {
             return save(d + "/" + k_model, model_naming({"a\x9b"
                                                          "2J\x85"
                                                          "b",
                                                          "line\xe2\x80\xa8sep",
                                                          "gpj.\xe2\x80\xae"
                                                          "exe",
                                                          "x\\n<!> forged"}));
         }},
        {"hint-folder", "no assets, in a folder named with escape sequences that clear the screen and set the title",
         [](const std::string& d) {
             std::error_code e;
             fs::remove_all(d + "/models", e);
             fs::remove_all(d + "/textures", e);
             return fs::create_directory(d + "/" + k_escape_folder, e);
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
