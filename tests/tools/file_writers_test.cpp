// The file writers' coders, read back by the program's own loaders: a
// picture coded in runs loads to the pixels it was made from, and the JPEG
// options reach the file; the PNG pictures, read back by libpng.
#include "image/image_fixtures.h"
#include "image/image_loader.h"
#include "png_writer.h"

#include <gtest/gtest.h>
#include <png.h>

#include <string>
#include <vector>

using namespace fixtures;

namespace {

// Pixels of three bytes from a list of grey levels.
bytes greys(const std::vector<int>& levels) {
    bytes b;
    for (int v : levels) b.insert(b.end(), {uint8_t(v), uint8_t(v), uint8_t(v)});
    return b;
}

std::vector<int> levels(int count, int (*level)(int i)) {
    std::vector<int> v;
    for (int i = 0; i < count; ++i) v.push_back(level(i));
    return v;
}

}  // namespace

TEST(FileWriters, RunLengthTgaLoadsAsTheRawPicture) {
    struct tga_case {
        const char* what;
        std::vector<int> levels;  // one row
        size_t coded;             // bytes of run-length data
    };
    const tga_case cases[] = {
        {"200 equal pixels: runs of 128 and 72", levels(200, [](int) { return 9; }), 2 * 4},
        {"200 different pixels: raw packets of 128 and 72", levels(200, [](int i) { return i; }),
         (1 + 128 * 3) + (1 + 72 * 3)},
        {"runs of four", levels(200, [](int i) { return i / 4; }), 50 * 4},
        {"raw packets stop before a run", {1, 2, 3, 3, 3, 4, 5, 5, 6, 7}, (1 + 6) + 4 + (1 + 3) + 4 + (1 + 6)},
    };
    for (const tga_case& c : cases) {
        SCOPED_TRACE(c.what);
        const int width = static_cast<int>(c.levels.size());
        const bytes pixels = greys(c.levels), runs = file_writers::tga_runs(pixels, 3);
        EXPECT_EQ(c.coded, runs.size());
        texture raw, coded;
        ASSERT_TRUE(load("raw.tga", tga_true_colour(2, width, 1, 24, pixels), &raw)) << test_support::read_log();
        ASSERT_TRUE(load("runs.tga", tga_true_colour(10, width, 1, 24, runs), &coded)) << test_support::read_log();
        EXPECT_EQ(tight_pixels(raw), tight_pixels(coded));
    }
}

TEST(FileWriters, RunLengthPcxLoadsToItsIndices) {
    // Three rows of 100: one index (runs of 63 and 37), 100 different indices
    // below 192 (each a byte of its own), and alternating indices of 192 or
    // more (each a count byte and the index).
    const int width = 100;
    bytes rows[3];
    for (int x = 0; x < width; ++x) {
        rows[0].push_back(5);
        rows[1].push_back(static_cast<uint8_t>(x));
        rows[2].push_back(static_cast<uint8_t>(200 + x % 2));
    }
    bytes indices, bottom_first;
    for (const bytes& row : rows) indices.insert(indices.end(), row.begin(), row.end());
    for (int y = 2; y >= 0; --y) bottom_first.insert(bottom_first.end(), rows[y].begin(), rows[y].end());

    const bytes runs = file_writers::pcx_runs(indices, width);
    EXPECT_EQ(size_t{2 * 2 + 100 + 2 * 100}, runs.size());
    pcx_fields s;
    s.xmax = width - 1;
    s.ymax = 2;
    texture t;
    ASSERT_TRUE(load("runs.pcx", pcx(s, runs, index_palette()), &t)) << test_support::read_log();
    bytes loaded;
    for (int y = 0; y < t.m_height; ++y)
        for (int x = 0; x < t.m_width; ++x) loaded.push_back(pixel(t, x, y)[0]);
    EXPECT_EQ(bottom_first, loaded);
}

TEST(FileWriters, JpegOptionsReachTheFrameHeader) {
    struct jpeg_case {
        const char* what;
        bool progressive, arithmetic, subsample_chroma;
        uint8_t frame_marker;  // start of frame: 0xC0 baseline, 0xC2 progressive, 0xC9 / 0xCA arithmetic
        uint8_t luma_sampling;
    };
    const jpeg_case cases[] = {
        {"baseline, chroma subsampled", false, false, true, 0xC0, 0x22},
        {"progressive", true, false, true, 0xC2, 0x22},
        {"arithmetic", false, true, true, 0xC9, 0x22},
        {"arithmetic progressive", true, true, true, 0xCA, 0x22},
        {"full chroma resolution", false, false, false, 0xC0, 0x11},
    };
    for (const jpeg_case& c : cases) {
        SCOPED_TRACE(c.what);
        file_writers::jpeg_options options;
        options.progressive = c.progressive;
        options.arithmetic = c.arithmetic;
        options.subsample_chroma = c.subsample_chroma;
        const bytes file = file_writers::jpeg(24, 16, JCS_RGB, 3, bytes(24 * 16 * 3, 128), options);
        // The segments from the start of image up to the frame header.
        size_t at = 2;
        while (at + 4 < file.size() && !(file[at + 1] >= 0xC0 && file[at + 1] <= 0xCF && file[at + 1] != 0xC4 &&
                                         file[at + 1] != 0xC8 && file[at + 1] != 0xCC))
            at += 2 + ((file[at + 2] << 8) | file[at + 3]);
        ASSERT_LT(at + 12, file.size());
        EXPECT_EQ(c.frame_marker, file[at + 1]);
        EXPECT_EQ(c.luma_sampling, file[at + 11]);  // the first component's sampling factors
        texture t;
        ASSERT_TRUE(load("options.jpg", file, &t)) << test_support::read_log();
        EXPECT_EQ(24, t.m_width);
        EXPECT_EQ(16, t.m_height);
    }
}

// A PNG reads back, through libpng, to the rows it was written from, with
// or without alpha; a size that does not match the pixels writes nothing.
TEST(FileWriters, PngReadsBackToItsPixels) {
    for (int channels : {3, 4}) {
        SCOPED_TRACE(testing::Message() << channels << " channels");
        const int width = 5, height = 3;
        bytes pixels(static_cast<size_t>(width) * height * channels);
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 37 + 11);
        const bytes file = file_writers::png(width, height, channels, pixels);
        ASSERT_FALSE(file.empty());

        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        ASSERT_TRUE(png_image_begin_read_from_memory(&image, file.data(), file.size())) << image.message;
        EXPECT_EQ(png_uint_32(width), image.width);
        EXPECT_EQ(png_uint_32(height), image.height);
        image.format = channels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
        bytes read(PNG_IMAGE_SIZE(image));
        ASSERT_TRUE(png_image_finish_read(&image, nullptr, read.data(), 0, nullptr)) << image.message;
        EXPECT_EQ(pixels, read);
    }
    EXPECT_TRUE(file_writers::png(5, 3, 3, bytes(44)).empty());
    EXPECT_TRUE(file_writers::png(5, 3, 2, bytes(30)).empty());
}
