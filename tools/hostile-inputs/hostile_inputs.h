#pragma once
// Small files that ask for much more than their size: pictures whose headers
// claim huge sizes, JPEGs of hundreds of scans, models whose surfaces share
// records or that name skins anywhere. Written by the tests, forest-hostile
// and fuzz-seeds through the file writers.
#include "byte_output.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace hostile {

using bytes = file_writers::bytes;

// Saving a hostile input is writing its bytes like any other file's.
inline constexpr auto& save = file_writers::write_file;

// ---- JPEG ----------------------------------------------------------------

enum class jpeg_coding {
    baseline,                // Huffman, one scan
    progressive,             // Huffman, the library's progressive scans
    arithmetic,              // arithmetic coding, one scan
    arithmetic_progressive,  // arithmetic coding, progressive scans
};

// A picture of width x height with a little texture, greyscale (1 component)
// or colour (3), coded as asked. scans_per_coefficient > 0 replaces the scan
// script of a greyscale progressive file by one of that many scans for the
// DC value and for each of the 63 AC coefficients (successive approximation).
bytes jpeg(int width, int height, int components, jpeg_coding coding, int scans_per_coefficient = 0,
           bool flat = false);

// Makes the frame header of a JPEG claim width x height pixels; the coded
// data stays that of the small picture it was made from.
bool claim_size(bytes& b, int width, int height);

// A small JPEG of the given coding whose header claims width x height.
bytes jpeg_claiming(int width, int height, int components, jpeg_coding coding);

// The picture with n bytes of padding where the decoder reads none: after
// its end-of-image marker, or as comment segments of zeros right after its
// start (which the decoder skips).
enum class jpeg_padding { after_end, comments };

bytes jpeg_padded(bytes b, size_t n, jpeg_padding where);

// ---- pictures slow to decode ----------------------------------------------

// The file with copies of one scan added before its end-of-image marker:
// count start-of-scan headers of the first component, coefficients from ss
// to se, successive approximation ah and al, each without coded data (an
// arithmetic decoder reads that as decisions that always go the same way).
bytes jpeg_with_scans(bytes file, int count, int ss, int se, int ah, int al);

// A flat grey arithmetic-coded progressive picture, a few KB, whose last
// scan, a refinement of coefficients 1 to 63, comes count more times: each
// copy refines what is refined already. pad zero bytes of coded data follow
// the last real scan (bytes the picture is made of, which pay for it).
bytes jpeg_repeated_refinements(int width, int height, int count, size_t pad = 0);

// The same with an AC scan (coefficients 1 to 63, first and only pass)
// that comes count more times: a progression libjpeg takes without a
// warning, each copy going over every block again.
bytes jpeg_repeated_first_scans(int width, int height, int count, size_t pad = 0);

// A textured grey picture of width x height, Huffman-coded in two scans
// (the DC values, then coefficients 1 to 63 in one first pass), whose last
// scan, with its coded data, comes count more times: each copy decodes the
// band of every block again, a progression libjpeg takes without a warning.
bytes jpeg_huffman_repeated_first_scans(int width, int height, int count);

// A colour picture of width x height noise (every sample drawn at random,
// the same on every call), coded as asked at the given quality without
// chroma subsampling: the costliest honest content, which libjpeg takes the
// longest to decode with each of its scan scripts.
bytes jpeg_noise(int width, int height, int quality, jpeg_coding coding);

// A colour picture of width x height with a photograph's share of work:
// smooth stretches and a little detail, grain of up to `grain` levels either
// way on every sample (the same on every call; 0 for none), chroma
// subsampled, coded as asked at quality 90.
bytes jpeg_photograph(int width, int height, int grain, jpeg_coding coding);

// The same noise arithmetic-coded in 32 scans of successive approximation:
// the DC values of the three components and each component's whole AC band,
// each from bit 7 down to bit 0. That is 8 + 8 x 63 = 512 coefficient
// decodings a block, nearly all of them arithmetic refinements of
// coefficients that noise leaves nonzero: the costliest decoding a scan
// script can ask of libjpeg for that count.
bytes jpeg_refined_noise(int width, int height, int quality);

// A colour picture of width x height whose every coefficient is a random
// value as large as its coding holds (from -16383 to 16383 arithmetic-coded,
// -1023 to 1023 Huffman-coded): no encoder makes it from pixels, and it asks
// the decoder for about the most work a coefficient can take (some thirty
// decisions each of an arithmetic decoder).
bytes jpeg_costly_coefficients(int width, int height, jpeg_coding coding = jpeg_coding::arithmetic);

// A PCX claiming width x height pixels and bytes_per_line indices a row,
// with nothing on disk between its header and its palette: a sparse file
// just long enough for its rows in runs of 63 indices.
bool save_pcx_with_long_rows(const std::string& path, int width, int height, int bytes_per_line);

// A 1 x 1 8-bit bitmap (index 5 of a grey ramp) whose row starts gap bytes
// after its colour table, with nothing on disk in the gap.
bool save_bitmap_with_gap(const std::string& path, size_t gap);

// An 8 x 8 colour JPEG whose start-of-image marker is followed by a hole
// of gap bytes (nothing on disk, zeros to a reader) and then the rest of the
// picture: every byte of the gap is read or skipped before the first
// segment, by a walk of the markers and by libjpeg's search for the next.
bool save_jpeg_with_gap(const std::string& path, size_t gap);

// ---- run-length pictures -------------------------------------------------

// A 32-bit run-length TGA of width x height made of the fewest bytes that can
// hold it: runs of 128 pixels.
bytes tga_rle_claiming(int width, int height);

// A 256-colour PCX of width x height made of runs of 63 pixels.
bytes pcx_claiming(int width, int height);

// ---- MD3 -----------------------------------------------------------------

struct surface_shape {
    std::string name = "surface";
    std::vector<std::string> shaders;
    int vertices = 3;
    int triangles = 1;
    // When given, the vertices' positions in file units (x, y, z each) and
    // the triangles' corners (three each), in place of the circle below.
    std::vector<int16_t> positions;
    std::vector<int> corners;
    // When given, the vertices' texture coordinates (s, t each).
    std::vector<float> st;
};

// A surface of `vertices` vertices and as many triangles, naming shaders.
surface_shape surface(const std::string& name, int vertices, std::vector<std::string> shaders = {});

constexpr size_t k_md3_header = 108;
constexpr size_t k_md3_frame = 56;
constexpr size_t k_md3_surface_header = 108;

// A version-15 model in the usual layout (header, one frame, surfaces; in a
// surface: header, shader records, triangles, texture coordinates,
// vertices). Vertices lie on a circle of radius 2 standing on z = 0..4,
// unless the surface gives its positions and corners.
bytes md3(const std::vector<surface_shape>& surfaces);

// Offset of surface i in a model that md3() made from surfaces.
size_t md3_surface_offset(const bytes& b, size_t i);

// count surfaces of one header each whose texture coordinates and vertices
// all point at the records of one real surface of `vertices` vertices at
// the end: a file that, read naively, decodes that block count times.
bytes md3_shared_records(int count, int vertices);

// Cheap to store, costly to draw. The box of these models is a cube of
// half-side `half` units centred on the origin, so their bounding radius is
// r = sqrt(3) half and their bounding disc has the area 3 pi half^2.

// A triangle spanning the cube: standing on its bottom diagonal, its apex
// above one end, at (-h, -h, -h), (h, h, -h), (h, h, h). Its area, 2 sqrt(2)
// h^2, adds to the model's view area (the area its triangles cover seen from
// its costliest side) when stacked on others, and 2 to its extent (their
// longest edges over r).
std::vector<int16_t> md3_spanning_triangle(double half);

// One surface of `triangles` identical triangles spanning the box: 8192 of
// them, 98 KB of file, cover the bounding disc about 2,460 times.
bytes md3_stacked_triangles(int triangles, double half = 4, const std::vector<std::string>& shaders = {});

// The costliest model to draw within the given totals (vertices at least
// 3 + 4 x layers): one surface of `vertices` vertices and `triangles`
// triangles whose view area (in square units), layers and extent come close
// to `view_area`, `layers` and `extent`. Where the camera's eye passes, 1.75
// above the model's floor, stands a stack of as many layers as `layers`
// allows, a unit thick, of upright squares facing along x (the way the
// benchmark's flight approaches a tree), as wide as the view area allows,
// their texture coordinates spread over `repeats` repeats of the skin; as
// many triangles as the rest of the extent allows are slivers across the
// box, long but of little area, side by side; the others are small right
// triangles (legs half / 32) facing along x on a lattice in the upper half
// of the box.
bytes md3_at_limits(int vertices, int triangles, double view_area, double layers, double extent, double half,
                    const std::vector<std::string>& shaders = {}, double repeats = 1);

// A stack of upright squares of side `side` units, facing along x and
// `spacing` apart, made of `triangles` triangles (two a square; an odd last
// one alone in its layer), centred `lift` units above the model's centre: a
// viewer along x sees every layer, however small its area over its bounding
// disc. The texture coordinates run from 0 to `repeats` across each square.
// With `reach` positive, a small triangle at two opposite corners of the
// cube of half-side `reach` makes that cube the model's box.
bytes md3_upright_stack(int triangles, double side, double spacing, double repeats,
                        const std::vector<std::string>& shaders = {}, double reach = 0, double lift = 0);

// A 32-bit uncompressed TGA of width x height whose every pixel has the
// alpha `alpha` and a pattern of colours.
bytes tga_skin(int width, int height, uint8_t alpha);

// ---- files ---------------------------------------------------------------

// Writes head, then a hole of hole bytes (nothing on disk, zeros to a
// reader), then tail: a sparse file.
bool save_sparse(const std::string& path, const bytes& head, size_t hole, const bytes& tail);

}  // namespace hostile
