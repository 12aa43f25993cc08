// Scaling a picture to the sides its upload gives it: each texel the
// average of what it covers, rounded to the nearest value.
#include "render/picture_scaling.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A picture of one colour comes out that colour in every texel, whatever
// the sides: the weights of a texel add up to its area only to within the
// rounding of their sums, and a truncated average made 255 into 254 in one
// texel of 80 (6000 x 6000 to 4096 x 4096).
TEST(PictureScaling, APictureOfOneColourComesOutThatColour) {
    const struct {
        int width, height, channels, alignment, out_width, out_height;
    } cases[] = {
        {6000, 6000, 3, 1, 4096, 4096}, {1000, 600, 4, 4, 1024, 512}, {101, 61, 3, 4, 128, 64},
        {7, 3, 3, 4, 4, 2},             {3, 5, 4, 1, 8, 8},
    };
    for (const auto& c : cases) {
        const size_t stride = (size_t(c.width) * c.channels + (c.alignment - 1)) / c.alignment * c.alignment;
        for (int value : {255, 254, 128, 1, 0}) {
            const std::string what = std::to_string(c.width) + " x " + std::to_string(c.height) + " to " +
                                     std::to_string(c.out_width) + " x " + std::to_string(c.out_height) +
                                     ", all " + std::to_string(value);
            SCOPED_TRACE(what);
            const std::vector<unsigned char> picture(stride * c.height, static_cast<unsigned char>(value));
            std::vector<unsigned char> out(size_t(c.out_width) * c.out_height * c.channels, 77);
            ASSERT_TRUE(scale_picture(picture.data(), c.width, c.height, c.channels, c.alignment, out.data(),
                                      c.out_width, c.out_height));
            size_t unlike = 0;
            for (unsigned char v : out) unlike += v != value;
            EXPECT_EQ(0u, unlike) << "of " << out.size();
            if (c.width >= 1000) break;  // one value of the largest is enough
        }
    }
}

// Averages are rounded to the nearest value: pixels of 0 and 1, and of 100
// and 103, halved to one, come out 1 (0.5 rounds up) and 102 (101.5); three
// of 255, 0, 0, of 2, 0, 0 and of 1, 0, 0 come out 85, 1 and 0.
TEST(PictureScaling, AveragesRoundToTheNearestValue) {
    const std::vector<unsigned char> halves = {0, 100, 0, 1, 103, 1};  // two pixels of R, G, B
    unsigned char out[3] = {};
    ASSERT_TRUE(scale_picture(halves.data(), 2, 1, 3, 1, out, 1, 1));
    EXPECT_EQ(1, out[0]);
    EXPECT_EQ(102, out[1]);
    EXPECT_EQ(1, out[2]);
    const std::vector<unsigned char> thirds = {255, 2, 1, 0, 0, 0, 0, 0, 0};
    ASSERT_TRUE(scale_picture(thirds.data(), 3, 1, 3, 1, out, 1, 1));
    EXPECT_EQ(85, out[0]);
    EXPECT_EQ(1, out[1]);
    EXPECT_EQ(0, out[2]);
}
