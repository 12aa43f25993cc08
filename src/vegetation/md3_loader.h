#pragma once
#include "vegetation/md3_mesh.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class model_instance;

// What a model may cost. Every tree near the camera draws the whole model in
// every frame and holds a world-space copy of its first frame's vertices (32
// bytes each); every frame of the file is decoded once, into the prototype.
// The limits lie above the figures of real models (docs/reliability.md
// gives them) and keep every frame of an accepted model within about three
// normal frames, whatever its shape, its skins' alpha or their size.
// Totals over all surfaces:
constexpr long long k_md3_max_model_vertices = 4096;    // vertices of one frame
constexpr long long k_md3_max_model_triangles = 4096;
constexpr long long k_md3_max_vertex_records = 262144;  // vertices of all frames
// Bounding radius in world units: what a near tree costs grows with its
// size on the screen, whatever its shape.
constexpr double k_md3_max_radius = 16;
// View area: the greatest area a viewer sees the first frame's triangles
// cover from any side, in square units, every layer counted (the sum of
// each triangle's area times the cosine between its normal and the view): a
// closed surface shows about half its area, a flat stack seen along its
// normal all its layers. Fragments the alpha test discards count as drawn,
// since they write no depth and hide nothing behind them. What the trees
// near the camera cost grows with it, whatever the model's size.
constexpr double k_md3_max_view_area = 500;
// Extent: the triangles' longest edges, added up, over the bounding radius.
// A rasterizer works along the whole length of a triangle, so a long thin one
// costs much more than its area; this bounds that as the view area bounds the
// area.
constexpr double k_md3_max_extent = 384;
// Layers: the most area of triangles in any one place, over the area it
// could cover: in a cube of 1, 2, 4, ... units a side, placed every half
// side, the triangles' area over the cube's face (a plane through it counts
// about 1). A viewer next to that place sees about that many layers over
// the screen, however small the model's view area.
constexpr double k_md3_max_layers = 32;
// A 32-bit skin is drawn from at most this many texels a side (a larger
// picture from a reduced copy, texture::m_max_side): however its texture
// coordinates spread, what a fragment fetches then stays within 256 KiB,
// which the processor keeps close at hand.
constexpr int k_md3_max_skin_side = 256;

// Reads the MD3 model path + "/" + file into model, with one mesh per surface
// and each surface's skin loaded through load_image. Returns false, with one
// error line naming the file and leaving the model as it was, when the file
// cannot be opened, is not a well-formed version-15 MD3 file or goes past
// the limits above.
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
// MD3 file or the model goes past the limits above; *surfaces is then left
// empty. The totals are checked before each surface is decoded, so a refused
// model costs no more than the limits allow. Never reads outside data.
bool parse_md3(const unsigned char* data, size_t size, std::vector<md3_surface>* surfaces, std::string* problem);

// What parsed surfaces cost to draw, from their first frame: the bounding
// radius (the half-diagonal of the box around the vertices, as center_model
// gives it to the model), view area, extent and layers as above (0 without
// triangles). The layers are measured only when the radius, view area and
// extent are within their limits, which bound the work of measuring them;
// layers_side is the side of the cube that holds the most.
struct md3_drawing_cost {
    double radius = 0;
    double view_area = 0;
    double extent = 0;
    double layers = 0;
    double layers_side = 0;
};
md3_drawing_cost md3_cost(const std::vector<md3_surface>& surfaces);
