#pragma once
// The vegetation tests' models: the file writers' MD3 records, and a few
// helpers over them.
#include "md3_writer.h"
#include "test_support.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class model_instance;

namespace md3_fixture {

using vertex = file_writers::md3_vertex;
using surface = file_writers::md3_surface;
using model = file_writers::md3_model;
using file_writers::get_i32;
using file_writers::set_i32;

// Offset of the first surface in encode() of a model with
// one frame and no tags.
constexpr int k_first_surface = file_writers::k_md3_first_surface;

// The model's bytes.
inline constexpr auto& encode = file_writers::md3;
// Writes the model to path; false when the file cannot be written.
bool write(const std::string& path, const model& m);

// A surface of the given corners (in units, texture coordinates 0) and
// triangles (three corner indices each, wound as given).
surface mesh(const std::string& name, const std::vector<std::array<float, 3>>& corners,
             const std::vector<int32_t>& indices);
// A surface of the 8 corners of the box lo..hi (in units), 12 triangles: a
// closed surface, every face wound counter-clockwise seen from outside (by
// the right-hand rule, its normal points out).
surface box(const std::string& name, std::array<float, 3> lo, std::array<float, 3> hi);

// Deletes the skins of m's meshes: meshes do not own them.
void delete_skins(model_instance& m);

}  // namespace md3_fixture
