#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// How far one picture is from another of the same size (8-bit RGB, three
// bytes a pixel): the figures the bench reports for the impostors' picture
// against the meshes' picture of the same frame.
struct picture_difference {
    double mean_abs = 0;    // mean absolute difference per channel, 0-255
    double psnr_db = 0;     // peak signal-to-noise ratio; infinite when identical
    double share_over = 0;  // share of pixels with a channel off by more than the threshold
};

// A pixel counts in share_over when any of its channels differs by more than
// this many values out of 255.
constexpr int k_pixel_threshold = 16;

picture_difference compare_pictures(const uint8_t* a, const uint8_t* b, size_t pixels,
                                    int threshold = k_pixel_threshold);

// The frame-to-frame change of one flight that the other flight does not
// have: per channel, how much more the first flight's picture changed from
// its previous frame than the second's did (never below zero), averaged over
// the picture. A tree that pops from meshes to billboard changes only the
// first flight's pictures; motion that both flights share cancels out.
double extra_change(const uint8_t* a_before, const uint8_t* a_after, const uint8_t* b_before, const uint8_t* b_after,
                    size_t pixels);

// The absolute difference of two pictures, channel by channel, multiplied by
// gain (and held at 255) so that small differences can be seen.
std::vector<uint8_t> difference_picture(const uint8_t* a, const uint8_t* b, size_t pixels, int gain);
