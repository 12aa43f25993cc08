// TGA loaders on small files written by the tests.
#include "image/image_loader.h"
#include "image/image_fixtures.h"

using namespace fixtures;
using test_support::clear_log;
using test_support::read_log;

namespace {

// Type 2 files store each 24-bit pixel as B, G, R, and the loader hands back R, G, B, so the
// stored 1, 2, 3 comes back as 3, 2, 1. The first argument of tga_true_colour is the TGA image
// type: 2 here, 10 for run-length data in RunLengthPackets. A 24-bit result has m_format 0 and a
// 32-bit one m_format 1, as the second half checks.
TEST(Tga, UncompressedTrueColourTurnsBgrIntoRgb) {
    // 2 x 2, 24 bits: B, G, R = (1, 2, 3), then three other pixels.
    texture t;
    ASSERT_TRUE(load("a.tga", tga_true_colour(2, 2, 2, 24, rgb({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})), &t));
    EXPECT_EQ(t.m_width, 2);
    EXPECT_EQ(t.m_height, 2);
    EXPECT_EQ(t.m_bpp, 24);
    EXPECT_EQ(t.m_format, 0);
    EXPECT_EQ(bytes(t.m_data, t.m_data + 12), rgb({3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10}));
    EXPECT_NE(read_log().find("<-> loading a.tga in loadUncompressedTGA()"), std::string::npos);
    EXPECT_NE(read_log().find("<-> loaded a.tga correctly."), std::string::npos);

    // At 32 bits only the first and third byte of each pixel swap; the fourth byte (4, 8, 12, 16)
    // stays where it was.
    ASSERT_TRUE(
        load("b.tga", tga_true_colour(2, 2, 2, 32, rgb({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16})), &t));
    EXPECT_EQ(t.m_bpp, 32);
    EXPECT_EQ(t.m_format, 1);
    EXPECT_EQ(bytes(t.m_data, t.m_data + 16), rgb({3, 2, 1, 4, 7, 6, 5, 8, 11, 10, 9, 12, 15, 14, 13, 16}));
}

// One run-length picture: packets are the bytes after the header, written as image type 10 with
// the given size and depth.
struct rle_case {
    const char* what;
    int width, height, depth;
    bytes packets;
    bytes expected;  // RGB(A) bytes, bottom row first
};

// A packet header of 128 or more is a run: its low seven bits plus one give how many times the one
// pixel after it repeats, so 131 gives 3 + 1 = 4 pixels, filling the 2 x 2 picture. Below 128 the
// header plus one is the count of raw pixels that follow, so header 0 carries one pixel and 128
// repeats one pixel once.
TEST(Tga, RunLengthPackets) {
    const rle_case cases[] = {
        {"one run header 131 fills four 32-bit pixels", 2, 2, 32, rgb({131, 10, 20, 30, 40}),
         rgb({30, 20, 10, 40, 30, 20, 10, 40, 30, 20, 10, 40, 30, 20, 10, 40})},
        {"raw header 0 carries one pixel, run header 128 repeats one once", 2, 1, 24, rgb({0, 1, 2, 3, 128, 4, 5, 6}),
         rgb({3, 2, 1, 6, 5, 4})},
        {"packets run on across row ends", 3, 2, 24, rgb({129, 1, 1, 1, 1, 2, 2, 2, 3, 3, 3, 129, 4, 4, 4}),
         rgb({1, 1, 1, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 4, 4, 4})},
        {"the longest raw and run packets", 16, 16, 24,
         [] {
             // Raw header 127 carries 128 pixels and run header 255 repeats its pixel 128 times,
             // together the 256 pixels of 16 x 16.
             bytes p;
             p.push_back(127);
             // Each raw pixel is stored as B = i, G = 0, R = 0, so it must come back as 0, 0, i.
             for (int i = 0; i < 128; ++i) p.insert(p.end(), {uint8_t(i), 0, 0});
             p.insert(p.end(), {255, 9, 9, 9});
             return p;
         }(),
         [] {
             bytes e;
             for (int i = 0; i < 128; ++i) e.insert(e.end(), {0, 0, uint8_t(i)});
             for (int i = 0; i < 128; ++i) e.insert(e.end(), {9, 9, 9});
             return e;
         }()},
    };
    for (const rle_case& c : cases) {
        SCOPED_TRACE(c.what);
        texture t;
        // In the first case the run pixel 10, 20, 30, 40 comes back as 30, 20, 10, 40: blue and
        // red swap and the fourth byte stays.
        ASSERT_TRUE(load("r.tga", tga_true_colour(10, c.width, c.height, c.depth, c.packets), &t)) << read_log();
        EXPECT_NE(read_log().find("<-> loading r.tga in loadCompressedTGA()"), std::string::npos);
        EXPECT_EQ(t.m_bpp, c.depth);
        EXPECT_EQ(t.m_format, c.depth == 32 ? 1 : 0);
        ASSERT_EQ(tight_pixels(t), c.expected);
    }
}

// Type 1 files carry a colour map of 256 three-byte entries (768 bytes) stored B, G, R; each
// one-byte index picks an entry, and the picture comes out as 24-bit R, G, B.
TEST(Tga, ColourMappedIndicesBecomeRgb) {
    // Entry 0 is B, G, R = 255, 0, 0: pure blue. Entry 7 is 1, 2, 3.
    bytes map(768, 0);
    map[0] = 255;
    // Entry 7 starts at byte 7 x 3 = 21, so bytes 21 to 23 are its B, G and R.
    map[21] = 1, map[22] = 2, map[23] = 3;
    texture t;
    // Indices 0, 0, 7, 0 give blue, blue, then entry 7 turned into 3, 2, 1, then blue again.
    ASSERT_TRUE(load("p.tga", tga_mapped(2, 2, map, rgb({0, 0, 7, 0})), &t));
    EXPECT_NE(read_log().find("<-> loading p.tga in load_uncompressed_8bit_tga()"), std::string::npos);
    EXPECT_EQ(t.m_bpp, 24);
    EXPECT_EQ(t.m_format, 0);
    EXPECT_EQ(tight_pixels(t), rgb({0, 0, 255, 0, 0, 255, 3, 2, 1, 0, 0, 255}));
}

// Descriptor bit 0x20 marks rows stored top first and bit 0x10 pixels stored right to left; every
// loader must turn both into bottom row first, left to right. Each order is checked on an
// uncompressed, a run-length and a colour-mapped file holding the same four pixels.
TEST(Tga, RowAndColumnOrderFollowTheDescriptor) {
    // Stored rows: (1, 2) then (3, 4), one grey level per pixel.
    const bytes stored = rgb({1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4});
    struct order_case {
        int descriptor;
        bytes expected;  // grey levels bottom row first
    };
    const order_case cases[] = {
        {0x00, rgb({1, 2, 3, 4})},  // bottom-left origin: as stored
        {0x20, rgb({3, 4, 1, 2})},  // top-left: rows reversed
        {0x10, rgb({2, 1, 4, 3})},  // bottom-right: each row reversed
        {0x30, rgb({4, 3, 2, 1})},  // top-right: both
    };
    for (const order_case& c : cases) {
        SCOPED_TRACE(testing::Message() << "descriptor " << c.descriptor);
        // Header 0 makes each packet raw with one pixel, so the run-length file holds exactly the
        // stored bytes.
        bytes packets;  // the same pixels as four raw packets of one pixel
        for (int i = 0; i < 4; ++i) {
            packets.push_back(0);
            packets.insert(packets.end(), stored.begin() + 3 * i, stored.begin() + 3 * i + 3);
        }
        bytes map;
        // A grey map where entry i is i, i, i, so index i reads back as grey level i, as in the
        // other two files.
        for (int i = 0; i < 256; ++i) map.insert(map.end(), {uint8_t(i), uint8_t(i), uint8_t(i)});
        const bytes files[] = {tga_true_colour(2, 2, 2, 24, stored, c.descriptor),
                               tga_true_colour(10, 2, 2, 24, packets, c.descriptor),
                               tga_mapped(2, 2, map, rgb({1, 2, 3, 4}), c.descriptor)};
        for (const bytes& file : files) {
            texture t;
            ASSERT_TRUE(load("o.tga", file, &t)) << read_log();
            bytes grey;
            // All three channels of a grey pixel are equal, so the first byte of each of the four
            // pixels stands for its level.
            for (int i = 0; i < 4; ++i) grey.push_back(t.m_data[3 * i]);
            EXPECT_EQ(grey, c.expected);
        }
    }
}

TEST(Tga, OriginFieldsDoNotMatter) {
    // Writers store the height as y origin in top-left files; the origin only
    // places the picture on a screen.
    tga_fields s;
    s.width = 1;
    s.height = 1;
    s.x_origin = 5;
    s.y_origin = 1;
    texture t;
    // The stored 1, 2, 3 comes back as the plain swap 3, 2, 1, so an x origin of 5 and a y origin
    // equal to the height changed neither the order nor the acceptance.
    ASSERT_TRUE(load("y.tga", tga(s, rgb({1, 2, 3})), &t)) << read_log();
    EXPECT_EQ(tight_pixels(t), rgb({3, 2, 1}));
}

// A file that must be refused, with the one error line it must leave.
struct refusal {
    const char* what;
    bytes file;
    const char* error;  // the error line, with the file name "x.tga"
};

// fields builds a 2 x 2 header from the image ID length, colour map type, image type, map length,
// map entry bits and depth, so each case changes one thing from an accepted header.
TEST(Tga, RefusedFiles) {
    auto fields = [](int id, int map_type, int type, int map_length, int map_bits, int depth) {
        tga_fields s;
        s.id_length = id;
        s.colour_map_type = map_type;
        s.type = type;
        s.map_length = map_length;
        s.map_bits = map_bits;
        s.width = 2;
        s.height = 2;
        s.depth = depth;
        return s;
    };
    // 816 zero bytes cover the largest 2 x 2 picture (4 x 4 = 16 bytes) plus a full 768-byte map,
    // so these failures come from the header, not from short data.
    const bytes pixels(4 * 4 + 800, 0);
    // Cut to 12 bytes it passes the type check, which refuses files shorter than 12 bytes, and
    // fails in the loader with the general failure line.
    const bytes header_only = tga(fields(0, 0, 2, 0, 0, 24), {});
    tga_fields wide = fields(0, 0, 2, 0, 0, 24);
    wide.width = 20000;
    tga_fields interleaved = fields(0, 0, 2, 0, 0, 24);
    // Bit 0x40 of the descriptor is refused as interleaved rows, while the origin bits 0x10 and
    // 0x20 are accepted.
    interleaved.descriptor = 0x40;
    // In the two too-many cases the picture is 2 x 1: run header 130 asks for 3 pixels and raw
    // header 2 carries 3, one more than the 2 the picture holds.
    const refusal cases[] = {
        {"image ID field", tga(fields(3, 0, 2, 0, 0, 24), pixels), "x.tga is not a recognised type of TGA"},
        {"colour map on a true-colour file", tga(fields(0, 1, 2, 256, 24, 24), pixels),
         "x.tga is not a recognised type of TGA"},
        {"greyscale, type 3", tga(fields(0, 0, 3, 0, 0, 8), pixels), "x.tga is not a recognised type of TGA"},
        {"run-length colour-mapped, type 9", tga(fields(0, 1, 9, 256, 24, 8), pixels),
         "x.tga is not a recognised type of TGA"},
        {"colour map of 16-bit entries", tga(fields(0, 1, 1, 256, 16, 8), pixels),
         "x.tga is not a recognised type of TGA"},
        {"colour map of 128 entries", tga(fields(0, 1, 1, 128, 24, 8), pixels), "x.tga is not a recognised type of TGA"},
        {"shorter than 12 bytes", rgb({0, 0, 2, 0, 0}), "x.tga is not a recognised type of TGA"},
        {"empty file", bytes(), "x.tga is not a recognised type of TGA"},
        {"12 bytes of header only", bytes(header_only.begin(), header_only.begin() + 12),
         "Could not load x.tga correctly, general failure."},
        {"16 bits per pixel", tga(fields(0, 0, 2, 0, 0, 16), pixels),
         "x.tga's m_height or m_width is less than zero, or the TGA is not 24 or 32 m_bpp."},
        {"width 0", tga_true_colour(2, 0, 2, 24, pixels),
         "x.tga's m_height or m_width is less than zero, or the TGA is not 24 or 32 m_bpp."},
        {"run-length, height 0", tga_true_colour(10, 2, 0, 24, pixels),
         "x.tga's m_height or m_width is less than zero, or the TGA is not 24 or 32 m_bpp."},
        {"colour-mapped, 16-bit indices", tga(fields(0, 1, 1, 256, 24, 16), pixels),
         "x.tga's m_height or m_width is less than zero, or the TGA is not 8 m_bpp."},
        {"wider than 16384", tga(wide, pixels), "x.tga is too large (20000 x 2 pixels, at most 16384 x 16384)"},
        {"interleaved rows", tga(interleaved, pixels), "x.tga has interleaved rows, which are not supported"},
        {"one pixel short", tga_true_colour(2, 2, 2, 24, bytes(11, 0)), "Could not read x.tga image m_data"},
        {"run packet one pixel too many", tga_true_colour(10, 2, 1, 24, rgb({130, 1, 2, 3})), "Too many pixels read"},
        {"raw packet one pixel too many", tga_true_colour(10, 2, 1, 24, rgb({2, 1, 1, 1, 2, 2, 2, 3, 3, 3})),
         "Too many pixels read"},
        {"packets end early", tga_true_colour(10, 2, 1, 24, rgb({128, 1, 2, 3})), "Could not read RLE chunk header"},
        {"raw packet cut short", tga_true_colour(10, 2, 1, 24, rgb({1, 1, 2, 3, 4})),
         "Unable to read x.tga image m_data"},
        {"colour-mapped indices cut short", tga_mapped(2, 2, bytes(768, 0), rgb({0, 0, 0})),
         "Could not read x.tga image m_data"},
    };
    for (const refusal& c : cases) {
        SCOPED_TRACE(c.what);
        texture t;
        ASSERT_NE(t.allocate(2, 2, 24), nullptr);  // a picture the failure must drop
        EXPECT_TRUE(refused_cleanly(load("x.tga", c.file, &t), t));
        // The error line compared is the last one logged, word for word, so changing a message
        // breaks these cases.
        EXPECT_EQ(last_error(), c.error);
    }
}

// load_tga reports a missing file without a final full stop, and each of the three loaders called
// directly checks for the file itself and ends its line with one.
TEST(Tga, MissingFiles) {
    texture t;
    clear_log();
    EXPECT_TRUE(refused_cleanly(load_tga("none.tga", &t), t));
    EXPECT_EQ(last_error(), "none.tga does not exist");
    for (auto loader : {loadUncompressedTGA, loadCompressedTGA, load_uncompressed_8bit_tga}) {
        clear_log();
        EXPECT_TRUE(refused_cleanly(loader("none.tga", &t), t));
        EXPECT_EQ(last_error(), "none.tga does not exist.");
    }
}

// The uncompressed loader checks its own header, so a type 10 file is refused with the general
// failure line rather than having its packets read as raw pixels.
TEST(Tga, EachLoaderChecksItsOwnHeader) {
    write("rle.tga", tga_true_colour(10, 1, 1, 24, rgb({0, 1, 2, 3})));
    texture t;
    clear_log();
    EXPECT_TRUE(refused_cleanly(loadUncompressedTGA("rle.tga", &t), t));
    EXPECT_EQ(last_error(), "Could not load rle.tga correctly, general failure.");
}

// ---- alpha channel -------------------------------------------------------

bytes alpha_file(int width, int height, const bytes& alpha, int descriptor = 0) {
    // The alpha comes from the index bytes themselves: the map is all 99, yet indices 100 and 200
    // become alpha 100 and 200 in the tests below.
    return tga_mapped(width, height, bytes(768, 99), alpha, descriptor);
}

// A 2 x 1 RGB picture gains one alpha byte after each pixel and becomes 32-bit with m_format 1.
TEST(TgaAlpha, TurnsAnRgbPictureIntoRgba) {
    texture t;
    ASSERT_TRUE(load("c.tga", tga_true_colour(2, 2, 1, 24, rgb({1, 2, 3, 4, 5, 6})), &t));
    write("a.tga", alpha_file(2, 1, rgb({100, 200})));
    clear_log();
    ASSERT_TRUE(load_alpha_tga("a.tga", &t)) << read_log();
    EXPECT_EQ(t.m_bpp, 32);
    EXPECT_EQ(t.m_format, 1);
    EXPECT_EQ(bytes(t.m_data, t.m_data + 8), rgb({3, 2, 1, 100, 6, 5, 4, 200}));
    EXPECT_NE(read_log().find("<-> loading a.tga in load_alpha_tga()"), std::string::npos);
    EXPECT_NE(read_log().find("<-> loaded a.tga correctly."), std::string::npos);
}

// The old alpha bytes 4 and 8 are overwritten, while the colour bytes keep their swapped order.
TEST(TgaAlpha, ReplacesTheAlphaOfAnRgbaPicture) {
    texture t;
    ASSERT_TRUE(load("c.tga", tga_true_colour(2, 2, 1, 32, rgb({1, 2, 3, 4, 5, 6, 7, 8})), &t));
    write("a.tga", alpha_file(2, 1, rgb({100, 200})));
    ASSERT_TRUE(load_alpha_tga("a.tga", &t));
    EXPECT_EQ(t.m_bpp, 32);
    EXPECT_EQ(bytes(t.m_data, t.m_data + 8), rgb({3, 2, 1, 100, 7, 6, 5, 200}));
}

// The colour rows read bottom first as 1 then 2; the alpha file with bit 0x20 stores 20 at the
// top, so the bottom pixel takes 10 and the top one 20.
TEST(TgaAlpha, FollowsTheRowOrderOfBothFiles) {
    // Colour stored bottom first, alpha stored top first.
    texture t;
    ASSERT_TRUE(load("c.tga", tga_true_colour(2, 1, 2, 24, rgb({1, 1, 1, 2, 2, 2})), &t));
    write("a.tga", alpha_file(1, 2, rgb({20, 10}), 0x20));
    ASSERT_TRUE(load_alpha_tga("a.tga", &t));
    EXPECT_EQ(bytes(t.m_data, t.m_data + 8), rgb({1, 1, 1, 10, 2, 2, 2, 20}));
}

TEST(TgaAlpha, WorksOnAPaddedBmpPicture) {
    // 24-bit BMP rows stay padded to 4 bytes: 3 pixels take 12 bytes.
    bmp_fields s;
    s.width = 3;
    s.height = 2;
    s.pixels = rgb({1, 1, 1, 2, 2, 2, 3, 3, 3, 0, 0, 0, 4, 4, 4, 5, 5, 5, 6, 6, 6, 0, 0, 0});
    texture t;
    ASSERT_TRUE(load("c.bmp", bmp(s), &t));
    write("a.tga", alpha_file(3, 2, rgb({11, 12, 13, 14, 15, 16})));
    ASSERT_TRUE(load_alpha_tga("a.tga", &t)) << read_log();
    // After the alpha is added, the 3 four-byte pixels of a row fill 12 bytes exactly, and the row
    // alignment is reported as 1.
    EXPECT_EQ(t.m_row_alignment, 1);
    EXPECT_EQ(tight_pixels(t), rgb({1, 1, 1, 11, 2, 2, 2, 12, 3, 3, 3, 13, 4, 4, 4, 14, 5, 5, 5, 15, 6, 6, 6, 16}));
}

// Each refusal must log exactly one error and leave the same buffer with the same bytes, depth and
// format.
TEST(TgaAlpha, FailuresLeaveThePictureAsItWas) {
    texture t;
    ASSERT_TRUE(load("c.tga", tga_true_colour(2, 2, 1, 24, rgb({1, 2, 3, 4, 5, 6})), &t));
    const bytes before(t.m_data, t.m_data + 6);
    const unsigned char* buffer = t.m_data;

    // The alpha file of 1 x 2 holds as many pixels as the 2 x 1 picture, yet is refused: width and
    // height must each match.
    const refusal cases[] = {
        {"another size", alpha_file(1, 2, rgb({1, 2})), "x.tga is not the same size as the color texture"},
        {"not colour-mapped", tga_true_colour(2, 2, 1, 24, bytes(6, 0)),
         "Could not load x.tga correctly, general failure."},
        {"indices cut short", alpha_file(2, 1, rgb({1})), "Could not read x.tga image m_data"},
    };
    for (const refusal& c : cases) {
        SCOPED_TRACE(c.what);
        write("x.tga", c.file);
        clear_log();
        EXPECT_FALSE(load_alpha_tga("x.tga", &t));
        EXPECT_EQ(test_support::count_log_errors(), 1);
        EXPECT_EQ(last_error(), c.error);
        ASSERT_EQ(t.m_data, buffer);
        EXPECT_EQ(bytes(t.m_data, t.m_data + 6), before);
        EXPECT_EQ(t.m_bpp, 24);
        EXPECT_EQ(t.m_format, 0);
    }
}

TEST(TgaAlpha, NeedsAnRgbOrRgbaPicture) {
    write("a.tga", alpha_file(1, 1, rgb({1})));
    texture t;
    // m_format 2 is neither of the two formats the alpha loader accepts, 0 (RGB) and 1 (RGBA).
    t.m_format = 2;
    t.m_bpp = 24;
    clear_log();
    EXPECT_FALSE(load_alpha_tga("a.tga", &t));
    EXPECT_EQ(last_error(), "Can only load an alpha channel to RGB / RGBA m_format images. a.tga caused error");

    // Sizes left from a failed load, but no pixels.
    texture empty;
    empty.m_width = 1;
    empty.m_height = 1;
    empty.m_bpp = 24;
    empty.m_format = 0;
    clear_log();
    EXPECT_FALSE(load_alpha_tga("a.tga", &empty));
    EXPECT_EQ(test_support::count_log_errors(), 1);
    EXPECT_EQ(empty.m_data, nullptr);
}

}  // namespace
