// forest-assets DIR: writes every file that forest reads, relative to DIR
// (its working directory): the tree model, its skins and the ground picture.
// The output depends on nothing but this code.
#include "byte_output.h"
#include "md3_export.h"
#include "oak_model.h"
#include "paintings.h"
#include "picture.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

const char* const k_model_dir = "models/mapobjects/oak";
const char* const k_bark_skin = "models/mapobjects/oak/bark.tga";
const char* const k_leaf_skin = "models/mapobjects/oak/leaves.tga";

// Prints a message naming path when ok is false, and passes ok through so the calls can be
// chained.
bool report(bool ok, const std::string& path) {
    if (!ok) std::fprintf(stderr, "forest-assets: could not write %s\n", path.c_str());
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: forest-assets DIR\n");
        return 2;
    }
    const std::string root = argv[1];
    std::error_code error;
    // Failures land in error and are not checked; a directory that could not be made shows up as a
    // failed write below.
    std::filesystem::create_directories(root + "/" + k_model_dir, error);
    std::filesystem::create_directories(root + "/textures", error);

    std::string problem;
    // An empty model means export_md3 refused it, with the reason in problem, and then nothing is
    // written.
    const std::vector<uint8_t> model = export_md3("oak3", "oak", build_oak(k_bark_skin, k_leaf_skin), &problem);
    if (model.empty()) {
        std::fprintf(stderr, "forest-assets: %s\n", problem.c_str());
        return 1;
    }
    bool ok = true;
    const std::string model_path = root + "/" + k_model_dir + "/oak3.md3";
    // report comes before && ok, so each write is still tried after an earlier one fails; any
    // failure leaves ok false and the exit code 1.
    ok = report(file_writers::write_file(model_path, model), model_path) && ok;
    ok = report(write_tga(root + "/" + k_bark_skin, paint_bark(), false), k_bark_skin) && ok;
    ok = report(write_tga(root + "/" + k_leaf_skin, paint_leaves(), true), k_leaf_skin) && ok;
    ok = report(write_jpeg(root + "/textures/grass.jpg", paint_grass(), 90), "textures/grass.jpg") && ok;
    return ok ? 0 : 1;
}
