// A picture file and its bytes in memory go through one path: loading the
// file and decoding its bytes give the same result, the same picture and the
// same log, for every format, for files that load and files that are
// refused, made by the tests or written by other programs.
#include "hostile_inputs.h"
#include "image/image_loader.h"
#include "image/image_fixtures.h"
#include "image/picture_work.h"

#include <filesystem>

using namespace fixtures;
using test_support::clear_log;
using test_support::read_log;

namespace {

struct outcome {
    bool loaded;
    int width, height, bpp, format;
    bytes pixels;
    std::string log;
    unsigned long long work;
};

outcome from_file(const std::string& name, const bytes& data) {
    write(name, data);
    texture t;
    picture_work work;
    clear_log();
    const bool loaded = load_image(name.c_str(), &t, &work);
    return {loaded, t.m_width, t.m_height, t.m_bpp, t.m_format, loaded ? tight_pixels(t) : bytes(), read_log(),
            work.done()};
}

outcome from_memory(const std::string& name, const bytes& data) {
    texture t;
    picture_work work;
    clear_log();
    const bool loaded = decode_image(data.data(), data.size(), name.c_str(), &t, &work);
    return {loaded, t.m_width, t.m_height, t.m_bpp, t.m_format, loaded ? tight_pixels(t) : bytes(), read_log(),
            work.done()};
}

void expect_same(const std::string& name, const bytes& data) {
    SCOPED_TRACE(name);
    const outcome file = from_file(name, data);
    const outcome memory = from_memory(name, data);
    EXPECT_EQ(file.loaded, memory.loaded);
    EXPECT_EQ(file.width, memory.width);
    EXPECT_EQ(file.height, memory.height);
    EXPECT_EQ(file.bpp, memory.bpp);
    EXPECT_EQ(file.format, memory.format);
    EXPECT_TRUE(file.pixels == memory.pixels);
    EXPECT_EQ(file.log, memory.log);
    EXPECT_EQ(file.work, memory.work);
}

bytes pattern(size_t n) {
    bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>((i * 29 + 3) % 191);  // no run bytes
    return b;
}

// A few files of every format and loader: plain ones, each row order, and
// the damaged and odd ones where a second reading of the header could
// disagree with the decoder's.
std::vector<std::pair<std::string, bytes>> made_files() {
    bmp_fields bmp24;
    bmp24.width = 3;
    bmp24.height = -2;
    bmp24.pixels = pattern(24);
    bmp_fields bmp8;
    bmp8.width = 5;
    bmp8.height = 2;
    bmp8.bpp = 8;
    bmp8.table = pattern(1024);
    bmp8.gap = 37;
    bmp8.pixels = pattern(16);
    bytes rle = {0x81, 1, 2, 3, 0x02};
    const bytes raw = pattern(9);
    rle.insert(rle.end(), raw.begin(), raw.end());
    const bytes good_pcx = indexed_pcx(3, 2, 4, {1, 2, 3, 99, 0xC4, 7});
    const bytes good_jpeg = hostile::jpeg(64, 48, 3, hostile::jpeg_coding::baseline);
    return {
        {"raw.tga", tga_true_colour(2, 3, 2, 24, pattern(18), 0x20)},
        {"raw32.tga", tga_true_colour(2, 2, 2, 32, pattern(16), 0x10)},
        {"rle.tga", tga_true_colour(10, 5, 1, 24, rle)},
        {"mapped.tga", tga_mapped(3, 2, pattern(768), pattern(6))},
        {"short.tga", tga_true_colour(2, 3, 3, 24, pattern(20))},
        {"bmp24.bmp", bmp(bmp24)},
        {"bmp8.bmp", bmp(bmp8)},
        {"plain.pcx", good_pcx},
        // Runs that store nothing before the index: the file holds a
        // picture of index 5, whatever a plan of two bytes an index reads.
        {"empty-runs.pcx", indexed_pcx(1, 1, 1, {0xC0, 0x00, 0xC0, 0x00, 0x05, 0x00})},
        {"short-runs.pcx", bytes(good_pcx.begin(), good_pcx.begin() + 900)},
        {"colour.jpg", good_jpeg},
        {"progressive.jpg", hostile::jpeg(64, 48, 3, hostile::jpeg_coding::arithmetic_progressive)},
        {"refined-again.jpg", hostile::jpeg_repeated_refinements(64, 16, 3)},
        {"many-scans.jpg", hostile::jpeg_repeated_first_scans(64, 16, 20)},
        {"cut.jpg", bytes(good_jpeg.begin(), good_jpeg.begin() + good_jpeg.size() / 2)},
    };
}

TEST(OnePath, AFileAndItsBytesInMemoryGiveTheSameResult) {
    for (const auto& f : made_files()) expect_same(f.first, f.second);
}

TEST(OnePath, TheSameForEveryThirdPartyPicture) {
    int compared = 0;
    for (const auto& entry : std::filesystem::directory_iterator(test_support::data_path("image"))) {
        const std::string name = entry.path().filename().string();
        if (name == "LICENSES.md") continue;
        const std::string text = test_support::read_file(entry.path().string());
        expect_same(name, bytes(text.begin(), text.end()));
        ++compared;
    }
    EXPECT_GT(compared, 60);
}

TEST(OnePath, RunsThatStoreNothingAreRead) {
    // The runs 0xC0 0x00 store no index; the pixel is the 5 after them, red
    // 5 in this palette, read from the file and from memory alike.
    const bytes file = indexed_pcx(1, 1, 1, {0xC0, 0x00, 0xC0, 0x00, 0x05, 0x00});
    ASSERT_EQ(903u, file.size());
    const outcome loaded = from_file("empty-runs.pcx", file);
    ASSERT_TRUE(loaded.loaded) << loaded.log;
    EXPECT_EQ(rgb({5, 250, 5 ^ 0x55}), loaded.pixels);
}

}  // namespace
