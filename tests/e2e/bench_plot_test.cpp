// scripts/plot-bench.py draws the figures of a real, short forest-bench run.
#include "forest_process.h"

#include <gtest/gtest.h>

#include <png.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using namespace test_support;

namespace {

struct rgb_picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;  // top row first
};

// Decodes a PNG file to 8-bit RGB; false when it is not a readable PNG.
bool read_png(const std::string& path, rgb_picture* p) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGB;
    p->width = int(image.width);
    p->height = int(image.height);
    p->rgb.resize(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, p->rgb.data(), 0, nullptr)) return true;
    png_image_free(&image);
    return false;
}

// Pixels within a few values of a colour (0xRRGGBB) in every channel: the
// lines are smoothed at their edges.
size_t pixels_near(const rgb_picture& p, uint32_t colour) {
    size_t n = 0;
    for (size_t i = 0; i + 2 < p.rgb.size(); i += 3) {
        bool near = true;
        for (int c = 0; c < 3; ++c) near = near && std::abs(int(p.rgb[i + c]) - int((colour >> (16 - 8 * c)) & 255)) <= 12;
        n += near;
    }
    return n;
}

// The colours of the figures: the impostors mode (the program), its turn's
// shading, and the picture difference.
constexpr uint32_t k_impostors = 0x1f77b4, k_first_turn = 0xffe9a8, k_difference = 0x9467bd;
// A line across a figure covers far more pixels than its sample in the legend.
constexpr size_t k_line_pixels = 300;

}  // namespace

// Three frames of each mode, two forest sizes and two switch distances: each
// figure is a readable 1200 x 750 picture with the program's line drawn
// across it (the frame-time figure also with the first turn shaded), next to
// the JSON.
TEST(BenchPlot, AShortFlightsFiguresAreReadablePicturesBesideItsJson) {
    require_display();
    const std::string dir = make_directory("plot");
    const std::string json = dir + "/short.json";
    int pid = spawn_process({std::string(FOREST_BINARY_DIR) + "/forest-bench", "--frames", "3", "--quiet", "--trees",
                             "200,400", "--distances", "30,60", "--json", json, "--log", dir + "/bench.log"},
                            dir, {}, dir + "/bench-out.txt", dir + "/bench-err.txt");
    int status = -1;
    ASSERT_TRUE(wait_for_exit(pid, 240, &status)) << read_file(dir + "/bench-err.txt");
    ASSERT_EQ(0, status) << read_file(dir + "/bench-err.txt");

    pid = spawn_process({std::string(FOREST_SOURCE_DIR) + "/scripts/plot-bench.py", json}, dir, {},
                        dir + "/plot-out.txt", dir + "/plot-err.txt");
    ASSERT_TRUE(wait_for_exit(pid, 120, &status)) << read_file(dir + "/plot-err.txt");
    ASSERT_EQ(0, status) << read_file(dir + "/plot-err.txt") << read_file(dir + "/plot-out.txt");

    const struct {
        const char* figure;
        std::vector<uint32_t> colours;
    } figures[] = {
        {"frame-time", {k_impostors, k_first_turn}},
        {"switch-distance", {k_impostors, k_difference}},
        {"forest-size", {k_impostors}},
    };
    for (const auto& f : figures) {
        const std::string path = dir + "/short-" + f.figure + ".png";
        EXPECT_NE(std::string::npos, read_file(dir + "/plot-out.txt").find("wrote " + path)) << f.figure;
        rgb_picture picture;
        ASSERT_TRUE(read_png(path, &picture)) << path;
        EXPECT_EQ(1200, picture.width) << f.figure;
        EXPECT_EQ(750, picture.height) << f.figure;
        for (uint32_t colour : f.colours)
            EXPECT_GT(pixels_near(picture, colour), k_line_pixels) << f.figure << " colour " << std::hex << colour;
    }
}
