// JPEG loader on pictures encoded by the tests with libjpeg's compressor.
#include "image/image_loader.h"
#include "image/image_fixtures.h"

#include <cstdlib>

using namespace fixtures;
using test_support::clear_log;
using test_support::read_log;

namespace {

// Top-first RGB samples: the top half warm, the bottom half cool, with a
// horizontal ramp, so rows and channels cannot be mixed up unnoticed.
bytes two_halves(int width, int height) {
    bytes s;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The ramp runs from 40 at x = 0 up to 40 + 2 * (width - 1), which is 166 for the
            // 64-wide pictures, so every green value fits in a byte without wrapping.
            const int ramp = 40 + 2 * x;
            // With an odd height the split is uneven: for height 9, height / 2 is 4, so rows 0 to
            // 3 are warm and rows 4 to 8, the middle row included, are cool.
            if (y < height / 2)
                s.insert(s.end(), {220, uint8_t(ramp), 30});
            else
                s.insert(s.end(), {30, uint8_t(ramp), 220});
        }
    return s;
}

// The direct decode turned bottom-first: what load_jpg must give.
bytes reference_bottom_first(const bytes& jpeg, J_COLOR_SPACE space, int* width, int* height) {
    const bytes top_first = decode_jpeg_direct(jpeg, space, width, height);
    // The stride comes from the sample count rather than from width times components, so it holds
    // for any output colour space: 16 x 9 RGB gives 432 bytes / 9 rows = 48.
    const size_t stride = top_first.size() / static_cast<size_t>(*height);
    bytes out;
    // Walking from the last decoded row to the first turns the top-first reference into the
    // bottom-first order of the texture.
    for (int y = *height - 1; y >= 0; --y)
        out.insert(out.end(), top_first.begin() + y * stride, top_first.begin() + (y + 1) * stride);
    return out;
}

TEST(Jpg, ColourPictureComesOutBottomRowFirst) {
    const bytes source = two_halves(64, 32);
    // Because the space is JCS_RGB, encode_jpeg keeps full chroma resolution, so the sharp
    // warm/cool edge stays within the tolerance checked below.
    const bytes jpeg = encode_jpeg(64, 32, JCS_RGB, 3, source);
    texture t;
    ASSERT_TRUE(load("c.jpg", jpeg, &t)) << read_log();
    EXPECT_NE(read_log().find("<-> loading c.jpg in load_jpg()"), std::string::npos);
    EXPECT_NE(read_log().find("<-> c.jpg loaded successfully"), std::string::npos);
    EXPECT_EQ(t.m_width, 64);
    EXPECT_EQ(t.m_height, 32);
    EXPECT_EQ(t.m_bpp, 24);
    EXPECT_EQ(t.m_format, 0);
    // Within JPEG tolerance of the source, with the source's last row first.
    int worst = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            for (int c = 0; c < 3; ++c) {
                // Texture row y counts from the bottom, so it holds source row 31 - y; for y = 0
                // that is the last, cool source row.
                const int expected = source[((31 - y) * 64 + x) * 3 + c];
                worst = std::max(worst, std::abs(pixel(t, x, y)[c] - expected));
            }
    // The worst absolute channel difference over all 64 x 32 x 3 = 6144 samples.
    EXPECT_LE(worst, 12);
    EXPECT_GT(pixel(t, 0, 0)[2], 200);   // bottom row: cool
    EXPECT_GT(pixel(t, 0, 31)[0], 200);  // top row: warm
}

TEST(Jpg, OddHeightKeepsTheMiddleRowInPlace) {
    // Nine rows leave row 4 as the middle row, which a bottom-first flip must leave in place.
    const bytes jpeg = encode_jpeg(16, 9, JCS_RGB, 3, two_halves(16, 9));
    int width = 0, height = 0;
    const bytes expected = reference_bottom_first(jpeg, JCS_RGB, &width, &height);
    texture t;
    ASSERT_TRUE(load("odd.jpg", jpeg, &t));
    EXPECT_EQ(t.m_height, 9);
    // Compared exactly rather than within a tolerance, because the reference is the libjpeg decode
    // of the same bytes.
    EXPECT_EQ(tight_pixels(t), expected);
}

TEST(Jpg, GreyscaleLoadsAsRgb) {
    bytes grey;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) grey.push_back(static_cast<uint8_t>(y < 4 ? 200 : 40));
    const bytes jpeg = encode_jpeg(16, 8, JCS_GRAYSCALE, 1, grey);
    int width = 0, height = 0;
    // The greyscale reference holds one sample per pixel, which is 16 x 8 = 128 bytes.
    const bytes samples = reference_bottom_first(jpeg, JCS_GRAYSCALE, &width, &height);
    texture t;
    ASSERT_TRUE(load("g.jpg", jpeg, &t)) << read_log();
    EXPECT_EQ(t.m_bpp, 24);
    EXPECT_EQ(t.m_format, 0);
    bytes expected;
    // Each grey sample is repeated into R, G and B to match the 24-bit texture.
    for (uint8_t v : samples) expected.insert(expected.end(), {v, v, v});
    EXPECT_EQ(tight_pixels(t), expected);
    EXPECT_LT(pixel(t, 0, 0)[0], 60);  // the dark half was stored last
}

TEST(Jpg, CmykIsRefused) {
    const bytes jpeg = encode_jpeg(8, 8, JCS_CMYK, 4, bytes(8 * 8 * 4, 50));
    texture t;
    EXPECT_TRUE(refused_cleanly(load("k.jpg", jpeg, &t), t));
    EXPECT_EQ(last_error(), "k.jpg is a CMYK JPEG, which is not supported");
}

TEST(Jpg, CorruptFilesFailWithoutEndingTheProcess) {
    const bytes good = encode_jpeg(64, 32, JCS_RGB, 3, two_halves(64, 32));
    // The start-of-image marker followed by 200 bytes of i * 37 taken modulo 256.
    bytes garbage_after_soi = {0xFF, 0xD8};
    for (int i = 0; i < 200; ++i) garbage_after_soi.push_back(static_cast<uint8_t>(i * 37));
    struct corrupt_case {
        const char* what;
        bytes file;
        const char* error;
    };
    // Cases with a null error are checked only for the common prefix at the assert below.
    const corrupt_case cases[] = {
        {"not a JPEG file", rgb({0x89, 'P', 'N', 'G', 1, 2, 3, 4}),
         "x.jpg is not a readable JPEG file: Not a JPEG file: starts with 0x89 0x50"},
        {"garbage after the start marker", garbage_after_soi, nullptr},
        {"empty file", bytes(), "x.jpg is not a readable JPEG file: Empty input file"},
        {"cut inside the headers", bytes(good.begin(), good.begin() + 100), nullptr},
        {"cut inside the picture data", bytes(good.begin(), good.begin() + good.size() / 2),
         "x.jpg is not a readable JPEG file: Premature end of JPEG file"},
    };
    for (const corrupt_case& c : cases) {
        SCOPED_TRACE(c.what);
        texture t;
        // The texture holds pixels before each load, so refused_cleanly's null check shows that a
        // failed load leaves no pixel data behind.
        ASSERT_NE(t.allocate(2, 2, 24), nullptr);
        testing::internal::CaptureStderr();
        EXPECT_TRUE(refused_cleanly(load("x.jpg", c.file, &t), t));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        // rfind with position 0 is equal to 0 only when the error starts with the prefix.
        EXPECT_EQ(last_error().rfind("x.jpg is not a readable JPEG file: ", 0), 0u) << last_error();
        if (c.error) {
            EXPECT_EQ(last_error(), c.error);
        }
        // The same texture still takes a good picture afterwards.
        ASSERT_TRUE(load("good.jpg", good, &t));
        EXPECT_EQ(t.m_width, 64);
    }
}

TEST(Jpg, WarningsGoToOneLogLineNotToStandardError) {
    // Junk bytes between two header markers make libjpeg warn and go on.
    bytes jpeg = encode_jpeg(16, 16, JCS_RGB, 3, two_halves(16, 16));
    // The search starts after the two-byte start marker and stops at the first FF DB marker.
    size_t dqt = 2;
    while (!(jpeg[dqt] == 0xFF && jpeg[dqt + 1] == 0xDB)) ++dqt;
    jpeg.insert(jpeg.begin() + static_cast<long>(dqt), {1, 2, 3, 4, 5});
    testing::internal::CaptureStderr();
    texture t;
    const bool loaded = load("w.jpg", jpeg, &t);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(test_support::count_log_errors(), 0);
    // The warning is expected as a "<->" line, not as an error line, and nothing may reach
    // standard error.
    EXPECT_NE(read_log().find("<-> w.jpg: Corrupt JPEG data: 5 extraneous bytes before marker 0xdb (decoding goes on)"),
              std::string::npos)
        << read_log();
}

TEST(Jpg, TooLargeIsRefusedBeforeDecoding) {
    // Patch the frame header of a small picture to 20000 x 8.
    bytes jpeg = encode_jpeg(8, 8, JCS_RGB, 3, bytes(8 * 8 * 3, 90));
    size_t sof = 2;
    while (!(jpeg[sof] == 0xFF && jpeg[sof + 1] == 0xC0)) ++sof;
    // The width sits at offsets 7 and 8 from the marker: 20000 >> 8 is 78 and 20000 & 0xFF is 32,
    // and 78 * 256 + 32 = 20000.
    jpeg[sof + 7] = 20000 >> 8;  // width, big-endian
    jpeg[sof + 8] = 20000 & 0xFF;
    texture t;
    EXPECT_TRUE(refused_cleanly(load("big.jpg", jpeg, &t), t));
    EXPECT_EQ(last_error(), "big.jpg is too large (20000 x 8 pixels, at most 16384 x 16384)");
}

TEST(Jpg, MissingFile) {
    texture t;
    // load_jpg is called directly on a file that was never written, so the log is cleared by hand
    // because load() is not used here.
    clear_log();
    EXPECT_TRUE(refused_cleanly(load_jpg("none.jpg", &t), t));
    EXPECT_EQ(last_error(), "none.jpg does not exist.");
}

TEST(Jpg, MemoryDecoderMatchesTheFileLoader) {
    const bytes jpeg = encode_jpeg(24, 10, JCS_RGB, 3, two_halves(24, 10));
    texture from_file, from_memory;
    ASSERT_TRUE(load("m.jpg", jpeg, &from_file));
    // Clearing the log here makes the error count cover only the in-memory decode.
    clear_log();
    ASSERT_TRUE(decode_image(jpeg.data(), jpeg.size(), "m.jpg", &from_memory));
    EXPECT_EQ(test_support::count_log_errors(), 0);
    EXPECT_EQ(tight_pixels(from_memory), tight_pixels(from_file));
}

}  // namespace
