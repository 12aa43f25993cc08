/*
 * Checks the texture's pixel buffer and its upload to OpenGL. The buffer tests replace a 4 x 4
 * buffer through allocate, allocate_bytes or set_data, use allocation_hook to see which buffers
 * were freed or to make nothrow allocation fail, and read the shared log for the messages. Each
 * upload test first calls prepare_gl, builds a picture with make_texture or fills the buffer by
 * hand, calls upload, then reads the result back from OpenGL: parameters, level sizes and texels.
 * Several tests build a reference texture with gluBuild2DMipmaps from the same bytes and compare
 * the two level by level. The last test installs a loading observer that asks upload to stop part
 * way.
 */
#include "render/texture.h"

#include "allocation_hook.h"
#include "base/loading_observer.h"
#include "render_test_helpers.h"
#include "support/stop_after.h"
#include "support/test_support.h"

#include <GL/gl.h>
#include <GL/glext.h>  // OpenGL 1.2's texture level parameters
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace render_test;

namespace {

// The one line a successful upload logs. It quotes the picture's size as it was handed over, not
// the scaled size, as the 101 x 60 case further down shows, followed by the new texture name.
std::string upload_line(int width, int height, unsigned int id) {
    char line[128];
    std::snprintf(line, sizeof line, "<-> texture (width %d, height %d) binded to %u", width, height, id);
    return line;
}

}  // namespace

TEST(Image, AllocateSizesAndZeroFillsTheBuffer) {
    struct {
        int width, height, bpp;
        int bytes;
    } cases[] = {{128, 128, 32, 128 * 128 * 4}, {64, 32, 24, 64 * 32 * 3}, {3, 5, 24, 45}, {0, 7, 32, 0}};
    for (const auto& c : cases) {
        texture t;
        // Leave garbage behind in a buffer of the same size, which the
        // allocator is likely to hand out again.
        if (c.bytes > 0) std::memset(t.allocate_bytes(c.bytes), 0xab, c.bytes);
        // Set to 4 beforehand, so that reading 1 afterwards proves allocate resets the rows to
        // tightly packed.
        t.m_row_alignment = 4;
        unsigned char* p = t.allocate(c.width, c.height, c.bpp);
        ASSERT_NE(nullptr, p) << c.width << " x " << c.height;
        EXPECT_EQ(p, t.m_data);
        EXPECT_EQ(c.width, t.m_width);
        EXPECT_EQ(c.height, t.m_height);
        EXPECT_EQ(c.bpp, t.m_bpp);
        EXPECT_EQ(1, t.m_row_alignment);
        int nonzero = 0;
        for (int i = 0; i < c.bytes; ++i) nonzero += p[i] != 0;
        EXPECT_EQ(0, nonzero) << c.width << " x " << c.height;
    }
}

TEST(Image, ReplacingTheBufferReleasesTheOldOneFirst) {
    struct {
        const char* name;
        bool succeeds;
        bool out_of_memory;
        // Each case replaces a 4 x 4 32-bit buffer. Only a successful allocate takes on new sizes;
        // every other case leaves 4 x 4 x 32 in place. 100000 x 100000 x 4 bytes and a negative
        // width fail without the hook, and they log the same message as a real out-of-memory
        // failure.
        std::function<unsigned char*(texture&)> replace;
        int width, height, bpp;  // afterwards
    } cases[] = {
        {"allocate", true, false, [](texture& t) { return t.allocate(8, 8, 24); }, 8, 8, 24},
        {"allocate too large", false, false, [](texture& t) { return t.allocate(100000, 100000, 32); }, 4, 4, 32},
        {"allocate negative", false, false, [](texture& t) { return t.allocate(-4, 4, 32); }, 4, 4, 32},
        {"allocate out of memory", false, true, [](texture& t) { return t.allocate(8, 8, 32); }, 4, 4, 32},
        {"allocate_bytes", true, false, [](texture& t) { return t.allocate_bytes(10); }, 4, 4, 32},
        {"allocate_bytes out of memory", false, true, [](texture& t) { return t.allocate_bytes(10); }, 4, 4, 32},
        {"set_data", true, false,
         [](texture& t) {
             t.set_data(new unsigned char[3]());
             return t.m_data;
         },
         4, 4, 32},
    };
    for (const auto& c : cases) {
        test_support::clear_log();
        texture t;
        const unsigned char* old = t.allocate(4, 4, 32);
        ASSERT_NE(nullptr, old);
        // Clears the record of earlier frees, so that was_released(old) reports only what the
        // replacement did.
        allocation_hook::forget_releases();
        unsigned char* p;
        // The failing hook covers only the replacing call. The initial 4 x 4 allocation and the
        // checks that follow allocate normally.
        if (c.out_of_memory) {
            allocation_hook::nothrow_failure failing;
            p = c.replace(t);
        } else {
            p = c.replace(t);
        }
        // The old buffer is freed even when the replacement fails, and then m_data holds the null
        // that replace returned.
        EXPECT_TRUE(allocation_hook::was_released(old)) << c.name;
        EXPECT_EQ(p, t.m_data) << c.name;
        EXPECT_EQ(c.succeeds, p != nullptr) << c.name;
        EXPECT_EQ(c.width, t.m_width) << c.name;
        EXPECT_EQ(c.height, t.m_height) << c.name;
        EXPECT_EQ(c.bpp, t.m_bpp) << c.name;
        if (c.succeeds) {
            EXPECT_TRUE(test_support::read_log().empty()) << c.name;
        } else {
            EXPECT_EQ(std::vector<std::string>{"<!> Unable to allocate memory for texture"}, test_support::log_lines())
                << c.name;
        }
    }
}

TEST(Image, AllocateBytesLeavesTheSizesAlone) {
    texture t;
    t.allocate(2, 3, 24);
    // 40 bytes is larger than the 18 that 2 x 3 x 24 bits needs. The sizes stay as they were,
    // which is how the later tests give a picture padded rows.
    unsigned char* p = t.allocate_bytes(40);
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(2, t.m_width);
    EXPECT_EQ(3, t.m_height);
    EXPECT_EQ(24, t.m_bpp);
    for (int i = 0; i < 40; ++i) ASSERT_EQ(0, p[i]) << "byte " << i;
}

TEST(Image, SetDataWithTheHeldBufferKeepsIt) {
    texture t;
    unsigned char* p = t.allocate(2, 2, 32);
    allocation_hook::forget_releases();
    // Passing the buffer the texture already holds must not free it. Otherwise m_data would point
    // at freed memory.
    t.set_data(p);
    EXPECT_FALSE(allocation_hook::was_released(p));
    EXPECT_EQ(p, t.m_data);
}

TEST(Texture, StartsEmpty) {
    texture t;
    EXPECT_EQ(0, t.m_width);
    EXPECT_EQ(0, t.m_height);
    EXPECT_EQ(0, t.m_bpp);
    EXPECT_EQ(nullptr, t.m_data);
    EXPECT_EQ(0u, t.m_id);
}

TEST(Texture, UploadBuildsMipmapsWithFiltersByFormat) {
    // Fails the test when no display can be opened, and resets GL state between tests.
    ASSERT_TRUE(prepare_gl());
    struct {
        bool with_alpha;
        int min_filter;
    } cases[] = {{false, GL_LINEAR_MIPMAP_LINEAR}, {true, GL_LINEAR}};
    for (const auto& c : cases) {
        test_support::clear_log();
        std::unique_ptr<texture> t(make_texture(16, 8, c.with_alpha, [](int x, int y) {
            return rgba{x * 16, y * 32, 7, 200};
        }));
        // A non-default unpack alignment. Upload may change it while it works, but it must put
        // back 8.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
        t->upload();
        ASSERT_NE(0u, t->m_id);
        GLint bound = 0, alignment = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
        EXPECT_EQ(static_cast<GLint>(t->m_id), bound);
        EXPECT_EQ(8, alignment) << "the unpack alignment is restored";
        EXPECT_EQ(c.min_filter, texture_parameter(t->m_id, GL_TEXTURE_MIN_FILTER)) << c.with_alpha;
        EXPECT_EQ(GL_LINEAR, texture_parameter(t->m_id, GL_TEXTURE_MAG_FILTER));
        EXPECT_EQ(GL_REPEAT, texture_parameter(t->m_id, GL_TEXTURE_WRAP_S));
        EXPECT_EQ(GL_REPEAT, texture_parameter(t->m_id, GL_TEXTURE_WRAP_T));
        EXPECT_EQ(GL_RGBA8, texture_level_parameter(t->m_id, 0, GL_TEXTURE_INTERNAL_FORMAT));
        // 16 x 8 gives widths 16, 8, 4, 2 and 1 for levels 0 to 4, so level 4 is 1 wide.
        EXPECT_EQ(8, texture_level_parameter(t->m_id, 1, GL_TEXTURE_WIDTH)) << "mipmap level 1";
        EXPECT_EQ(1, texture_level_parameter(t->m_id, 4, GL_TEXTURE_WIDTH)) << "mipmap level 4";
        int w = 0, h = 0;
        const std::vector<unsigned char> pixels = read_texture(t->m_id, &w, &h);
        ASSERT_EQ(16 * 8 * 4u, pixels.size());
        // (3 x 16 + 5) x 4 = 212, the first byte of texel (5, 3). Its expected colour is red 5 x
        // 16 = 80 and green 3 x 32 = 96, and an RGB picture reads back with alpha 255.
        const unsigned char* p = &pixels[(3 * 16 + 5) * 4];  // x = 5, y = 3
        EXPECT_EQ((std::vector<int>{80, 96, 7, c.with_alpha ? 200 : 255}), (std::vector<int>{p[0], p[1], p[2], p[3]}));
        EXPECT_EQ(std::vector<std::string>{upload_line(16, 8, t->m_id)}, test_support::log_lines());
        EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
    }
}

TEST(Texture, EveryUploadMakesANewName) {
    ASSERT_TRUE(prepare_gl());
    std::unique_ptr<texture> t(make_texture(4, 4, false, [](int, int) { return rgba{1, 2, 3, 4}; }));
    t->upload();
    const unsigned int first = t->m_id;
    // Uploading again generates a fresh name, and the first name stays a texture, since nothing
    // deletes it.
    t->upload();
    EXPECT_NE(first, t->m_id);
    EXPECT_TRUE(glIsTexture(first));
    EXPECT_TRUE(glIsTexture(t->m_id));
}

TEST(Texture, UploadWithoutPixelsOnlyMakesAName) {
    ASSERT_TRUE(prepare_gl());
    std::unique_ptr<texture> other(make_texture(2, 2, false, [](int, int) { return rgba{0, 0, 0, 0}; }));
    other->upload();
    test_support::clear_log();
    texture t;
    // With format 1 and no pixels, upload only generates a name. It binds nothing, so the texture
    // from the earlier upload stays bound, and nothing is logged.
    t.m_format = 1;
    t.upload();
    EXPECT_NE(0u, t.m_id);
    EXPECT_NE(other->m_id, t.m_id);
    EXPECT_FALSE(glIsTexture(t.m_id)) << "the name was never bound";
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLint>(other->m_id), bound);
    EXPECT_TRUE(test_support::read_log().empty());
}

// A 32-bit picture is minified from its full-size level alone: one with a
// side past its m_max_side is drawn from a copy reduced to that side, so that
// however far apart its texels are fetched, they lie within a small texture.
// Pictures within the limit, of 24 bits or without one upload whole.
TEST(Texture, A32BitPicturePastItsLimitIsDrawnFromAReducedCopy) {
    // Worked cases: 64 x 40 with limit 16 becomes 16 x 16. 64 x 8 becomes 16 x 8, since 8 is
    // already within the limit. 16 x 16 is not reduced. A limit of 0 means no limit, and 40
    // becomes 32 there. RGB pictures ignore the limit.
    ASSERT_TRUE(prepare_gl());
    const struct {
        int width, height;
        bool with_alpha;
        int max_side;
        int drawn_width, drawn_height;  // level 0
        rgba colour;                    // of every pixel
    } cases[] = {
        {64, 40, true, 16, 16, 16, {10, 200, 30, 0}}, {64, 8, true, 16, 16, 8, {10, 200, 30, 0}},
        {16, 16, true, 16, 16, 16, {10, 200, 30, 0}}, {64, 40, true, 0, 64, 32, {10, 200, 30, 0}},
        {64, 40, false, 16, 64, 32, {10, 200, 30, 0}},
        {64, 64, true, 16, 16, 16, {0, 0, 0, 0}},  // zeros take a path of their own
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + (c.with_alpha ? " RGBA" : " RGB") +
                     " at most " + std::to_string(c.max_side));
        test_support::clear_log();
        std::unique_ptr<texture> t(
            make_texture(c.width, c.height, c.with_alpha, [&](int, int) { return c.colour; }));
        // Set before upload, which is where the limit is read.
        t->m_max_side = c.max_side;
        t->upload();
        EXPECT_EQ(c.drawn_width, texture_level_parameter(t->m_id, 0, GL_TEXTURE_WIDTH));
        EXPECT_EQ(c.drawn_height, texture_level_parameter(t->m_id, 0, GL_TEXTURE_HEIGHT));
        // The minifying filter depends only on the alpha channel, whether or not the picture was
        // reduced.
        EXPECT_EQ(c.with_alpha ? GL_LINEAR : GL_LINEAR_MIPMAP_LINEAR,
                  texture_parameter(t->m_id, GL_TEXTURE_MIN_FILTER));
        int w = 0, h = 0;
        const std::vector<unsigned char> pixels = read_texture(t->m_id, &w, &h);
        ASSERT_FALSE(pixels.empty());
        // Every pixel has the same colour, so a reduced copy must keep it exactly. The first texel
        // stands for all of them.
        EXPECT_EQ((std::vector<int>{c.colour.r, c.colour.g, c.colour.b, c.with_alpha ? c.colour.a : 255}),
                  (std::vector<int>{pixels[0], pixels[1], pixels[2], pixels[3]}));
        std::vector<std::string> log;
        // The reduction line comes before the upload line, and only for RGBA pictures that were
        // narrowed. For example 64 x 8 with limit 16 logs "drawn from a copy of 16 x 8", while 16
        // x 16 logs nothing extra.
        if (c.drawn_width < c.width && c.with_alpha)
            log.push_back("<-> texture (width " + std::to_string(c.width) + ", height " + std::to_string(c.height) +
                          ") is drawn from a copy of " + std::to_string(c.drawn_width) + " x " +
                          std::to_string(c.drawn_height));
        log.push_back(upload_line(c.width, c.height, t->m_id));
        EXPECT_EQ(log, test_support::log_lines());
        EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
    }
}

// Row lengths that are not a multiple of 4 bytes must not be read as if they
// were padded: the level-0 picture comes back exactly as given.
TEST(Texture, RowsOfAnyLengthUploadExactly) {
    ASSERT_TRUE(prepare_gl());
    struct {
        int width, height;
        bool with_alpha;
        int row_alignment;  // of the pixel rows handed over
    } cases[] = {
        {1, 4, false, 1}, {2, 4, false, 1}, {2, 2, false, 4}, {1, 8, false, 4}, {2, 4, true, 1},
    };
    for (const auto& c : cases) {
        const int channels = c.with_alpha ? 4 : 3;
        // Row bytes rounded up to the alignment. For example 2 x 2 RGB at alignment 4 has 6 bytes
        // of pixels in an 8-byte row, and 1 x 8 RGB has 3 bytes in a 4-byte row.
        const int row = (c.width * channels + c.row_alignment - 1) / c.row_alignment * c.row_alignment;
        // Gives each channel of each texel its own value. For the largest case, 2 x 4, the maximum
        // is 10 + 180 + 20 + 21 = 231, which still fits in a byte.
        auto value = [](int x, int y, int k) { return 10 + 60 * k + 20 * x + 3 * y; };
        texture t;
        t.allocate(c.width, c.height, 8 * channels);
        // allocate sets the sizes and resets the row alignment to 1. allocate_bytes then swaps in
        // a buffer large enough for the padded rows while keeping those sizes.
        t.allocate_bytes(row * c.height);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                for (int k = 0; k < channels; ++k) t.m_data[y * row + x * channels + k] = value(x, y, k);
        t.m_format = c.with_alpha ? 1 : 0;
        // Set only after both allocations, because allocate would have reset it.
        t.m_row_alignment = c.row_alignment;
        t.upload();
        int w = 0, h = 0;
        const std::vector<unsigned char> pixels = read_texture(t.m_id, &w, &h);
        ASSERT_EQ(c.width, w);
        ASSERT_EQ(c.height, h);
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                for (int k = 0; k < 4; ++k) {
                    // An RGB picture reads back with alpha 255.
                    const int expected = k < channels ? value(x, y, k) : 255;
                    EXPECT_EQ(expected, pixels[(y * c.width + x) * 4 + k])
                        << c.width << " x " << c.height << " rows aligned to " << c.row_alignment << ": pixel (" << x
                        << ", " << y << ") channel " << k;
                }
            }
        }
    }
}

// Sizes that are not powers of two are rescaled by GLU; the rescaled picture
// must still be the same smooth gradient, with no row sheared or channel
// mixed up.
TEST(Texture, PicturesOfAnyWidthUploadUndistorted) {
    ASSERT_TRUE(prepare_gl());
    struct {
        int width, height;
        bool with_alpha;
    } cases[] = {{100, 60, false}, {101, 60, false}, {102, 60, false}, {101, 60, true}, {33, 17, false}};
    for (const auto& c : cases) {
        // Straight-line gradients. Red runs 0 to 202 across at most 102 columns, blue falls from
        // 250, and green runs from 0 to 236 down the rows. Every value stays within a byte, so any
        // sheared row or swapped channel moves texels far outside the tolerance.
        auto red = [](double x) { return 2.0 * x; };
        auto green = [&](double y) { return 236.0 * y / (c.height - 1); };
        auto blue = [](double x) { return 250.0 - 2.0 * x; };
        std::unique_ptr<texture> t(make_texture(c.width, c.height, c.with_alpha, [&](int x, int y) {
            return rgba{int(red(x)), int(green(y) + 0.5), int(blue(x)), 255};
        }));
        test_support::clear_log();
        t->upload();
        EXPECT_EQ(std::vector<std::string>{upload_line(c.width, c.height, t->m_id)}, test_support::log_lines());
        int w = 0, h = 0;
        const std::vector<unsigned char> pixels = read_texture(t->m_id, &w, &h);
        ASSERT_GT(w, 0);
        ASSERT_GT(h, 0);
        int bad = 0;
        // The two outermost texels on each side are skipped. Only the interior is held to within 6
        // of the gradient.
        for (int j = 2; j < h - 2; ++j) {
            for (int i = 2; i < w - 2; ++i) {
                // Maps the centre of texel i back into source pixel coordinates. Were a 100-pixel
                // width stored as 128 texels, texel 64 would give 64.5 x 100 / 128 - 0.5, about
                // 49.9.
                const double sx = (i + 0.5) * c.width / w - 0.5, sy = (j + 0.5) * c.height / h - 0.5;
                const unsigned char* p = &pixels[(j * w + i) * 4];
                const bool near = std::fabs(p[0] - red(sx)) <= 6 && std::fabs(p[1] - green(sy)) <= 6 &&
                                  std::fabs(p[2] - blue(sx)) <= 6 && p[3] == 255;
                // Every mismatch is counted, but only the first three are described.
                if (!near && bad++ < 3)
                    ADD_FAILURE() << c.width << " x " << c.height << " as " << w << " x " << h << ": texel (" << i
                                  << ", " << j << ") is (" << int(p[0]) << ", " << int(p[1]) << ", " << int(p[2])
                                  << ", " << int(p[3]) << "), expected about (" << red(sx) << ", " << green(sy)
                                  << ", " << blue(sx) << ", 255)";
            }
        }
        EXPECT_EQ(0, bad) << c.width << " x " << c.height;
    }
}

// Impostor pictures start as zero-filled buffers, which upload gives their
// levels directly; the texture must be the one gluBuild2DMipmaps would build.
TEST(Texture, ZeroPicturesUploadAsGluBuild2DMipmapsWouldBuildThem) {
    ASSERT_TRUE(prepare_gl());
    struct {
        int width, height, bpp, format, row_alignment;
        // Each case names the byte set to 200, or -1 when every byte stays zero.
        int nonzero_byte;  // -1: all zero
    } cases[] = {
        {128, 128, 32, 1, 1, -1}, {64, 16, 32, 1, 1, -1}, {4, 32, 24, 0, 1, -1},
        {5, 4, 24, 0, 4, -1},     // not a power of two: GLU scales it
        {2, 2, 24, 0, 4, 15},     // a set padding byte past the pixels of the last row
        {8, 8, 32, 1, 1, 255},    // one texel not zero
    };
    for (const auto& c : cases) {
        const std::string what = std::to_string(c.width) + " x " + std::to_string(c.height) + " format " +
                                 std::to_string(c.format) + " byte " + std::to_string(c.nonzero_byte);
        texture t;
        // Rows padded to the alignment, as the loaders lay them out.
        const int row = (c.width * c.bpp / 8 + c.row_alignment - 1) / c.row_alignment * c.row_alignment;
        ASSERT_NE(nullptr, t.allocate_bytes(row * c.height));
        // The sizes are set by hand because allocate would reset m_row_alignment and reallocate
        // the buffer.
        t.m_width = c.width;
        t.m_height = c.height;
        t.m_bpp = c.bpp;
        t.m_format = c.format;
        t.m_row_alignment = c.row_alignment;
        if (c.nonzero_byte >= 0) t.m_data[c.nonzero_byte] = 200;
        t.upload();

        // The reference: GLU's build of the same bytes under the same unpacking.
        GLuint reference = 0;
        glGenTextures(1, &reference);
        glBindTexture(GL_TEXTURE_2D, reference);
        // The reference reads the same padded rows under the same alignment. Afterwards the
        // alignment goes back to 4, the state prepare_gl leaves.
        glPixelStorei(GL_UNPACK_ALIGNMENT, c.row_alignment);
        gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA8, c.width, c.height, c.format == 1 ? GL_RGBA : GL_RGB,
                          GL_UNSIGNED_BYTE, t.m_data);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        // The reference gets the parameters upload gives its texture, so every parameter compared
        // below must match.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, c.format == 1 ? GL_LINEAR : GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);

        // The level range and LOD limits are compared too. Giving the levels directly must not
        // leave the texture with a different range from GLU's.
        for (int name : {GL_TEXTURE_MIN_FILTER, GL_TEXTURE_MAG_FILTER, GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T,
                         GL_TEXTURE_BASE_LEVEL, GL_TEXTURE_MAX_LEVEL, GL_TEXTURE_MIN_LOD, GL_TEXTURE_MAX_LOD})
            EXPECT_EQ(texture_parameter(reference, name), texture_parameter(t.m_id, name)) << what << " " << name;
        // Ten levels cover the largest case, 128 x 128 with levels 0 to 7. Levels past the last
        // report width 0 on both sides, which shows that upload added no extra level.
        for (int level = 0; level < 10; ++level) {
            for (int name : {GL_TEXTURE_WIDTH, GL_TEXTURE_HEIGHT, GL_TEXTURE_INTERNAL_FORMAT, GL_TEXTURE_RED_SIZE,
                             GL_TEXTURE_ALPHA_SIZE})
                EXPECT_EQ(texture_level_parameter(reference, level, name), texture_level_parameter(t.m_id, level, name))
                    << what << " level " << level << " " << name;
            const int width = texture_level_parameter(t.m_id, level, GL_TEXTURE_WIDTH);
            const int height = texture_level_parameter(t.m_id, level, GL_TEXTURE_HEIGHT);
            // Missing levels have no texels to compare.
            if (width == 0) continue;
            std::vector<unsigned char> ours(size_t(width) * height * 4), theirs(ours.size());
            // Pack alignment 1 makes read-back tightly packed, width x height x 4 bytes.
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glBindTexture(GL_TEXTURE_2D, t.m_id);
            glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, ours.data());
            glBindTexture(GL_TEXTURE_2D, reference);
            glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, theirs.data());
            EXPECT_EQ(theirs, ours) << what << " level " << level;
        }
        EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError()) << what;
    }
}

// A picture whose sides are not powers of two is scaled to the sides GLU
// gives it before GLU builds its mipmaps: the texture is the one
// gluBuild2DMipmaps builds from the picture itself, but for the rounding of
// its averages (GLU truncates them, ours round to the nearest: each texel is
// GLU's or one more), and but for GLU's fault of leaving the last row black
// when one side keeps its size (the last row here is the picture's).
TEST(Texture, ScaledPicturesUploadAsGluScalesThem) {
    ASSERT_TRUE(prepare_gl());
    // glu_blackens_last_row marks the cases where one side keeps its size, such as the 64 of 100 x
    // 64 and the 4 of 5 x 4.
    struct {
        int width, height;
        bool with_alpha;
        bool glu_blackens_last_row;
    } cases[] = {{100, 60, false, false}, {101, 61, true, false}, {700, 390, false, false},
                 {1500, 97, false, false}, {100, 64, false, true}, {5, 4, true, true}};
    for (const auto& c : cases) {
        const std::string what = std::to_string(c.width) + " x " + std::to_string(c.height);
        std::unique_ptr<texture> t(make_texture(c.width, c.height, c.with_alpha, [](int x, int y) {
            // Every channel varies independently, alpha included, so a channel mixed up anywhere
            // in scaling shows up.
            return rgba{(x * 37 + y * 11) & 255, (x * 5 + y * 53) & 255, (x ^ y) & 255, (x * y) & 255};
        }));
        const size_t bytes = size_t(c.width) * c.height * (c.with_alpha ? 4 : 3);
        // A copy of the bytes as handed over. The reference is built from it whatever upload does
        // with m_data.
        const std::vector<unsigned char> pixels(t->m_data, t->m_data + bytes);
        t->upload();
        GLuint reference = 0;
        glGenTextures(1, &reference);
        glBindTexture(GL_TEXTURE_2D, reference);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA8, c.width, c.height, c.with_alpha ? GL_RGBA : GL_RGB,
                          GL_UNSIGNED_BYTE, pixels.data());
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        int w = 0, h = 0, rw = 0, rh = 0;
        const std::vector<unsigned char> ours = read_texture(t->m_id, &w, &h);
        const std::vector<unsigned char> theirs = read_texture(reference, &rw, &rh);
        ASSERT_EQ(rw, w) << what;
        ASSERT_EQ(rh, h) << what;
        // upload_side gives the side both builds scale to, checked here for each dimension.
        EXPECT_EQ(static_cast<int>(upload_side(c.width)), w) << what;
        EXPECT_EQ(static_cast<int>(upload_side(c.height)), h) << what;
        const size_t last_row = size_t(w) * (h - 1) * 4;
        int unlike = 0, last_row_dark = 0;
        for (size_t i = 0; i < ours.size(); ++i) {
            if (c.glu_blackens_last_row && i >= last_row) {
                // In GLU's blackened last row only the colour bytes are counted; alpha, byte 3 of
                // each texel, is skipped. Every one of those w x 3 bytes must be zero.
                last_row_dark += theirs[i] == 0 && i % 4 != 3;
                continue;
            }
            const int d = ours[i] - theirs[i];
            // ours minus theirs may only be 0, or 1 where GLU truncated an average that ours
            // rounded up.
            unlike += d != 0 && d != 1;
        }
        EXPECT_EQ(0, unlike) << what << ": texels neither GLU's nor one more";
        if (c.glu_blackens_last_row) {
            EXPECT_EQ(w * 3, last_row_dark) << what << ": GLU's last row is black";
            // Ours is the picture's last row: its row above, scaled alike.
            int unlike_above = 0;
            for (int x = 0; x < w; ++x)
                for (int k = 0; k < 3; ++k)
                    unlike_above += ours[last_row + x * 4 + k] == 0 && ours[last_row - size_t(w) * 4 + x * 4 + k] != 0;
            EXPECT_LT(unlike_above, w) << what;
        }
    }
}

// Scaling a large picture asks every few rows whether to stop. Asked to,
// the upload ends there: the texture has its name and no picture, nothing is
// logged, and the unpacking is as it was.
TEST(Texture, AStopAskedForWhileAPictureIsScaledEndsTheUpload) {
    ASSERT_TRUE(prepare_gl());
    // Asked to stop at the first question, at the fifth, and never.
    for (int yes_from : {1, 5, 1000000}) {
        std::unique_ptr<texture> t(
            make_texture(1000, 600, false, [](int x, int y) { return rgba{x & 255, y & 255, 9, 255}; }));
        // question.asked counts the questions. The test expects the upload to end as soon as that
        // count reaches yes_from.
        stop_after question{yes_from};
        // The scope makes question the observer that upload asks, for as long as scope lives.
        const loading_observer_scope scope(&question);
        test_support::clear_log();
        glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
        t->upload();
        GLint alignment = 0;
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
        EXPECT_EQ(8, alignment);
        const bool stopped = yes_from <= question.asked;
        // 1000 x 600 is scaled to 1024 x 512. At one question every 16 of the 512 rows, an upload
        // that is never stopped asks 32 times.
        EXPECT_EQ(stopped ? yes_from : 512 / 16, question.asked) << "a question every 16 of the 512 rows";
        EXPECT_NE(0u, t->m_id);
        // A stopped upload leaves level 0 empty, width 0, even though the name exists.
        EXPECT_EQ(stopped ? 0 : 1024, texture_level_parameter(t->m_id, 0, GL_TEXTURE_WIDTH)) << yes_from;
        EXPECT_EQ(stopped, test_support::read_log().empty()) << test_support::read_log();
        // Back to the default alignment of 4 before the next case sets 8 again.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    }
}
