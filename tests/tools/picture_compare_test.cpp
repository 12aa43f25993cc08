// The arithmetic behind forest-bench --compare, on pictures whose
// differences are known.
#include "picture_compare.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// A 16 x 8 picture with every channel value in use somewhere.
std::vector<uint8_t> pattern(size_t pixels) {
    std::vector<uint8_t> p(3 * pixels);
    for (size_t i = 0; i < p.size(); ++i) p[i] = uint8_t((i * 37 + i / 5) % 256);
    return p;
}

constexpr size_t k_pixels = 16 * 8;

}  // namespace

TEST(PictureCompare, IdenticalPicturesDoNotDiffer) {
    const std::vector<uint8_t> a = pattern(k_pixels);
    const picture_difference d = compare_pictures(a.data(), a.data(), k_pixels);
    EXPECT_EQ(0.0, d.mean_abs);
    EXPECT_TRUE(std::isinf(d.psnr_db) && d.psnr_db > 0);
    EXPECT_EQ(0.0, d.share_over);
    EXPECT_EQ(std::vector<uint8_t>(3 * k_pixels, 0), difference_picture(a.data(), a.data(), k_pixels, 4));
}

TEST(PictureCompare, KnownDifferencesGiveTheirFigures) {
    const std::vector<uint8_t> a = pattern(k_pixels);
    struct {
        const char* what;
        int channel;   // the channel changed, -1 for all three
        int by;        // how much, on every pixel (clamped to 0-255)
        double mean;   // expected mean absolute difference per channel
        double share;  // expected share of pixels over the threshold
    } cases[] = {
        {"one value in the green channel", 1, 1, 1.0 / 3, 0},
        {"one value in every channel", -1, 1, 1.0, 0},
        {"the threshold itself is not over it", 2, k_pixel_threshold, k_pixel_threshold / 3.0, 0},
        {"one more than the threshold", 0, k_pixel_threshold + 1, (k_pixel_threshold + 1) / 3.0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Up where there is room, down where there is not: always exactly c.by.
        std::vector<uint8_t> b = a;
        for (size_t i = 0; i < b.size(); ++i)
            if (c.channel < 0 || int(i % 3) == c.channel)
                b[i] = uint8_t(b[i] + c.by <= 255 ? b[i] + c.by : b[i] - c.by);
        const picture_difference d = compare_pictures(a.data(), b.data(), k_pixels);
        EXPECT_DOUBLE_EQ(c.mean, d.mean_abs);
        EXPECT_DOUBLE_EQ(c.share, d.share_over);
        // Every sample that changed is off by c.by: the squared error is known.
        const double changed = c.channel < 0 ? 1.0 : 1.0 / 3;
        EXPECT_NEAR(10 * std::log10(255.0 * 255.0 / (changed * c.by * c.by)), d.psnr_db, 1e-9);
        // The picture of the difference, amplified four times.
        const std::vector<uint8_t> diff = difference_picture(a.data(), b.data(), k_pixels, 4);
        for (size_t i = 0; i < diff.size(); ++i)
            ASSERT_EQ(c.channel < 0 || int(i % 3) == c.channel ? std::min(255, 4 * c.by) : 0, diff[i]) << i;
    }
}

TEST(PictureCompare, ExtremesAndOneChangedPixel) {
    const std::vector<uint8_t> black(3 * k_pixels, 0), white(3 * k_pixels, 255);
    const picture_difference all = compare_pictures(black.data(), white.data(), k_pixels);
    EXPECT_DOUBLE_EQ(255.0, all.mean_abs);
    EXPECT_DOUBLE_EQ(0.0, all.psnr_db);
    EXPECT_DOUBLE_EQ(1.0, all.share_over);

    std::vector<uint8_t> one = black;
    one[3 * 5 + 2] = 255;  // the blue of pixel 5
    const picture_difference d = compare_pictures(black.data(), one.data(), k_pixels);
    EXPECT_DOUBLE_EQ(255.0 / (3 * k_pixels), d.mean_abs);
    EXPECT_DOUBLE_EQ(1.0 / k_pixels, d.share_over);
}

TEST(PictureCompare, ExtraChangeCountsOnlyWhatTheOtherFlightDoesNotShare) {
    const std::vector<uint8_t> before = pattern(k_pixels);
    std::vector<uint8_t> moved = before;
    for (auto& v : moved) v = uint8_t(255 - v);
    // Both flights change alike: nothing extra.
    EXPECT_EQ(0.0, extra_change(before.data(), moved.data(), before.data(), moved.data(), k_pixels));
    // Only the first flight changes, by 10 in one pixel's red: exactly that, spread over the picture.
    std::vector<uint8_t> popped = before;
    popped[0] = uint8_t(popped[0] >= 10 ? popped[0] - 10 : popped[0] + 10);
    EXPECT_DOUBLE_EQ(10.0 / (3 * k_pixels),
                     extra_change(before.data(), popped.data(), before.data(), before.data(), k_pixels));
    // The second flight changing more than the first is not popping of the first.
    EXPECT_EQ(0.0, extra_change(before.data(), before.data(), before.data(), popped.data(), k_pixels));
}
