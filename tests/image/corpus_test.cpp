// Pictures written by other programs (tests/data/image, see LICENSES.md):
// the valid files of the variants we read load with the right size and the
// right pixels, everything else is refused cleanly.
//
// What the pixel checks prove: where two files hold the same picture in
// different encodings (raw and run-length, top-left and bottom-left origin,
// 8-bit and 24-bit, TGA and BMP and PCX), the loaders must agree on it. A
// flipped, mirrored, sheared or channel-swapped result in one of them shows
// up as a difference. For JPEG the reference is libjpeg itself called
// directly, which checks our row handling, not the decoding.
#include "image/image_loader.h"
#include "image/image_fixtures.h"

#include <algorithm>
#include <cmath>

using namespace fixtures;
using test_support::clear_log;
using test_support::data_path;
using test_support::read_log;

namespace {

std::string corpus(const std::string& file) { return test_support::copy_in("image/" + file); }

// Loads a corpus file, which must succeed without an error line.
void load_ok(const std::string& file, texture* t) {
    clear_log();
    ASSERT_TRUE(load_image(corpus(file).c_str(), t)) << file << "\n" << read_log();
    ASSERT_EQ(test_support::count_log_errors(), 0) << read_log();
}

// The RGB channels of t, tight rows, bottom first.
bytes rgb_of(const texture& t) {
    const bytes all = tight_pixels(t);
    if (t.m_bpp == 24) return all;
    bytes out;
    for (size_t i = 0; i < all.size(); i += 4) out.insert(out.end(), all.begin() + i, all.begin() + i + 3);
    return out;
}

bytes flipped(const bytes& rows, size_t stride) {
    bytes out;
    for (size_t y = rows.size() / stride; y-- > 0;)
        out.insert(out.end(), rows.begin() + y * stride, rows.begin() + (y + 1) * stride);
    return out;
}

int max_difference(const bytes& a, const bytes& b) {
    int worst = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) worst = std::max(worst, std::abs(a[i] - b[i]));
    return worst;
}

struct valid_file {
    const char* file;
    int width, height, bpp, format;
};

const valid_file k_valid[] = {
    {"pillow-200x32_rgb_bl_raw.tga", 200, 32, 24, 0},
    {"pillow-200x32_rgb_bl_rle.tga", 200, 32, 24, 0},
    {"pillow-200x32_rgba_bl_raw.tga", 200, 32, 32, 1},
    {"pillow-200x32_rgba_bl_rle.tga", 200, 32, 32, 1},
    {"pillow-200x32_rgba_tl_raw.tga", 200, 32, 32, 1},
    {"pillow-200x32_rgba_tl_rle.tga", 200, 32, 32, 1},
    {"pillow-200x32_p_bl_raw.tga", 200, 32, 24, 0},
    {"pillow-200x32_p_tl_raw.tga", 200, 32, 24, 0},
    {"imagemagick-input.tga", 70, 46, 24, 0},
    {"imagers-bottom_left.tga", 75, 70, 32, 1},
    {"imagers-top_left.tga", 75, 70, 32, 1},
    {"sdlimage-sample.tga", 23, 42, 24, 0},
    {"bmpsuite-g-pal8.bmp", 127, 64, 24, 0},
    {"bmpsuite-g-pal8-0.bmp", 127, 64, 24, 0},
    {"bmpsuite-g-pal8w124.bmp", 124, 61, 24, 0},
    {"bmpsuite-g-pal8w125.bmp", 125, 62, 24, 0},
    {"bmpsuite-g-pal8w126.bmp", 126, 63, 24, 0},
    {"bmpsuite-g-pal8nonsquare.bmp", 127, 32, 24, 0},
    {"bmpsuite-g-pal8v4.bmp", 127, 64, 24, 0},
    {"bmpsuite-g-pal8v5.bmp", 127, 64, 24, 0},
    {"bmpsuite-g-pal8topdown.bmp", 127, 64, 24, 0},
    {"bmpsuite-g-rgb24.bmp", 127, 64, 24, 0},
    {"bmpsuite-g-rgb24pal.bmp", 127, 64, 24, 0},
    {"bmpsuite-q-pal8offs.bmp", 127, 64, 24, 0},
    {"bmpsuite-q-pal8oversizepal.bmp", 127, 64, 24, 0},
    {"bmpsuite-b-pal8badindex.bmp", 127, 64, 24, 0},
    {"libjpegturbo-vgl_6434_0018a.bmp", 119, 96, 24, 0},
    {"libjpegturbo-shira_bird8.bmp", 192, 144, 24, 0},
    {"sdlimage-palette.bmp", 23, 42, 24, 0},
    {"sdlimage-sample.bmp", 23, 42, 24, 0},
    {"imagers-256-palette.pcx", 435, 353, 24, 0},
    {"pillow-odd_stride.pcx", 371, 150, 24, 0},
    {"libjpegturbo-testorig.jpg", 227, 149, 24, 0},
    {"libjpegturbo-testimgint.jpg", 227, 149, 24, 0},
    {"libjpegturbo-testimgari.jpg", 227, 149, 24, 0},
    {"pillow-hopper.jpg", 128, 128, 24, 0},
    {"pillow-hopper_gray.jpg", 128, 128, 24, 0},
    {"pillow-hopper_16bit_qtables.jpg", 128, 128, 24, 0},
    {"pillow-iptc.jpg", 640, 480, 24, 0},
    {"pillow-pil_sample_rgb.jpg", 100, 100, 24, 0},
    {"pillow-orientation_rectangle.jpg", 2, 1, 24, 0},
    {"pillow-junk_jpeg_header.jpg", 1024, 768, 24, 0},
    {"imagers-progressive-test.jpg", 32, 23, 24, 0},
    {"sdlimage-sample.jpg", 23, 42, 24, 0},
};

TEST(Corpus, ValidFilesLoadWithTheirSizes) {
    for (const valid_file& v : k_valid) {
        SCOPED_TRACE(v.file);
        texture t;
        load_ok(v.file, &t);
        EXPECT_EQ(t.m_width, v.width);
        EXPECT_EQ(t.m_height, v.height);
        EXPECT_EQ(t.m_bpp, v.bpp);
        EXPECT_EQ(t.m_format, v.format);
        EXPECT_NE(t.m_data, nullptr);
    }
}

struct refused_file {
    const char* file;
    const char* error;  // after the file's path
};

const refused_file k_refused[] = {
    // Image-ID fields, colour maps other than 256 x 24 bits, greyscale,
    // run-length colour-mapped and damaged headers.
    {"pillow-tga_id_field.tga", " is not a recognised type of TGA"},
    {"imagers-utc16.tga", " is not a recognised type of TGA"},
    {"imagers-utc24.tga", " is not a recognised type of TGA"},
    {"imagers-utc32.tga", " is not a recognised type of TGA"},
    {"imagers-ctc24.tga", " is not a recognised type of TGA"},
    {"imagers-cmap_offset.tga", " is not a recognised type of TGA"},
    {"imagers-ucm8.tga", " is not a recognised type of TGA"},
    {"pillow-200x32_p_bl_rle.tga", " is not a recognised type of TGA"},
    {"pillow-200x32_l_bl_raw.tga", " is not a recognised type of TGA"},
    {"pillow-p_8.tga", " is not a recognised type of TGA"},
    {"imagers-bad-color-map.tga", " is not a recognised type of TGA"},
    {"imagers-slice-copy-length.tga", " is not a recognised type of TGA"},
    {"imagers-overfull-image.tga", " is not a recognised type of TGA"},
    {"imagers-flip-zero-height.tga", " is not a recognised type of TGA"},
    {"imagers-orientation-zero-width.tga", " is not a recognised type of TGA"},
    {"bmpsuite-g-pal8rle.bmp", " is compressed (method 1), which is not supported"},
    {"bmpsuite-g-pal8os2.bmp", " has an OS/2 bitmap header, which is not supported"},
    {"bmpsuite-g-rgb32.bmp", " has an unknown bpp"},
    {"bmpsuite-g-pal4.bmp", " has an unknown bpp"},
    {"bmpsuite-b-badbitcount.bmp", " has an unknown bpp"},
    {"bmpsuite-b-badpalettesize.bmp", "'s colour table does not fit in the file"},
    {"bmpsuite-b-badplanes.bmp", " has an unknown bpp"},
    {"bmpsuite-b-badwidth.bmp", " has an unknown bpp"},
    {"bmpsuite-b-reallybig.bmp", " is too large (3000000 x 2000000 pixels, at most 16384 x 16384)"},
    {"bmpsuite-b-shortfile.bmp", " has an unknown bpp"},
    {"bmpsuite-b-badfilesize.bmp", " has an unknown bpp"},
    {"imagers-24bit.pcx",
     " has 8-bit pixels in 3 plane(s); only 256-colour files (8-bit pixels in 1 plane) are supported"},
    {"sdlimage-sample.pcx",
     " has 8-bit pixels in 3 plane(s); only 256-colour files (8-bit pixels in 1 plane) are supported"},
    // 3 planes although the byte 769 from the end happens to be 12.
    {"imagemagick-input.pcx",
     " has 8-bit pixels in 3 plane(s); only 256-colour files (8-bit pixels in 1 plane) are supported"},
    {"pillow-pil184.pcx",
     " has 1-bit pixels in 1 plane(s); only 256-colour files (8-bit pixels in 1 plane) are supported"},
    {"pillow-p_4_planes.pcx",
     " has 1-bit pixels in 4 plane(s); only 256-colour files (8-bit pixels in 1 plane) are supported"},
    {"pillow-pcx_overrun.pcx",
     " has 1-bit pixels in 1 plane(s); only 256-colour files (8-bit pixels in 1 plane) are supported"},
    {"pillow-01r_00.pcx", " has 12 bytes per line, fewer than its width of 88 pixels"},
    {"pillow-ossfuzz-4836216264589312.pcx", " is not a legal .PCX file"},
    {"pillow-pcx_overrun2.pcx", " is not a legal .PCX file"},
    {"libjpegturbo-monkey12.jpg", " is not a readable JPEG file: Unsupported JPEG data precision 12"},
    {"pillow-pil_sample_cmyk.jpg", " is a CMYK JPEG, which is not supported"},
    {"pillow-truncated_jpeg.jpg", " is not a readable JPEG file: Premature end of JPEG file"},
};

TEST(Corpus, OtherFilesAreRefusedCleanly) {
    for (const refused_file& r : k_refused) {
        SCOPED_TRACE(r.file);
        texture t;
        clear_log();
        EXPECT_TRUE(refused_cleanly(load_image(corpus(r.file).c_str(), &t), t));
        EXPECT_EQ(last_error(), corpus(r.file) + r.error);
    }
    // A ".jpeg" name is not taken by load_image; the JPEG loader itself
    // refuses this damaged file.
    texture t;
    const std::string fuzzed = corpus("imagers-oss-fuzz-36829.jpeg");
    clear_log();
    EXPECT_TRUE(refused_cleanly(load_image(fuzzed.c_str(), &t), t));
    clear_log();
    EXPECT_TRUE(refused_cleanly(load_jpg(fuzzed.c_str(), &t), t));
    EXPECT_EQ(last_error(), fuzzed + " is too large (3 x 62728 pixels, at most 16384 x 16384)");
}

// Files that must decode to exactly the same pixels.
TEST(Corpus, EncodingsOfTheSamePictureAgree) {
    const std::vector<std::vector<const char*>> groups = {
        // raw and run-length TGA
        {"pillow-200x32_rgb_bl_raw.tga", "pillow-200x32_rgb_bl_rle.tga"},
        // bottom-left and top-left origin, raw and run-length
        {"pillow-200x32_rgba_bl_raw.tga", "pillow-200x32_rgba_bl_rle.tga", "pillow-200x32_rgba_tl_raw.tga",
         "pillow-200x32_rgba_tl_rle.tga"},
        {"pillow-200x32_p_bl_raw.tga", "pillow-200x32_p_tl_raw.tga"},
        // 8-bit BMP: colour table sizes, V4 and V5 headers, a gap before the
        // pixels, 300 table entries, rows stored top first
        {"bmpsuite-g-pal8.bmp", "bmpsuite-g-pal8-0.bmp", "bmpsuite-g-pal8v4.bmp", "bmpsuite-g-pal8v5.bmp",
         "bmpsuite-q-pal8offs.bmp", "bmpsuite-q-pal8oversizepal.bmp", "bmpsuite-g-pal8topdown.bmp"},
        // 24-bit BMP with an unused colour table
        {"bmpsuite-g-rgb24.bmp", "bmpsuite-g-rgb24pal.bmp"},
        // run-length TGA and 24-bit V5 BMP of an odd width
        {"sdlimage-sample.tga", "sdlimage-sample.bmp"},
        // arithmetic and Huffman coded JPEG of the same picture
        {"libjpegturbo-testimgint.jpg", "libjpegturbo-testimgari.jpg"},
    };
    for (const auto& group : groups) {
        texture first;
        load_ok(group[0], &first);
        for (size_t i = 1; i < group.size(); ++i) {
            SCOPED_TRACE(std::string(group[0]) + " and " + group[i]);
            texture other;
            load_ok(group[i], &other);
            ASSERT_EQ(other.m_width, first.m_width);
            ASSERT_EQ(other.m_height, first.m_height);
            EXPECT_TRUE(tight_pixels(other) == tight_pixels(first));
        }
    }
}

TEST(Corpus, TwentyFourAndThirtyTwoBitTgaShareTheirColours) {
    texture rgb24, rgba32;
    load_ok("pillow-200x32_rgb_bl_raw.tga", &rgb24);
    load_ok("pillow-200x32_rgba_bl_rle.tga", &rgba32);
    EXPECT_TRUE(rgb_of(rgba32) == rgb_of(rgb24));
}

TEST(Corpus, TheTgaOriginBitDecidesTheRowOrder) {
    // These two files differ only in the descriptor's top-left bit, so the
    // pictures must be each other upside down.
    texture bottom_left, top_left;
    load_ok("imagers-bottom_left.tga", &bottom_left);
    load_ok("imagers-top_left.tga", &top_left);
    const bytes a = tight_pixels(bottom_left);
    EXPECT_NE(a, flipped(a, 75 * 4));  // the check has teeth
    EXPECT_TRUE(tight_pixels(top_left) == flipped(a, 75 * 4));
}

TEST(Corpus, BadIndicesGiveBlack) {
    // The same picture as pal8 with a table of 101 entries: every pixel is
    // pal8's colour or black, and some are black.
    texture good, bad;
    load_ok("bmpsuite-g-pal8.bmp", &good);
    load_ok("bmpsuite-b-pal8badindex.bmp", &bad);
    const bytes g = tight_pixels(good), b = tight_pixels(bad);
    ASSERT_EQ(g.size(), b.size());
    int black = 0, other = 0;
    for (size_t i = 0; i < g.size(); i += 3) {
        if (std::equal(g.begin() + i, g.begin() + i + 3, b.begin() + i)) continue;
        if (b[i] == 0 && b[i + 1] == 0 && b[i + 2] == 0)
            ++black;
        else
            ++other;
    }
    EXPECT_GT(black, 0);
    EXPECT_EQ(other, 0);
}

// The largest difference between the averages of the b x b blocks of two
// pictures of the same size: dithered and true-colour versions of one
// picture are close, a flipped or swapped one is not.
double block_difference(const bytes& a, const bytes& b, int width, int height, int block) {
    double worst = 0;
    for (int by = 0; by + block <= height; by += block)
        for (int bx = 0; bx + block <= width; bx += block)
            for (int c = 0; c < 3; ++c) {
                double sa = 0, sb = 0;
                for (int y = by; y < by + block; ++y)
                    for (int x = bx; x < bx + block; ++x) {
                        sa += a[(static_cast<size_t>(y) * width + x) * 3 + c];
                        sb += b[(static_cast<size_t>(y) * width + x) * 3 + c];
                    }
                worst = std::max(worst, std::fabs(sa - sb) / (block * block));
            }
    return worst;
}

TEST(Corpus, EightBitPicturesMatchTheirTrueColourVersions) {
    struct pair_case {
        const char* true_colour;
        const char* paletted;
        int block;
        double tolerance;
    };
    const pair_case pairs[] = {
        {"bmpsuite-g-rgb24.bmp", "bmpsuite-g-pal8.bmp", 8, 12},  // 252 dithered colours
        {"sdlimage-sample.bmp", "sdlimage-palette.bmp", 4, 20},  // 24 colours, V5 header
        {"pillow-200x32_rgb_bl_raw.tga", "pillow-200x32_p_bl_raw.tga", 4, 20},
    };
    for (const pair_case& p : pairs) {
        SCOPED_TRACE(p.paletted);
        texture full, mapped;
        load_ok(p.true_colour, &full);
        load_ok(p.paletted, &mapped);
        ASSERT_EQ(mapped.m_width, full.m_width);
        ASSERT_EQ(mapped.m_height, full.m_height);
        const bytes a = tight_pixels(full), b = tight_pixels(mapped);
        const int w = full.m_width, h = full.m_height;
        EXPECT_LE(block_difference(a, b, w, h, p.block), p.tolerance);
        EXPECT_GT(block_difference(a, flipped(b, static_cast<size_t>(w) * 3), w, h, p.block), p.tolerance);
    }
}

// Decodes a PCX of 8-bit pixels in 3 planes (a variant the loader refuses)
// into RGB rows, bottom first: an independent reading of the same picture.
bytes decode_planar_pcx(const bytes& file, int* width, int* height) {
    const int w = (file[8] | file[9] << 8) - (file[4] | file[5] << 8) + 1;
    const int h = (file[10] | file[11] << 8) - (file[6] | file[7] << 8) + 1;
    const size_t bytes_per_line = file[66] | file[67] << 8;
    const size_t planes = file[65];
    bytes stream;
    size_t p = 128;
    while (stream.size() < bytes_per_line * planes * h && p < file.size()) {
        const int c = file[p++];
        if (c >= 0xC0) {
            stream.insert(stream.end(), c & 0x3F, file[p++]);
        } else {
            stream.push_back(static_cast<uint8_t>(c));
        }
    }
    stream.resize(bytes_per_line * planes * h);
    bytes out;
    for (int y = h - 1; y >= 0; --y)
        for (int x = 0; x < w; ++x)
            for (size_t c = 0; c < 3; ++c) out.push_back(stream[(y * planes + c) * bytes_per_line + x]);
    *width = w;
    *height = h;
    return out;
}

TEST(Corpus, PicturesMatchTheirThreePlanePcxVersions) {
    struct pair_case {
        const char* planar;
        const char* loaded;
        int tolerance;
        bool upside_down;
    };
    const pair_case pairs[] = {
        {"imagers-24bit.pcx", "imagers-256-palette.pcx", 24, false},  // 256 colours, odd width, even rows
        {"sdlimage-sample.pcx", "sdlimage-sample.bmp", 0, false},
        // ImageMagick's TGA declares a bottom-left origin but stores the rose
        // top row first, so any decoder that follows the format shows it
        // upside down: exactly the PCX picture turned over.
        {"imagemagick-input.pcx", "imagemagick-input.tga", 0, true},
    };
    for (const pair_case& p : pairs) {
        SCOPED_TRACE(p.loaded);
        int w = 0, h = 0;
        bytes reference = decode_planar_pcx(bytes_from(corpus(p.planar)), &w, &h);
        if (p.upside_down) reference = flipped(reference, static_cast<size_t>(w) * 3);
        texture t;
        load_ok(p.loaded, &t);
        ASSERT_EQ(t.m_width, w);
        ASSERT_EQ(t.m_height, h);
        const bytes loaded = tight_pixels(t);
        EXPECT_LE(max_difference(loaded, reference), p.tolerance);
        EXPECT_GT(max_difference(loaded, flipped(reference, static_cast<size_t>(w) * 3)), p.tolerance);
    }
}

TEST(Corpus, JpegPicturesMatchLibjpegsOwnDecode) {
    for (const valid_file& v : k_valid) {
        const std::string name = v.file;
        if (name.size() < 4 || name.compare(name.size() - 4, 4, ".jpg") != 0) continue;
        SCOPED_TRACE(name);
        const bytes file = bytes_from(corpus(name));
        int w = 0, h = 0;
        const bytes top_first = decode_jpeg_direct(file, JCS_RGB, &w, &h);
        texture t;
        load_ok(name, &t);
        ASSERT_EQ(t.m_width, w);
        ASSERT_EQ(t.m_height, h);
        EXPECT_TRUE(tight_pixels(t) == flipped(top_first, static_cast<size_t>(w) * 3));
    }
    // A lossy version of the BMP above: close to it, and the right way up.
    texture bmp24, jpeg;
    load_ok("sdlimage-sample.bmp", &bmp24);
    load_ok("sdlimage-sample.jpg", &jpeg);
    EXPECT_LE(max_difference(tight_pixels(jpeg), tight_pixels(bmp24)), 16);
}

TEST(Corpus, GreyscaleJpegHasEqualChannels) {
    texture t;
    load_ok("pillow-hopper_gray.jpg", &t);
    int w = 0, h = 0;
    const bytes top_first = decode_jpeg_direct(bytes_from(corpus("pillow-hopper_gray.jpg")), JCS_GRAYSCALE, &w, &h);
    const bytes grey = flipped(top_first, static_cast<size_t>(w));
    const bytes rgb = tight_pixels(t);
    ASSERT_EQ(rgb.size(), grey.size() * 3);
    for (size_t i = 0; i < grey.size(); ++i) {
        ASSERT_EQ(rgb[3 * i], grey[i]);
        ASSERT_EQ(rgb[3 * i + 1], grey[i]);
        ASSERT_EQ(rgb[3 * i + 2], grey[i]);
    }
}

TEST(Corpus, JunkBetweenJpegMarkersIsOneInformationLine) {
    texture t;
    testing::internal::CaptureStderr();
    load_ok("pillow-junk_jpeg_header.jpg", &t);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    int warnings = 0;
    for (const std::string& line : test_support::log_lines())
        if (line.find("Corrupt JPEG data") != std::string::npos) ++warnings;
    EXPECT_EQ(warnings, 1) << read_log();
}

}  // namespace
