// PCX loader on small files written by the tests.
#include "image/image_loader.h"
#include "image/image_fixtures.h"

using namespace fixtures;
using test_support::clear_log;
using test_support::read_log;

namespace {

pcx_fields sized(int width, int height) {
    pcx_fields s;
    // The max fields are inclusive, so width 3 becomes xmax 2. All other fields keep the
    // pcx_fields defaults.
    s.xmax = width - 1;
    s.ymax = height - 1;
    return s;
}

// The indices of a picture loaded with index_palette(), bottom row first.
bytes indices_of(const texture& t) {
    bytes out;
    for (int y = 0; y < t.m_height; ++y)
        for (int x = 0; x < t.m_width; ++x) out.push_back(pixel(t, x, y)[0]);
    return out;
}

TEST(Pcx, RunLengthCode) {
    struct code_case {
        const char* what;
        int width;
        bytes data;
        bytes indices;
    };
    // A byte whose top two bits are set is a run: its low six bits are the count and the next byte
    // is the index. Any other byte is a single literal index. For example, 0xFF gives 63 copies.
    const code_case cases[] = {
        {"0xC3 0x05 stores three pixels of index 5", 3, rgb({0xC3, 0x05}), rgb({5, 5, 5})},
        {"0xC0 stores nothing", 2, rgb({0xC0, 0x09, 0x01, 0x02}), rgb({1, 2})},
        {"0x40 is one pixel of index 64", 1, rgb({0x40}), rgb({64})},
        {"0xBF is the largest literal", 1, rgb({0xBF}), rgb({0xBF})},
        {"0xC1 0xC0 stores a high index once", 1, rgb({0xC1, 0xC0}), rgb({0xC0})},
        {"a run is cut at the last pixel", 4, rgb({0x02, 0xFF, 0x07}), rgb({2, 7, 7, 7})},
    };
    for (const code_case& c : cases) {
        SCOPED_TRACE(c.what);
        texture t;
        ASSERT_TRUE(load("c.pcx", pcx(sized(c.width, 1), c.data, index_palette()), &t)) << read_log();
        EXPECT_EQ(indices_of(t), c.indices);
    }
}

TEST(Pcx, RowsAreTurnedBottomFirstAndExpandedThroughThePalette) {
    // Decoded rows (a, b) then (c, d).
    texture t;
    // The decoded top row is 1, 2 and the bottom row is 3, 4.
    ASSERT_TRUE(load("f.pcx", pcx(sized(2, 2), rgb({1, 2, 3, 4}), index_palette()), &t));
    EXPECT_NE(read_log().find("<-> loading f.pcx in load_pcx()"), std::string::npos);
    EXPECT_NE(read_log().find("<-> loaded f.pcx correctly."), std::string::npos);
    EXPECT_EQ(t.m_width, 2);
    EXPECT_EQ(t.m_height, 2);
    EXPECT_EQ(t.m_bpp, 24);
    EXPECT_EQ(t.m_format, 0);
    // The bottom row comes first, so the output starts with entry 3 = (3, 252, 3 ^ 0x55).
    EXPECT_EQ(tight_pixels(t), rgb({3, 252, 3 ^ 0x55, 4, 251, 4 ^ 0x55, 1, 254, 1 ^ 0x55, 2, 253, 2 ^ 0x55}));
}

TEST(Pcx, RowsTakeBytesPerLineIndices) {
    // Width 3 with 4 bytes per line: the fourth index of each row is padding.
    pcx_fields padded = sized(3, 2);
    padded.bytes_per_line = 4;
    texture t;
    // Index 99 is the padding byte at the end of each row, and it never reaches the picture.
    ASSERT_TRUE(load("p.pcx", pcx(padded, rgb({1, 2, 3, 99, 4, 5, 6, 99}), index_palette()), &t));
    EXPECT_EQ(indices_of(t), rgb({4, 5, 6, 1, 2, 3}));

    // A run may cover the end of one row and the start of the next.
    ASSERT_TRUE(load("r.pcx", pcx(padded, rgb({0xC5, 8, 9, 9, 9}), index_palette()), &t));
    // 0xC5 8 gives five 8s: row 0 gets 8, 8, 8 plus padding 8, and row 1 starts with the fifth 8.
    // Then 9, 9, 9 fill the rest of row 1 and its padding, so bottom-first this reads 8, 9, 9, 8,
    // 8, 8.
    EXPECT_EQ(indices_of(t), rgb({8, 9, 9, 8, 8, 8}));

    // Odd bytes per line equal to the width, as some writers store them.
    pcx_fields odd = sized(3, 2);
    odd.bytes_per_line = 3;
    ASSERT_TRUE(load("o.pcx", pcx(odd, rgb({1, 2, 3, 4, 5, 6}), index_palette()), &t));
    EXPECT_EQ(indices_of(t), rgb({4, 5, 6, 1, 2, 3}));
}

TEST(Pcx, TheOriginIsSubtracted) {
    pcx_fields s;
    // Size is max - min + 1: 11 - 10 + 1 = 2 wide and 5 - 5 + 1 = 1 high.
    s.xmin = 10, s.xmax = 11, s.ymin = 5, s.ymax = 5;
    texture t;
    ASSERT_TRUE(load("m.pcx", pcx(s, rgb({1, 2}), index_palette()), &t));
    EXPECT_EQ(t.m_width, 2);
    EXPECT_EQ(t.m_height, 1);
}

TEST(Pcx, BytesPastTheEndOfTheFileReadAs255) {
    // No index data at all: the stream runs into the marker and the palette
    // (literal bytes only) and then past the end of the file.
    bytes palette;
    // Values run from 20 to 169, all below 0xC0, so every palette byte reads as a literal.
    for (int k = 0; k < 768; ++k) palette.push_back(static_cast<uint8_t>(20 + k % 150));
    texture t;
    // The 1000 indices are the marker byte 12, then the 768 palette bytes, then 1000 - 769 = 231
    // bytes read as 255.
    ASSERT_TRUE(load("e.pcx", pcx(sized(1000, 1), {}, palette), &t)) << read_log();
    bytes expected_indices = {12};
    expected_indices.insert(expected_indices.end(), palette.begin(), palette.end());
    expected_indices.resize(1000, 255);
    for (int x = 0; x < 1000; ++x) {
        const int v = expected_indices[x];
        ASSERT_EQ(bytes(pixel(t, x, 0), pixel(t, x, 0) + 3),
                  bytes(palette.begin() + 3 * v, palette.begin() + 3 * v + 3))
            << "pixel " << x;
    }
}

TEST(Pcx, RefusedFiles) {
    struct refusal {
        const char* what;
        bytes file;
        const char* error;  // with the file name "x.pcx"
    };
    const bytes data = rgb({1, 2, 3, 4});
    // Builds the 2x2 file with one header field changed by the given lambda.
    auto with = [&](auto change) {
        pcx_fields s = sized(2, 2);
        change(s);
        return pcx(s, data, index_palette());
    };
    bytes not_pcx = pcx(sized(2, 2), data, index_palette());
    // The first byte is the manufacturer field.
    not_pcx[0] = 11;
    const refusal cases[] = {
        {"version 3", with([](pcx_fields& s) { s.version = 3; }), "x.pcx is not a legal .PCX file"},
        {"manufacturer 11", not_pcx, "x.pcx is not a legal .PCX file"},
        {"header cut short", bytes(not_pcx.begin(), not_pcx.begin() + 60), "x.pcx is not a legal .PCX file"},
        {"palette marker 11", with([](pcx_fields& s) { s.marker = 11; }),
         "x.pcx is not a legal .PCX file - the palette m_data has an illegal header, 11"},
        {"no palette", with([](pcx_fields& s) { s.palette = false; }), "x.pcx is too short to hold a 256-colour palette"},
        {"24 bits in 3 planes", with([](pcx_fields& s) { s.planes = 3; }),
         "x.pcx has 8-bit pixels in 3 plane(s); only 256-colour files (8-bit pixels in 1 plane) are supported"},
        {"1 bit in 4 planes", with([](pcx_fields& s) { s.bits = 1, s.planes = 4; }),
         "x.pcx has 1-bit pixels in 4 plane(s); only 256-colour files (8-bit pixels in 1 plane) are supported"},
        {"not run-length encoded", with([](pcx_fields& s) { s.encoding = 0; }),
         "x.pcx is not run-length encoded (encoding 0), which is not supported"},
        {"xmax below xmin", with([](pcx_fields& s) { s.xmin = 5, s.xmax = 3; }), "x.pcx has an invalid size -1 x 2"},
        {"too wide", with([](pcx_fields& s) { s.xmax = 20000, s.bytes_per_line = 20002; }),
         "x.pcx is too large (20001 x 2 pixels, at most 16384 x 16384)"},
        {"fewer bytes per line than the width", with([](pcx_fields& s) { s.bytes_per_line = 1; }),
         "x.pcx has 1 bytes per line, fewer than its width of 2 pixels"},
        {"far more pixels than the file could describe", with([](pcx_fields& s) { s.xmax = 9999, s.ymax = 9999; }),
         "x.pcx is too short for its 10000 x 10000 pixels"},
    };
    for (const refusal& c : cases) {
        SCOPED_TRACE(c.what);
        texture t;
        // Pixels are allocated first, so the null check shows that a refusal leaves no pixel data
        // behind.
        ASSERT_NE(t.allocate(2, 2, 24), nullptr);
        EXPECT_TRUE(refused_cleanly(load("x.pcx", c.file, &t), t));
        EXPECT_EQ(last_error(), c.error);
    }
    texture t;
    clear_log();
    // load_pcx is called directly on a missing file, so the log is cleared by hand because load()
    // is not used here.
    EXPECT_TRUE(refused_cleanly(load_pcx("none.pcx", &t), t));
    EXPECT_EQ(last_error(), "Unable to open none.pcx");
}

}  // namespace
