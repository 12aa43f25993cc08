// Damaged files: every valid fixture cut at several lengths, and headers
// with absurd sizes. Each must fail with one error line and no pixel data,
// and must not read or write outside a buffer (run these under the
// sanitizers); the texture must then still take a good picture.
#include "image/image_loader.h"
#include "image/image_fixtures.h"

using namespace fixtures;
using test_support::clear_log;
using test_support::read_log;

namespace {

// One damaged file and the label shown in the trace when it is not refused.
struct damaged {
    std::string what;
    bytes file;
};

// Loads each damaged file as name, then the intact one into the same texture.
void expect_all_refused(const std::string& name, const bytes& intact, const std::vector<damaged>& files) {
    // Each case starts from a texture that already holds a 3 x 3, 32-bit picture, so the refusal
    // check also covers a texture that had pixels. Loading the intact file into the same texture
    // afterwards shows that the failed load left the texture usable.
    for (const damaged& d : files) {
        SCOPED_TRACE(d.what);
        texture t;
        ASSERT_NE(t.allocate(3, 3, 32), nullptr);
        // Both versions go under the same name, so the same loader is chosen for the damaged file
        // and the intact one.
        write(name, d.file);
        clear_log();
        EXPECT_TRUE(refused_cleanly(load_image(name.c_str(), &t), t));
        write(name, intact);
        clear_log();
        EXPECT_TRUE(load_image(name.c_str(), &t)) << read_log();
    }
}

// The file cut at each of the given lengths (negative: from the end).
std::vector<damaged> truncations(const bytes& file, std::initializer_list<long> lengths) {
    std::vector<damaged> out;
    for (long n : lengths) {
        // A negative length counts from the end: -1 on a 60-byte file keeps 59 bytes.
        const size_t keep = static_cast<size_t>(n >= 0 ? n : static_cast<long>(file.size()) + n);
        out.push_back({"cut to " + std::to_string(keep) + " of " + std::to_string(file.size()) + " bytes",
                       bytes(file.begin(), file.begin() + static_cast<long>(keep))});
    }
    return out;
}

bytes pattern(size_t n, int seed) {
    bytes b(n);
    // Values stay between 0 and 190; for example i = 27 with seed 1 gives 190.
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>((i * 7 + seed) % 191);  // no run bytes
    return b;
}

TEST(Damaged, Tga) {
    // TGA type 2 is uncompressed true colour and type 10 is run-length true colour. Both bodies
    // hold exactly 5 x 4 pixels.
    const bytes raw24 = tga_true_colour(2, 5, 4, 24, pattern(5 * 4 * 3, 1));
    const bytes raw32 = tga_true_colour(2, 5, 4, 32, pattern(5 * 4 * 4, 2));
    bytes packets;  // 20 pixels: a raw packet of 7, a run of 6, a raw packet of 7
    packets.push_back(6);
    const bytes raw_a = pattern(7 * 3, 3);
    packets.insert(packets.end(), raw_a.begin(), raw_a.end());
    // 133 is the run flag plus 5, so one colour (9, 9, 9) repeats for 6 pixels. The 6 after it
    // starts a raw packet of 7 pixels.
    packets.insert(packets.end(), {133, 9, 9, 9, 6});
    const bytes raw_b = pattern(7 * 3, 4);
    packets.insert(packets.end(), raw_b.begin(), raw_b.end());
    const bytes rle = tga_true_colour(10, 5, 4, 24, packets);
    const bytes mapped = tga_mapped(5, 4, pattern(768, 5), pattern(20, 6));

    // Cuts at 0 and 1 fall before any header, 17 stops one byte short of the 18-byte header, and
    // -1 drops the last pixel byte.
    expect_all_refused("d.tga", raw24, truncations(raw24, {0, 1, 11, 12, 17, 18, 30, -1}));
    expect_all_refused("d.tga", raw32, truncations(raw32, {17, 18, 50, -1}));
    // These cuts land inside packet headers, raw pixel runs and the repeated colour, as well as
    // near the end.
    expect_all_refused("d.tga", rle, truncations(rle, {17, 18, 19, 25, 40, 41, -4, -1}));
    // The 18-byte header plus the 768-byte colour map ends at 786, so 400 cuts inside the map and
    // 786 cuts right after it.
    expect_all_refused("d.tga", mapped, truncations(mapped, {17, 18, 400, 786, -1}));

    std::vector<damaged> sizes;
    for (int type : {2, 10}) {
        for (int depth : {24, 32}) {
            // Only 64 bytes of pixels, against sizes that need far more: 16384 x 16384 sits at the
            // size limit but its data is missing, and a single row of 16384 pixels needs at least
            // 49152 bytes.
            sizes.push_back({"65535 x 65535", tga_true_colour(type, 65535, 65535, depth, pattern(64, 0))});
            sizes.push_back(
                {"16384 x 16384 from 64 bytes", tga_true_colour(type, 16384, 16384, depth, pattern(64, 0))});
            sizes.push_back({"16384 x 1 from 64 bytes", tga_true_colour(type, 16384, 1, depth, pattern(64, 0))});
        }
    }
    // Colour-mapped cases with an empty colour map and no more than 64 pixel bytes.
    sizes.push_back({"colour-mapped 65535 x 65535", tga_mapped(65535, 65535, {}, pattern(64, 0))});
    sizes.push_back({"colour-mapped 16000 x 16000", tga_mapped(16000, 16000, {}, pattern(64, 0))});
    expect_all_refused("d.tga", raw24, sizes);
}

TEST(Damaged, Bmp) {
    bmp_fields s24;
    s24.width = 5;
    s24.height = 3;
    s24.pixels = pattern(16 * 3, 1);
    const bytes rgb24 = bmp(s24);
    bmp_fields s8;
    s8.width = 5;
    s8.height = -3;
    s8.bpp = 8;
    s8.table = pattern(1024, 2);
    s8.pixels = pattern(8 * 3, 3);
    const bytes pal8 = bmp(s8);
    // 14 is the file header and 54 ends both headers, so 13 and 53 stop one byte short of each.
    expect_all_refused("d.bmp", rgb24, truncations(rgb24, {0, 1, 2, 13, 14, 30, 53, 54, 60, -1}));
    // Pixels start at 54 + 1024 = 1078, so 1077 leaves the colour table one byte short.
    expect_all_refused("d.bmp", pal8, truncations(pal8, {20, 54, 100, 1077, 1078, -1}));

    std::vector<damaged> sizes;
    auto with = [](bmp_fields s, int width, int height) {
        s.width = width;
        s.height = height;
        return bmp(s);
    };
    for (const bmp_fields& s : {s24, s8}) {
        // Each size is tried with the 24-bit and the 8-bit headers; the intact file reloaded after
        // each is the 24-bit one.
        sizes.push_back({"3000000 x 2000000", with(s, 3000000, 2000000)});
        sizes.push_back({"16384 x 16384 from a small file", with(s, 16384, 16384)});
        sizes.push_back({"16384 x -16384 from a small file", with(s, 16384, -16384)});
        // INT32_MIN cannot be negated in 32 bits, which matters for negative heights that mean
        // rows stored top first.
        sizes.push_back({"height INT_MIN", with(s, 5, INT32_MIN)});
        sizes.push_back({"width INT_MAX", with(s, INT32_MAX, 3)});
        sizes.push_back({"width INT_MIN", with(s, INT32_MIN, 3)});
    }
    bytes far_offset = rgb24;
    // Bytes 10-13 hold the offset of the pixel rows, little-endian; all 0xFF makes it 0xFFFFFFFF.
    far_offset[10] = far_offset[11] = far_offset[12] = far_offset[13] = 0xFF;
    sizes.push_back({"pixel offset far past the end", far_offset});
    bytes huge_header = rgb24;
    // Bytes 14-17 hold the info header's own size.
    huge_header[14] = huge_header[15] = huge_header[16] = huge_header[17] = 0xFF;
    sizes.push_back({"info header size 0xFFFFFFFF", huge_header});
    bytes huge_table = pal8;
    // Bytes 46-49 hold the number of colour table entries.
    huge_table[46] = huge_table[47] = huge_table[48] = huge_table[49] = 0xFF;
    sizes.push_back({"colour table of 0xFFFFFFFF entries", huge_table});
    expect_all_refused("d.bmp", rgb24, sizes);
}

TEST(Damaged, Pcx) {
    // No byte of the file but the marker is 12, so that no cut file can pass
    // the palette test by chance.
    pcx_fields s;
    // xmax 6 and ymax 3 give 7 x 4 pixels, with 8 bytes a line.
    s.xmax = 6;
    s.ymax = 3;
    s.bytes_per_line = 8;
    bytes data;
    // Each row decodes to 8 indices: three 20s (0xC3), then 30, 40, 50, then two 60s (0xC2).
    for (int row = 0; row < 4; ++row) data.insert(data.end(), {0xC3, 20, 30, 40, 50, 0xC2, 60});
    const bytes file = pcx(s, data, bytes(768, 200));
    expect_all_refused("d.pcx", file, truncations(file, {0, 1, 3, 4, 60, 127, 128, 140, 896, 897, -1}));

    std::vector<damaged> sizes;
    auto with = [&](int xmax, int ymax, int bytes_per_line) {
        pcx_fields big = s;
        big.xmax = xmax;
        big.ymax = ymax;
        big.bytes_per_line = bytes_per_line;
        return pcx(big, data, bytes(768, 200));
    };
    // xmax 65535 makes the width 65536, one past what 16 bits can count.
    sizes.push_back({"65536 x 65536", with(65535, 65535, 65535)});
    sizes.push_back({"16384 x 16384 from a small file", with(16383, 16383, 16384)});
    sizes.push_back({"bytes per line 65535", with(6, 3, 65535)});
    // Zero bytes a line is fewer than the 7 pixels of width.
    sizes.push_back({"bytes per line 0", with(6, 3, 0)});
    expect_all_refused("d.pcx", file, sizes);
}

TEST(Damaged, Jpg) {
    bytes samples;
    // A 48 x 40 RGB picture whose three channels step by 1, 3 and 5.
    for (int i = 0; i < 48 * 40; ++i) samples.insert(samples.end(), {uint8_t(i), uint8_t(i * 3), uint8_t(i * 5)});
    const bytes file = encode_jpeg(48, 40, JCS_RGB, 3, samples);
    // Cut in the headers, in the picture data, and just before its end.
    expect_all_refused("d.jpg", file,
                       truncations(file, {0, 1, 2, 3, 20, 100, 200, static_cast<long>(file.size() / 2), -40, -10}));

    // Finds the baseline start-of-frame marker. After FF C0 come the 2-byte length and the
    // precision byte, so the height is at sof + 5 and the width at sof + 7, each big-endian.
    size_t sof = 2;
    while (!(file[sof] == 0xFF && file[sof + 1] == 0xC0)) ++sof;
    auto with_size = [&](int width, int height) {
        bytes patched = file;
        patched[sof + 5] = static_cast<uint8_t>(height >> 8);
        patched[sof + 6] = static_cast<uint8_t>(height);
        patched[sof + 7] = static_cast<uint8_t>(width >> 8);
        patched[sof + 8] = static_cast<uint8_t>(width);
        return patched;
    };
    // Zero sizes, sizes past 16384, and sizes within the limit whose entropy data only covers 48 x
    // 40.
    std::vector<damaged> sizes = {
        {"65500 x 65500", with_size(65500, 65500)},
        {"16385 x 1", with_size(16385, 1)},
        {"width 0", with_size(0, 40)},
        {"height 0", with_size(48, 0)},
        {"16384 x 16 with the data of 48 x 40", with_size(16384, 16)},
        {"2000 x 2000 with the data of 48 x 40", with_size(2000, 2000)},
    };
    expect_all_refused("d.jpg", file, sizes);
}

}  // namespace
