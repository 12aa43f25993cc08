// Every byte a reader reads or passes over is paid for, as the decoding is:
// the bytes the sources read and skip are counted apart from what the
// readers charge (base/input_file_tally.h), and a gap of a sparse file, a
// segment libjpeg skips or a header refused costs what scanning it costs,
// in steps and in the folder's time, asked while the bytes pass.
#include "base/input_file_tally.h"
#include "hostile_inputs.h"
#include "image/image_fixtures.h"
#include "image/jpeg_extent.h"
#include "image/picture_budget.h"
#include "image/picture_work.h"

#include <cstdio>
#include <functional>
#include <unistd.h>

using namespace fixtures;
using test_support::clear_log;
using test_support::read_log;

namespace {

std::string describe(const input_file_tally& t) {
    return std::to_string(t.bytes_read) + " bytes read, " + std::to_string(t.bytes_skipped) + " skipped, " +
           std::to_string(t.bytes_paid) + " paid for, " + std::to_string(t.opened) + " opened";
}

// The JPEG b with n zero bytes after its start-of-image marker, where no
// segment holds them.
bytes with_junk_after_start(bytes b, size_t n) {
    b.insert(b.begin() + 2, n, 0);
    return b;
}

// How a case writes its file at path.
using file_maker = std::function<bool(const char* path)>;

file_maker file_of(const bytes& b) {
    return [b](const char* path) { return test_support::write_file(path, b); };
}

}  // namespace

// Whatever the format, whether the picture loads or is refused, from its
// file or from memory: the bytes scanned are paid for, beyond the first
// bytes of each file opened, which tell its format.
TEST(ReadingPaid, EveryByteReadOrSkippedIsPaidFor) {
    const size_t gap = 1 << 20;
    const bytes picture = hostile::jpeg(64, 64, 3, hostile::jpeg_coding::baseline);
    const struct {
        const char* name;
        file_maker save;
        bool loads;
        bool skips;  // libjpeg passes over bytes it does not read
    } cases[] = {
        // Bytes between segments, which libjpeg scans one by one.
        {"gap.jpg", [&](const char* p) { return hostile::save_jpeg_with_gap(p, gap); }, true, false},
        {"junk.jpg", file_of(with_junk_after_start(picture, 40000)), true, false},
        // Comments of 64 KB, which libjpeg skips past its buffer.
        {"comments.jpg", file_of(hostile::jpeg_padded(picture, 3 * 65537, hostile::jpeg_padding::comments)), true,
         true},
        // Refused once its header is read, or cut short.
        {"claims.jpg", file_of(hostile::jpeg_claiming(16384, 16384, 3, hostile::jpeg_coding::baseline)), false, false},
        {"cut.jpg", file_of(bytes(picture.begin(), picture.begin() + 600)), false, false},
        {"raw.tga", file_of(tga_true_colour(2, 64, 64, 24, bytes(64 * 64 * 3, 9))), true, false},
        {"cut.tga", file_of(tga_true_colour(2, 64, 64, 24, bytes(64 * 64 * 3 - 1, 9))), false, false},
        // A bitmap whose row lies 1 MiB after its colour table.
        {"gap.bmp", [](const char* p) { return hostile::save_bitmap_with_gap(p, 1 << 20); }, true, false},
        {"runs.pcx", file_of(indexed_pcx(3, 2, 4, {1, 2, 3, 9, 4, 5, 6, 9})), true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.save(c.name));
        const std::string file = test_support::read_file(c.name);
        for (bool from_memory : {false, true}) {
            SCOPED_TRACE(from_memory ? "from memory" : "from its file");
            texture t;
            clear_log();
            reading_tally() = input_file_tally();
            const bool loaded =
                from_memory ? decode_image(reinterpret_cast<const unsigned char*>(file.data()), file.size(), c.name, &t)
                            : load_image(c.name, &t);
            const input_file_tally tally = reading_tally();
            EXPECT_EQ(c.loads, loaded) << read_log();
            EXPECT_TRUE(bytes_paid_for(tally)) << describe(tally);
            EXPECT_EQ(c.skips, tally.bytes_skipped > 0) << describe(tally);
            std::printf("%-14s %-12s %s\n", c.name, from_memory ? "memory" : "file", describe(tally).c_str());
        }
        unlink(c.name);
    }
}

// A gap of 128 MiB before the first segment is paid for as it is scanned,
// by the marker walk and then by libjpeg looking for the next marker (the
// longer, a byte at a time): given half the time the whole picture takes,
// it is refused as soon as its reading passes that, while libjpeg scans, not
// after the whole gap; given nothing, at its open, before a byte of it is
// read.
TEST(ReadingPaid, AGapIsPaidForWhileItIsScanned) {
    ASSERT_TRUE(hostile::save_jpeg_with_gap("gap.jpg", 128u << 20));
    unsigned long long whole = 0;  // the time the picture takes to load, read from a warm cache
    for (int i = 0; i < 2; ++i) {
        texture t;
        picture_work work;
        ASSERT_TRUE(load_image("gap.jpg", &t, &work)) << read_log();
        whole = work.nanoseconds();
    }
    for (unsigned long long budget : {whole / 2, 0ULL}) {
        SCOPED_TRACE(std::to_string(budget) + " ns left of " + std::to_string(whole));
        texture t;
        clear_log();
        reading_tally() = input_file_tally();
        {
            const shared_picture_allowance folder(budget);
            EXPECT_TRUE(refused_cleanly(load_image("gap.jpg", &t), t));
        }
        const std::string line = last_error();
        const std::string start = "gap.jpg takes more time to decode than the folder's pictures have left (they have taken ";
        ASSERT_EQ(0u, line.find(start)) << line;
        const double taken_ns = std::atof(line.c_str() + start.size()) * 1e6;
        // Asked every million steps, about a millisecond of scanning.
        EXPECT_LT(taken_ns, budget + whole / 4) << line;
        const input_file_tally& tally = reading_tally();
        EXPECT_TRUE(bytes_paid_for(tally)) << describe(tally);
        if (budget == 0) {
            EXPECT_EQ(0u, tally.bytes_read) << "a picture that starts when the time is spent costs its open";
            EXPECT_EQ(1u, tally.opened);
        }
    }
    unlink("gap.jpg");
}

// The marker walk goes over runs of bytes at once (between segments, in a
// segment, in coded data): what it counts does not depend on the pieces it
// is fed in. A picture's own segments and coded data count whole; of a
// comment, its marker, length and first 14 bytes; bytes between segments
// nothing.
TEST(ReadingPaid, TheMarkerWalkCountsTheSameInPiecesOfAnySize) {
    const bytes picture = hostile::jpeg(64, 64, 3, hostile::jpeg_coding::baseline);
    const bytes file =
        with_junk_after_start(hostile::jpeg_padded(picture, 3 * 65537, hostile::jpeg_padding::comments), 1000);
    for (size_t piece : {size_t(1), size_t(3), size_t(4096), file.size()}) {
        SCOPED_TRACE("pieces of " + std::to_string(piece));
        jpeg_extent extent;
        bool more = true;
        for (size_t at = 0; at < file.size() && more; at += piece)
            more = extent.feed(file.data() + at, std::min(piece, file.size() - at));
        EXPECT_FALSE(more) << "the walk ends at the end-of-image marker";
        EXPECT_EQ(picture.size() + 3 * (2 + 2 + 14), extent.picture_bytes());
        EXPECT_EQ(file.size(), extent.end());
    }
}
