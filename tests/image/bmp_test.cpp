// BMP loaders on small files written by the tests.
#include "image/image_loader.h"
#include "image/image_fixtures.h"

using namespace fixtures;
using test_support::clear_log;
using test_support::read_log;

namespace {

TEST(Bmp, TwentyFourBitRowsKeepTheirLength) {
    // 4 x 2: rows of 12 bytes, no fill.
    bmp_fields s;
    s.width = 4;
    s.height = 2;
    for (int i = 0; i < 24; ++i) s.pixels.push_back(static_cast<uint8_t>(i));
    texture t;
    ASSERT_TRUE(load("a.bmp", bmp(s), &t)) << read_log();
    EXPECT_NE(read_log().find("<-> loading a.bmp in load24bitBMP()"), std::string::npos);
    EXPECT_NE(read_log().find("<-> loaded a.bmp correctly."), std::string::npos);
    EXPECT_EQ(t.m_width, 4);
    EXPECT_EQ(t.m_height, 2);
    EXPECT_EQ(t.m_bpp, 24);
    EXPECT_EQ(t.m_format, 0);
    EXPECT_EQ(t.m_row_alignment, 4);
    // The file stores each pixel as B, G, R and the loader hands back R, G, B, so bytes i, i + 1,
    // i + 2 come back as i + 2, i + 1, i; the first pixel 0, 1, 2 reads 2, 1, 0. Twelve-byte rows
    // are already a multiple of four, so the alignment stays 4.
    bytes expected;
    for (int i = 0; i < 24; i += 3) expected.insert(expected.end(), {uint8_t(i + 2), uint8_t(i + 1), uint8_t(i)});
    EXPECT_EQ(bytes(t.m_data, t.m_data + 24), expected);

    // 1 x 1: a row of 4 bytes (3 + 1 fill), of which the first three are R, G, B.
    bmp_fields one;
    // Stored B, G, R = 10, 20, 30 plus one fill byte; read back as 30, 20, 10.
    one.pixels = rgb({10, 20, 30, 0});
    ASSERT_TRUE(load("b.bmp", bmp(one), &t));
    EXPECT_EQ(t.m_row_alignment, 4);
    EXPECT_EQ(bytes(t.m_data, t.m_data + 3), rgb({30, 20, 10}));
}

TEST(Bmp, EightBitIndicesGoThroughTheColourTable) {
    // Width 4: entry 7 is B, G, R = 1, 2, 3.
    bmp_fields s;
    s.width = 4;
    s.height = 1;
    s.bpp = 8;
    s.table.assign(256 * 4, 0);
    // Table entries are four bytes B, G, R, reserved, so entry 7 starts at 7 * 4 = 28 and comes
    // out as R, G, B = 3, 2, 1.
    s.table[28] = 1, s.table[29] = 2, s.table[30] = 3;
    s.table[4] = 50;  // entry 1: blue 50
    s.pixels = rgb({7, 1, 7, 0});
    texture t;
    ASSERT_TRUE(load("p.bmp", bmp(s), &t)) << read_log();
    EXPECT_NE(read_log().find("<-> loading p.bmp in load8bitBMP()"), std::string::npos);
    EXPECT_EQ(t.m_bpp, 24);
    EXPECT_EQ(t.m_format, 0);
    // Index 7 gives 3, 2, 1; index 1 gives 0, 0, 50; index 0, left all zero in the table, gives
    // black.
    EXPECT_EQ(bytes(t.m_data, t.m_data + 12), rgb({3, 2, 1, 0, 0, 50, 3, 2, 1, 0, 0, 0}));
}

TEST(Bmp, EightBitPicturesHaveTightRows) {
    // Width 3: the file's rows take 4 bytes, the picture's rows 3 pixels.
    bmp_fields s;
    s.width = 3;
    s.height = 2;
    s.bpp = 8;
    // A grey table maps index i to i, i, i, so each pixel's first byte shows which index it came
    // from.
    for (int i = 0; i < 256; ++i) s.table.insert(s.table.end(), {uint8_t(i), uint8_t(i), uint8_t(i), 0});
    // The 99s are the file's row fill; the six indices are all that may reach the picture.
    s.pixels = rgb({1, 2, 3, 99, 4, 5, 6, 99});
    texture t;
    ASSERT_TRUE(load("p.bmp", bmp(s), &t));
    EXPECT_EQ(t.m_row_alignment, 1);
    bytes grey;
    // With tight rows the second row's first pixel sits right after the third, at byte 9, so a
    // stride of 3 reads 1 to 6 only if the fill was dropped.
    for (int i = 0; i < 6; ++i) grey.push_back(t.m_data[3 * i]);
    EXPECT_EQ(grey, rgb({1, 2, 3, 4, 5, 6}));
}

TEST(Bmp, NegativeHeightMeansTopRowFirst) {
    bmp_fields s24;
    s24.width = 1;
    s24.height = -2;
    s24.pixels = rgb({1, 1, 1, 0, 2, 2, 2, 0});
    texture t;
    ASSERT_TRUE(load("top.bmp", bmp(s24), &t)) << read_log();
    EXPECT_EQ(t.m_height, 2);
    // Row 0 of the texture is the bottom row; in a top-down file that row comes last, so it holds
    // the 2s.
    EXPECT_EQ(pixel(t, 0, 0)[0], 2);  // the bottom row was stored last
    EXPECT_EQ(pixel(t, 0, 1)[0], 1);

    bmp_fields s8;
    s8.width = 2;
    s8.height = -2;
    s8.bpp = 8;
    for (int i = 0; i < 256; ++i) s8.table.insert(s8.table.end(), {uint8_t(i), uint8_t(i), uint8_t(i), 0});
    // Width 2 at 8 bits: two indices, then two fill bytes to reach four.
    s8.pixels = rgb({1, 2, 0, 0, 3, 4, 0, 0});
    ASSERT_TRUE(load("top8.bmp", bmp(s8), &t)) << read_log();
    EXPECT_EQ(t.m_height, 2);
    EXPECT_EQ(pixel(t, 0, 0)[0], 3);
    EXPECT_EQ(pixel(t, 1, 0)[0], 4);
    EXPECT_EQ(pixel(t, 0, 1)[0], 1);
}

TEST(Bmp, TheColourTableFollowsTheInfoHeaderWhateverItsSize) {
    for (uint32_t header_size : {40u, 52u, 56u, 108u, 124u}) {
        SCOPED_TRACE(header_size);
        bmp_fields s;
        s.header_size = header_size;
        s.width = 1;
        s.height = 1;
        s.bpp = 8;
        s.colours_used = 2;
        s.table = rgb({0, 0, 0, 0, 9, 8, 7, 0});
        // The gap puts bytes between the table and the pixels, so only the file header's offset
        // leads to the right place; the table itself sits straight after the info header, whose
        // size varies.
        s.gap = 6;  // the pixels are found through the file header's offset
        s.pixels = rgb({1, 0, 0, 0});
        texture t;
        ASSERT_TRUE(load("v.bmp", bmp(s), &t)) << read_log();
        // Entry 1 holds B, G, R = 9, 8, 7 and comes out as 7, 8, 9.
        EXPECT_EQ(bytes(t.m_data, t.m_data + 3), rgb({7, 8, 9}));
    }
}

TEST(Bmp, IndicesBeyondAShortTableAreBlack) {
    bmp_fields s;
    s.width = 4;
    s.height = 1;
    s.bpp = 8;
    s.colours_used = 2;
    s.table = rgb({10, 10, 10, 0, 20, 20, 20, 0});
    s.pixels = rgb({0, 1, 2, 255});
    texture t;
    ASSERT_TRUE(load("short.bmp", bmp(s), &t));
    // Indices 2 and 255 lie past the two entries given and come out as 0, 0, 0.
    EXPECT_EQ(tight_pixels(t), rgb({10, 10, 10, 20, 20, 20, 0, 0, 0, 0, 0, 0}));

    // More than 256 entries: only the first 256 can be used.
    bmp_fields big = s;
    big.colours_used = 300;
    big.table.assign(300 * 4, 0);
    // Entry 255, the last one usable, starts at byte 1020; its blue 77 must show, while entries
    // 256 to 299 are never read.
    big.table[4 * 255] = 77;
    big.pixels = rgb({255, 0, 0, 0});
    ASSERT_TRUE(load("big.bmp", bmp(big), &t)) << read_log();
    EXPECT_EQ(bytes(t.m_data, t.m_data + 3), rgb({0, 0, 77}));
}

TEST(Bmp, RefusedFiles) {
    struct refusal {
        const char* what;
        bmp_fields fields;
        const char* error;  // with the file name "x.bmp"
    };
    auto make = [](int width, int height, int bpp) {
        bmp_fields s;
        s.width = width;
        s.height = height;
        s.bpp = bpp;
        // Rows round up to four bytes; a width of 0 or less counts as 1. For 4 pixels at 24 bits:
        // 12 + 3 = 15, masked to 12, so four rows make 48 bytes.
        const size_t row = (static_cast<size_t>(width > 0 ? width : 1) * bpp / 8 + 3) & ~3u;
        s.pixels.assign(row * static_cast<size_t>(height < 0 ? -height : height), 0);
        if (bpp == 8) s.table.assign(1024, 0);
        return s;
    };
    bmp_fields rle = make(4, 4, 8);
    rle.compression = 1;
    bmp_fields bitfields = make(4, 4, 24);
    bitfields.compression = 3;
    bmp_fields os2 = make(4, 4, 24);
    os2.header_size = 12;
    bmp_fields odd_header = make(4, 4, 24);
    odd_header.header_size = 16;
    bmp_fields short_pixels = make(4, 4, 24);
    // One byte short of the 48 the pixel rows need.
    short_pixels.pixels.resize(47);
    bmp_fields huge_table = make(4, 4, 8);
    huge_table.colours_used = 305402420;
    bmp_fields short_table = make(4, 4, 8);
    short_table.colours_used = 256;
    short_table.table.clear();
    // 256 entries need 1024 bytes, far more than the 116 bytes that follow the headers.
    short_table.pixels.resize(16 + 100);  // not enough for 256 entries after the pixels
    const refusal cases[] = {
        {"16 bits per pixel", make(4, 4, 16), "x.bmp has an unknown bpp"},
        {"32 bits per pixel", make(4, 4, 32), "x.bmp has an unknown bpp"},
        {"4 bits per pixel", make(4, 4, 4), "x.bmp has an unknown bpp"},
        {"run-length compressed", rle, "x.bmp is compressed (method 1), which is not supported"},
        {"bit fields", bitfields, "x.bmp is compressed (method 3), which is not supported"},
        {"OS/2 header", os2, "x.bmp has an OS/2 bitmap header, which is not supported"},
        {"16-byte info header", odd_header, "x.bmp has an info header of 16 bytes, which is not supported"},
        {"width 0", make(0, 4, 24), "x.bmp has an invalid size 0 x 4"},
        {"negative width", make(-4, 4, 24), "x.bmp has an invalid size -4 x 4"},
        {"height 0", make(4, 0, 8), "x.bmp has an invalid size 4 x 0"},
        {"too wide", make(16385, 1, 24), "x.bmp is too large (16385 x 1 pixels, at most 16384 x 16384)"},
        {"too tall, top-down", make(1, -20000, 8), "x.bmp is too large (1 x 20000 pixels, at most 16384 x 16384)"},
        {"pixels cut short", short_pixels, "x.bmp is truncated, its pixel data is incomplete"},
        {"colour table larger than the file", huge_table, "x.bmp's colour table does not fit in the file"},
        {"colour table cut short", short_table, "x.bmp's colour table does not fit in the file"},
    };
    for (const refusal& c : cases) {
        SCOPED_TRACE(c.what);
        texture t;
        // Each case starts from a texture that already holds a picture, so the refusal is checked
        // on a texture that was not empty beforehand.
        ASSERT_NE(t.allocate(2, 2, 24), nullptr);
        EXPECT_TRUE(refused_cleanly(load("x.bmp", bmp(c.fields), &t), t));
        EXPECT_EQ(last_error(), c.error);
    }
}

TEST(Bmp, SignatureAndMissingFile) {
    bmp_fields s;
    s.pixels = rgb({1, 2, 3, 0});
    bytes swapped = bmp(s);
    // Swapping the first two bytes spoils the signature and leaves the rest of the file whole.
    std::swap(swapped[0], swapped[1]);
    texture t;
    EXPECT_TRUE(refused_cleanly(load("x.bmp", swapped, &t), t));
    EXPECT_EQ(last_error(), "x.bmp is not a legal .BMP");

    // The log is cleared before each missing-file load, so last_error reports only that call.
    clear_log();
    EXPECT_TRUE(refused_cleanly(load_image("none.bmp", &t), t));
    EXPECT_EQ(last_error(), "Unable to open none.bmp");
    for (auto loader : {load24bitBMP, load8bitBMP}) {
        clear_log();
        EXPECT_TRUE(refused_cleanly(loader("none.bmp", &t), t));
        EXPECT_EQ(last_error(), "Unable to open none.bmp");
    }
}

TEST(Bmp, EachLoaderChecksTheDepth) {
    bmp_fields s;
    s.pixels = rgb({1, 2, 3, 0});
    // A 24-bit file is written to disk so that the 8-bit loader, called directly, must refuse it
    // on its depth alone.
    write("rgb.bmp", bmp(s));
    texture t;
    clear_log();
    EXPECT_TRUE(refused_cleanly(load8bitBMP("rgb.bmp", &t), t));
    EXPECT_EQ(last_error(), "rgb.bmp does not have 8 bits per pixel");
}

}  // namespace
