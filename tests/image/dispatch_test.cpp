// load_image's choice of loader, its reset of the texture, and flip_vertical.
#include "image/image_loader.h"
#include "image/image_fixtures.h"

#include <filesystem>

using namespace fixtures;
using test_support::clear_log;
using test_support::read_log;

namespace {

bytes small_tga() { return tga_true_colour(2, 2, 2, 24, bytes(12, 7)); }

bytes small_bmp() {
    bmp_fields s;
    s.width = 1;
    s.height = 1;
    s.pixels = rgb({1, 2, 3, 0});
    return bmp(s);
}

bytes small_pcx() {
    pcx_fields s;
    return pcx(s, rgb({5}), index_palette());
}

bytes small_jpg() { return encode_jpeg(8, 8, JCS_RGB, 3, bytes(8 * 8 * 3, 128)); }

struct dispatch_case {
    const char* name;
    bytes (*content)();  // null: no file is written
    bool loads;
    const char* log_text;  // a line the load must log
};

const dispatch_case k_dispatch[] = {
    {"skin.tga", small_tga, true, "loading skin.tga in loadUncompressedTGA()"},
    {"skin.TGA", small_tga, true, "loading skin.TGA in loadUncompressedTGA()"},
    {"skin.Tga", small_tga, false, "<!> skin.Tga does not end in \".tga\", \".bmp\" or \"pcx\""},
    {"picture.jpeg", small_jpg, false, "<!> picture.jpeg does not end in \".tga\", \".bmp\" or \"pcx\""},
    {"picture.png", nullptr, false, "<!> picture.png does not end in \".tga\", \".bmp\" or \"pcx\""},
    {"foobmp", small_bmp, true, "loading foobmp in load24bitBMP()"},
    {"wall.BMP", small_bmp, true, "loading wall.BMP in load24bitBMP()"},
    {"wall.pcx", small_pcx, true, "loading wall.pcx in load_pcx()"},
    {"wall.PCX", small_pcx, true, "loading wall.PCX in load_pcx()"},
    {"grass.jpg", small_jpg, true, "loading grass.jpg in load_jpg()"},
    {"grass.JPG", small_jpg, true, "grass.JPG loaded successfully"},
    {"pg", nullptr, false, "<!> pg does not end in \".tga\", \".bmp\" or \"pcx\""},
    {"", nullptr, false, "<!>  does not end in \".tga\", \".bmp\" or \"pcx\""},
};

TEST(LoadImage, PicksTheLoaderByTheLastThreeCharacters) {
    for (const dispatch_case& c : k_dispatch) {
        SCOPED_TRACE(c.name);
        if (c.content) write(c.name, c.content());
        clear_log();
        texture t;
        const bool loaded = load_image(c.name, &t);
        EXPECT_EQ(loaded, c.loads);
        EXPECT_NE(read_log().find(c.log_text), std::string::npos) << read_log();
        if (c.loads) {
            EXPECT_NE(t.m_data, nullptr);
            EXPECT_EQ(test_support::count_log_errors(), 0);
        } else {
            EXPECT_TRUE(refused_cleanly(loaded, t));
        }
    }
}

TEST(LoadImage, GrassPictureInASubfolderGoesToTheJpegLoader) {
    std::filesystem::create_directory("textures");
    write("textures/grass.jpg", small_jpg());
    clear_log();
    texture t;
    ASSERT_TRUE(load_image("textures/grass.jpg", &t));
    EXPECT_NE(read_log().find("textures/grass.jpg loaded successfully"), std::string::npos);
    EXPECT_EQ(t.m_width, 8);
}

TEST(LoadImage, ReleasesTheOldPictureAndResetsTheSizes) {
    texture t;
    ASSERT_NE(t.allocate(4, 4, 32), nullptr);
    t.m_format = 1;
    clear_log();
    EXPECT_TRUE(refused_cleanly(load_image("picture.png", &t), t));
    EXPECT_EQ(t.m_width, 0);
    EXPECT_EQ(t.m_height, 0);
    EXPECT_EQ(t.m_bpp, 0);
    EXPECT_EQ(t.m_format, 1);  // the format is left as it was
}

// The model loader tries a skin name as given, then with ".tga", then with
// ".jpg": the failures must leave the texture ready for the next try.
TEST(LoadImage, FailedLoadsLeaveTheTextureUsableForTheNextName) {
    write("bark.jpg", small_jpg());
    write("bark.tga", rgb({0, 0, 2, 0, 0, 0}));  // truncated header
    texture t;
    ASSERT_NE(t.allocate(2, 2, 24), nullptr);
    clear_log();
    EXPECT_TRUE(refused_cleanly(load_image("bark", &t), t));
    clear_log();
    EXPECT_TRUE(refused_cleanly(load_image("bark.tga", &t), t));
    clear_log();
    EXPECT_TRUE(refused_cleanly(load_image("missing.tga", &t), t));
    clear_log();
    ASSERT_TRUE(load_image("bark.jpg", &t));
    EXPECT_EQ(t.m_width, 8);
    EXPECT_EQ(t.m_height, 8);
    EXPECT_EQ(t.m_bpp, 24);
    EXPECT_EQ(t.m_format, 0);
    EXPECT_NEAR(t.m_data[0], 128, 2);
    EXPECT_EQ(test_support::count_log_errors(), 0);
}

// Rows are numbered bottom first; each row holds its own number in every byte.
void number_rows(texture* t, int width, int height, int bpp) {
    ASSERT_NE(t->allocate(width, height, bpp), nullptr);
    const size_t row = static_cast<size_t>(width) * bpp / 8;
    for (int y = 0; y < height; ++y)
        for (size_t i = 0; i < row; ++i) t->m_data[y * row + i] = static_cast<unsigned char>(y);
}

TEST(FlipVertical, ReversesTheRowOrder) {
    struct flip_case {
        int height;
        std::vector<int> rows_after;
    };
    const flip_case cases[] = {{1, {0}}, {2, {1, 0}}, {3, {2, 1, 0}}, {4, {3, 2, 1, 0}}, {5, {4, 3, 2, 1, 0}}};
    for (const flip_case& c : cases) {
        for (int bpp : {24, 32}) {
            SCOPED_TRACE(testing::Message() << c.height << " rows, " << bpp << " bits");
            texture t;
            number_rows(&t, 3, c.height, bpp);
            flip_vertical(&t);
            const size_t row = 3 * static_cast<size_t>(bpp) / 8;
            for (int y = 0; y < c.height; ++y)
                for (size_t i = 0; i < row; ++i) ASSERT_EQ(t.m_data[y * row + i], c.rows_after[y]) << "row " << y;
        }
    }
}

TEST(FlipVertical, KeepsPaddedRowsWhole) {
    // A 24-bit BMP picture keeps rows of 3 x width rounded up to 4 bytes.
    texture t;
    ASSERT_NE(t.allocate_bytes(8 * 3), nullptr);
    t.m_width = 2;
    t.m_height = 3;
    t.m_bpp = 24;
    t.m_row_alignment = 4;
    for (int y = 0; y < 3; ++y)
        for (int i = 0; i < 8; ++i) t.m_data[y * 8 + i] = static_cast<unsigned char>(10 * y + i);
    flip_vertical(&t);
    for (int y = 0; y < 3; ++y)
        for (int i = 0; i < 8; ++i) EXPECT_EQ(t.m_data[y * 8 + i], 10 * (2 - y) + i);
}

TEST(FlipVertical, DoesNothingWithoutAPicture) {
    texture t;
    t.m_width = 4;
    t.m_height = 4;
    t.m_bpp = 24;
    flip_vertical(&t);  // no buffer: must not touch memory
    EXPECT_EQ(t.m_data, nullptr);
}

}  // namespace
