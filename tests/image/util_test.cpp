// The small pieces the loaders share: the pixel helpers (the SIMD channel
// swaps checked against the plain per-pixel rule) and the size checks.
#include "image/image_fixtures.h"
#include "image/image_util.h"

using fixtures::bytes;

namespace {

// Every pixel count up to a few SIMD blocks, in place and into another
// buffer, with guard bytes around the output.
TEST(ChannelSwap, MatchesThePlainRule) {
    for (size_t pixel_bytes : {3u, 4u}) {
        for (size_t n = 0; n <= 70; ++n) {
            SCOPED_TRACE(testing::Message() << pixel_bytes << " bytes, " << n << " pixels");
            bytes src(n * pixel_bytes);
            for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(i * 29 + 3);
            bytes expected = src;
            for (size_t i = 0; i < n; ++i) std::swap(expected[i * pixel_bytes], expected[i * pixel_bytes + 2]);

            bytes out(src.size() + 32, 0xAB);
            if (pixel_bytes == 3)
                bgr_to_rgb(src.data(), out.data() + 16, n);
            else
                bgra_to_rgba(src.data(), out.data() + 16, n);
            EXPECT_EQ(bytes(out.begin() + 16, out.end() - 16), expected);
            EXPECT_EQ(bytes(out.begin(), out.begin() + 16), bytes(16, 0xAB));
            EXPECT_EQ(bytes(out.end() - 16, out.end()), bytes(16, 0xAB));

            bytes in_place = src;
            if (pixel_bytes == 3)
                bgr_to_rgb(in_place.data(), in_place.data(), n);
            else
                bgra_to_rgba(in_place.data(), in_place.data(), n);
            EXPECT_EQ(in_place, expected);

            if (pixel_bytes == 3) {
                bytes plain(src.size());
                bgr_to_rgb_plain(src.data(), plain.data(), n);
                EXPECT_EQ(plain, expected);
            }
        }
    }
}

TEST(RowHelpers, ReverseAndMirror) {
    // 3 rows of 2 pixels of 2 bytes, with 1 padding byte per row.
    bytes rows = {1, 1, 2, 2, 0, 3, 3, 4, 4, 0, 5, 5, 6, 6, 0};
    unsigned char tmp[5];
    reverse_rows(rows.data(), 5, 3, tmp);
    EXPECT_EQ(rows, bytes({5, 5, 6, 6, 0, 3, 3, 4, 4, 0, 1, 1, 2, 2, 0}));
    mirror_rows(rows.data(), 5, 2, 3, 2);
    EXPECT_EQ(rows, bytes({6, 6, 5, 5, 0, 4, 4, 3, 3, 0, 2, 2, 1, 1, 0}));
}

TEST(ImageSize, AcceptsOneTo16384) {
    test_support::clear_log();
    EXPECT_TRUE(check_image_size("a", 1, 1));
    EXPECT_TRUE(check_image_size("a", 16384, 16384));
    EXPECT_EQ(test_support::count_log_errors(), 0);
    EXPECT_FALSE(check_image_size("a", 0, 5));
    EXPECT_FALSE(check_image_size("a", 5, -1));
    EXPECT_FALSE(check_image_size("a", 16385, 5));
    EXPECT_FALSE(check_image_size("a", 5, 1LL << 40));
    EXPECT_EQ(test_support::count_log_errors(), 4);
}

}  // namespace
