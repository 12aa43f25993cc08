#include "image/jpeg_work.h"

#include "image/picture_work.h"

namespace {

struct coding_costs {
    unsigned long long block;        // each block a scan covers
    unsigned long long coded;        // each coefficient of a first pass or a one-scan file
    unsigned long long refined;      // each coefficient refined by one bit
    unsigned long long most_per_block;  // the bound of a picture, a block
};

const coding_costs k_huffman = {48, 24, 8, 6144};
const coding_costs k_arithmetic = {256, 256, 32, k_jpeg_most_steps_per_block};
const unsigned long long k_output_per_block = 128;

// Three full-resolution components of blocks of 64 pixels at the most a
// block may take stay within what any picture may take a pixel.
static_assert(3 * k_jpeg_most_steps_per_block / 64 <= k_most_steps_per_pixel, "a JPEG's bound passes most_work");

}  // namespace

unsigned long long jpeg_scan_steps(bool arithmetic, unsigned long long blocks, int band, bool refinement) {
    const coding_costs& c = arithmetic ? k_arithmetic : k_huffman;
    const unsigned long long coefficients = band < 1 ? 1 : band > 64 ? 64 : static_cast<unsigned long long>(band);
    return blocks * (c.block + coefficients * (refinement ? c.refined : c.coded));
}

unsigned long long jpeg_output_steps(unsigned long long blocks) { return blocks * k_output_per_block; }

unsigned long long jpeg_work_bound(bool arithmetic, unsigned long long blocks) {
    return blocks * (arithmetic ? k_arithmetic : k_huffman).most_per_block;
}

static_assert(k_jpeg_walk_steps_per_byte <= k_most_steps_per_byte_read &&
                  k_jpeg_source_steps_per_byte <= k_most_steps_per_byte_read,
              "a JPEG's reading passes what a picture's readers may take");
