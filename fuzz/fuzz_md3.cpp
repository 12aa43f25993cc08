// Feeds bytes to load_md3 as a model file, so the file reading, the parser
// and the skin loading all run as in the program. The skins a model names are
// plain load_image calls on those names: most do not exist; "skin.tga",
// written here at start, does, so that skins can load too.
#include "fuzz_file.h"

#include "render/texture.h"
#include "vegetation/md3_loader.h"
#include "vegetation/md3_mesh.h"
#include "vegetation/model_instance.h"

#include <cstdio>
#include <cstdlib>
#include <set>

namespace {

// A 2 x 2 uncompressed 24-bit TGA.
const uint8_t k_skin_tga[] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 24, 0,
                              1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};

void check_model(const model_instance& model) {
    if (model.m_mesh_count < 0 || (model.m_mesh_count > 0 && !model.m_meshes)) {
        std::fprintf(stderr, "a loaded model is incoherent: %d meshes\n", model.m_mesh_count);
        std::abort();
    }
    for (int i = 0; i < model.m_mesh_count; ++i) {
        const md3_mesh* mesh = model.m_meshes[i];
        for (int k = 0; k < mesh->m_index_count; ++k)
            if (mesh->m_indices[k] >= mesh->m_vertex_count) {
                std::fprintf(stderr, "mesh %d: index %d points past its %d vertices\n", i, mesh->m_indices[k],
                             mesh->m_vertex_count);
                std::abort();
            }
        if (mesh->m_skin) check_result(mesh->m_skin->m_data != nullptr, *mesh->m_skin);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    write_input("skin.tga", k_skin_tga, sizeof k_skin_tga);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    write_input("input.md3", data, size);
    model_instance model;
    if (load_md3(".", "input.md3", &model)) check_model(model);
    // Meshes do not own their skins (pool copies share them); the program
    // releases them once at the end, and so does this.
    std::set<texture*> skins;
    for (int i = 0; i < model.m_mesh_count; ++i)
        if (model.m_meshes[i]->m_skin) skins.insert(model.m_meshes[i]->m_skin);
    for (texture* t : skins) delete t;
    return 0;
}
