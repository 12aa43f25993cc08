// Decoding time follows the picture, not the file: each format counts its
// work against a bound set by the picture's size. Honest files stay well
// inside it; files that ask for more (scans repeated, rows longer than the
// picture, runs that store nothing) are refused with one error line before
// or as soon as they pass it; bytes the picture does not use are not read;
// and a request to stop ends a long decode at once, without a line.
#include "heap_meter.h"
#include "image/image_loader.h"
#include "image/image_fixtures.h"
#include "image/picture_work.h"
#include "base/stop_check.h"
#include "hostile_inputs.h"

#include <cstdio>
#include <unistd.h>

using namespace fixtures;
using test_support::clear_log;
using test_support::read_log;

namespace {

// A JPEG's bound is 512 decodings a block of the whole picture.
const unsigned long long k_jpeg_bound_per_block = 512;

struct counted_load {
    bool ok;
    picture_work work;
};

counted_load load_counted(const std::string& name, const bytes& file, texture* t) {
    write(name, file);
    counted_load l;
    clear_log();
    l.ok = load_image(name.c_str(), t, &l.work);
    return l;
}

// A textured picture of 100 x 75 coded as asked.
bytes textured_jpeg(int components, bool arithmetic, bool progressive, bool subsampled) {
    file_writers::jpeg_options o;
    o.quality = 90;
    o.arithmetic = arithmetic;
    o.progressive = progressive;
    o.subsample_chroma = subsampled;
    const int width = 100;
    return file_writers::jpeg_from_rows(
        width, 75, components == 1 ? JCS_GRAYSCALE : JCS_RGB, components,
        [&](int y, JSAMPLE* row) {
            for (int i = 0; i < width * components; ++i) row[i] = static_cast<JSAMPLE>((i * 7 + y * 13) & 255);
        },
        o);
}

TEST(DecodeWork, HonestJpegsTakeAFewCoefficientsABlock) {
    struct script {
        const char* name;
        int components;
        bool arithmetic, progressive, subsampled;
        unsigned long long most_per_block;  // what the script takes
    };
    const script scripts[] = {
        {"grey.jpg", 1, false, false, false, 64},
        {"grey-arithmetic.jpg", 1, true, false, false, 64},
        {"grey-progressive.jpg", 1, false, true, false, 191},
        {"grey-progressive-arithmetic.jpg", 1, true, true, false, 191},
        {"colour.jpg", 3, false, false, false, 64},
        {"colour-subsampled.jpg", 3, false, false, true, 64},
        {"colour-progressive.jpg", 3, false, true, false, 191},
        {"colour-progressive-subsampled.jpg", 3, false, true, true, 191},
        {"colour-progressive-arithmetic.jpg", 3, true, true, false, 191},
        {"colour-progressive-arithmetic-subsampled.jpg", 3, true, true, true, 191},
    };
    for (const script& s : scripts) {
        SCOPED_TRACE(s.name);
        texture t;
        const bytes file = textured_jpeg(s.components, s.arithmetic, s.progressive, s.subsampled);
        const counted_load l = load_counted(s.name, file, &t);
        ASSERT_TRUE(l.ok) << read_log();
        const unsigned long long blocks = l.work.bound() / k_jpeg_bound_per_block;
        EXPECT_LE(l.work.done(), s.most_per_block * blocks);
        EXPECT_GE(l.work.done(), 64 * blocks * 9 / 10);  // every block's coefficients, decoded once at least
        std::printf("%-46s %6.1f coefficients a block (bound %llu)\n", s.name, double(l.work.done()) / blocks,
                    k_jpeg_bound_per_block);
    }
    const char* corpus[] = {"imagers-progressive-test.jpg", "libjpegturbo-testimgari.jpg",
                            "libjpegturbo-testorig.jpg",   "pillow-hopper_gray.jpg",
                            "pillow-iptc.jpg",             "pillow-junk_jpeg_header.jpg",
                            "sdlimage-sample.jpg",         "pillow-orientation_rectangle.jpg"};
    for (const char* file : corpus) {
        SCOPED_TRACE(file);
        const std::string path = test_support::copy_in(std::string("image/") + file);
        const std::string text = test_support::read_file(path);
        texture t;
        const counted_load l = load_counted(file, bytes(text.begin(), text.end()), &t);
        ASSERT_TRUE(l.ok) << read_log();
        const unsigned long long blocks = l.work.bound() / k_jpeg_bound_per_block;
        EXPECT_LE(l.work.done(), 191 * blocks);
        std::printf("%-46s %6.1f coefficients a block\n", file, double(l.work.done()) / blocks);
    }
}

TEST(DecodeWork, JpegsThatRepeatTheirScansAreRefusedEarly) {
    const struct {
        const char* name;
        bytes file;
        const char* error;
    } cases[] = {
        // The picture: 16064 x 345 grey, 254 refinements of
        // coefficients 1 to 63 over every block, a few KB.
        {"refined-again.jpg", hostile::jpeg_repeated_refinements(16064, 345, 254),
         "refined-again.jpg is not a readable JPEG file: Inconsistent progression sequence for component 0 "
         "coefficient 1"},
        // The same without a single inconsistency: the band's first pass again and again.
        {"first-again.jpg", hostile::jpeg_repeated_first_scans(16064, 345, 254),
         "first-again.jpg takes more work to decode than a 16064 x 345 picture needs (over "},
        {"few-times.jpg", hostile::jpeg_repeated_first_scans(640, 480, 8),
         "few-times.jpg takes more work to decode than a 640 x 480 picture needs (over "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_LT(c.file.size(), 64u * 1024);
        texture t;
        const counted_load l = load_counted(c.name, c.file, &t);
        EXPECT_TRUE(refused_cleanly(l.ok, t));
        EXPECT_EQ(0u, last_error().find(c.error)) << last_error();
        // The work stops within the bound, before the scan that would pass it.
        EXPECT_LE(l.work.done(), l.work.bound());
        EXPECT_LE(l.work.bound(), most_work(l.work.width(), l.work.height()));
    }
    // Repeated a few times less, the first pass again stays within the bound.
    texture t;
    const counted_load l = load_counted("six-times.jpg", hostile::jpeg_repeated_first_scans(640, 480, 6), &t);
    EXPECT_TRUE(l.ok) << read_log();
}

TEST(DecodeWork, PcxRowsAndRunsAreBoundedByThePicture) {
    // Runs of nothing (0xC0 and a value), n pairs, before the one index.
    auto empty_runs = [](int pairs) {
        bytes runs;
        for (int i = 0; i < pairs; ++i) runs.insert(runs.end(), {0xC0, 0x00});
        runs.push_back(5);
        return indexed_pcx(1, 1, 2, runs);
    };
    const struct {
        const char* name;
        bytes file;
        const char* error;  // null: it loads
    } cases[] = {
        {"padded-even.pcx", indexed_pcx(3, 2, 4, {1, 2, 3, 9, 4, 5, 6, 9}), nullptr},
        {"padded-to-four.pcx", indexed_pcx(1, 2, 4, {1, 9, 9, 9, 4, 9, 9, 9}), nullptr},
        {"padded-more.pcx", indexed_pcx(1, 2, 5, bytes(10, 1)),
         "padded-more.pcx has 5 bytes per line, more than its width of 1 pixels can use"},
        {"some-empty-runs.pcx", empty_runs(100), nullptr},
        {"many-empty-runs.pcx", empty_runs(200),
         "many-empty-runs.pcx takes more than 260 bytes of runs for its 1 x 1 pixels"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        texture t;
        const counted_load l = load_counted(c.name, c.file, &t);
        if (c.error) {
            EXPECT_TRUE(refused_cleanly(l.ok, t));
            EXPECT_EQ(c.error, last_error());
        } else {
            EXPECT_TRUE(l.ok) << read_log();
        }
        EXPECT_LE(l.work.done(), l.work.bound());
        EXPECT_LE(l.work.bound(), most_work(l.work.width(), l.work.height()));
    }
}

TEST(DecodeWork, BytesThePictureDoesNotUseAreNotRead) {
    // The 1 x 16384 PCX of 65535 bytes a row, 34 MB of runs to a reader,
    // nothing on disk: refused from its header.
    ASSERT_TRUE(hostile::save_pcx_with_long_rows("long-rows.pcx", 1, 16384, 65535));
    texture t;
    picture_work work;
    clear_log();
    heap_meter::start();
    EXPECT_TRUE(refused_cleanly(load_image("long-rows.pcx", &t, &work), t));
    EXPECT_EQ("long-rows.pcx has 65535 bytes per line, more than its width of 1 pixels can use", last_error());
    EXPECT_LT(heap_meter::peak_growth(), 64 * 1024);
    EXPECT_EQ(0u, work.done());
    unlink("long-rows.pcx");

    // A 1 x 1 bitmap whose row lies 255 MiB after its colour table: the gap
    // is skipped, so the load reads its table and its row.
    ASSERT_TRUE(hostile::save_bitmap_with_gap("gap.bmp", 255u << 20));
    clear_log();
    heap_meter::start();
    ASSERT_TRUE(load_image("gap.bmp", &t, &work)) << read_log();
    EXPECT_EQ(rgb({5, 5, 5}), tight_pixels(t));
    EXPECT_LT(heap_meter::peak_growth(), 64 * 1024);
    EXPECT_EQ(1024u + 4 + 1, work.done());  // the table, the row, a step for the pixel
    unlink("gap.bmp");
}

// Answers yes from the given asking on, and counts the askings.
struct stop_after {
    int yes_from;
    int asked = 0;
    static bool ask(void* self) {
        stop_after& s = *static_cast<stop_after*>(self);
        return ++s.asked >= s.yes_from;
    }
};

TEST(DecodeWork, AStopRequestEndsALongDecodeWithoutALine) {
    const struct {
        const char* name;
        bytes file;
    } cases[] = {
        {"raw.tga", tga_true_colour(2, 2048, 2048, 24, bytes(2048 * 2048 * 3, 7))},
        {"runs.tga", hostile::tga_rle_claiming(2048, 2048)},
        {"runs.pcx", hostile::pcx_claiming(2048, 2048)},
        {"progressive.jpg", hostile::jpeg(1024, 1024, 3, hostile::jpeg_coding::progressive)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write(c.name, c.file);
        for (int yes_from : {1, 3, 6}) {
            stop_after question{yes_from};
            const stop_question_scope scope(stop_after::ask, &question);
            texture t;
            picture_work work;
            clear_log();
            EXPECT_FALSE(load_image(c.name, &t, &work));
            EXPECT_EQ(nullptr, t.m_data);
            EXPECT_EQ(0, test_support::count_log_errors()) << read_log();
            EXPECT_EQ(std::string::npos, read_log().find("loaded")) << read_log();
            EXPECT_EQ(yes_from, question.asked);
            // Asked at once, no line at all; asked later, the reading was under way.
            EXPECT_EQ(yes_from == 1, read_log().empty()) << read_log();
            // Once yes, always yes: the next picture does not start.
            EXPECT_FALSE(load_image(c.name, &t));
            EXPECT_EQ(yes_from, question.asked);
        }
        texture t;
        EXPECT_TRUE(load_image(c.name, &t)) << read_log();  // without a question, it loads
    }
}

}  // namespace
