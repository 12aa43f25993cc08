#pragma once
#include "vegetation/md3_mesh.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class model_instance;

// Reads the MD3 model path + "/" + file into model, with one mesh per surface
// and each surface's skin loaded through load_image. Returns false, with one
// error line naming the file and leaving the model as it was, when the file
// cannot be opened or is not a well-formed version-15 MD3 file.
bool load_md3(const char* path, const char* file, model_instance* model);

// One surface as parse_md3 reads it: the mesh with its decoded vertices (all
// frames), indices and triangles but no skin yet, and the names of its shader
// records in file order.
struct md3_surface {
    std::unique_ptr<md3_mesh> mesh;
    std::vector<std::string> shaders;
    int frame_count = 0;
};

// Parses a whole MD3 file held in memory, reading every part from the offset
// its header gives after checking it against the size. Returns false and a
// description of the fault in *problem (to follow "model <name> ", e.g.
// "doesn't have IDP3 ID") when the bytes are not a well-formed version-15
// MD3 file; *surfaces is then left empty. Never reads outside data.
bool parse_md3(const unsigned char* data, size_t size, std::vector<md3_surface>* surfaces, std::string* problem);
