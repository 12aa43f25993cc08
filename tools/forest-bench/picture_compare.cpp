/*
 * Measures how far two 8-bit RGB pictures of the same pixel count differ, byte by byte.
 * compare_pictures turns the channel errors into a mean, a PSNR and the share of pixels past a
 * threshold. extra_change keeps only the frame-to-frame change one flight has beyond the other's.
 * difference_picture amplifies the difference so that it can be seen.
 */
#include "picture_compare.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

picture_difference compare_pictures(const uint8_t* a, const uint8_t* b, size_t pixels, int threshold) {
    picture_difference d;
    // With no pixels there is nothing to average, so PSNR is reported as infinite, as for
    // identical pictures, and the other figures stay 0.
    if (pixels == 0) {
        d.psnr_db = std::numeric_limits<double>::infinity();
        return d;
    }
    uint64_t sum = 0, squares = 0, over = 0;
    for (size_t p = 0; p < pixels; ++p) {
        int largest = 0;
        for (int c = 0; c < 3; ++c) {
            const int e = std::abs(int(a[3 * p + c]) - int(b[3 * p + c]));
            sum += e;
            squares += uint64_t(e * e);
            largest = std::max(largest, e);
        }
        // A pixel counts once, by its worst channel: errors 3, 20 and 5 with threshold 16 count
        // it.
        over += largest > threshold;
    }
    const double samples = 3.0 * double(pixels);
    d.mean_abs = double(sum) / samples;
    const double mse = double(squares) / samples;
    // Zero squares would divide by a zero MSE; an MSE of 1 gives 10 * log10(65025), about 48.1 dB.
    d.psnr_db = squares == 0 ? std::numeric_limits<double>::infinity() : 10 * std::log10(255.0 * 255.0 / mse);
    d.share_over = double(over) / double(pixels);
    return d;
}

double extra_change(const uint8_t* a_before, const uint8_t* a_after, const uint8_t* b_before, const uint8_t* b_after,
                    size_t pixels) {
    if (pixels == 0) return 0;
    uint64_t sum = 0;
    for (size_t i = 0; i < 3 * pixels; ++i) {
        const int a = std::abs(int(a_after[i]) - int(a_before[i]));
        const int b = std::abs(int(b_after[i]) - int(b_before[i]));
        // Clamped at zero so that frames where the second flight changed more cannot cancel the
        // first flight's pops elsewhere.
        sum += uint64_t(std::max(0, a - b));
    }
    return double(sum) / (3.0 * double(pixels));
}

std::vector<uint8_t> difference_picture(const uint8_t* a, const uint8_t* b, size_t pixels, int gain) {
    std::vector<uint8_t> out(3 * pixels);
    // With gain 8, a difference of 40 gives 320, held at 255.
    for (size_t i = 0; i < out.size(); ++i) out[i] = uint8_t(std::min(255, gain * std::abs(int(a[i]) - int(b[i]))));
    return out;
}
