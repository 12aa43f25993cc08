// Decoding time follows the picture, not the file: each format counts its
// work against a bound set by the picture's size. Honest files stay well
// inside it; files that ask for more (scans repeated, rows longer than the
// picture, runs that store nothing) are refused with one error line before
// or as soon as they pass it; bytes the picture does not use are not read;
// the pictures of a folder share one budget of the time their decoding
// really takes; and a request to stop ends a long decode at once, without a
// line.
#include "heap_meter.h"
#include "image/image_loader.h"
#include "image/image_fixtures.h"
#include "image/picture_budget.h"
#include "image/picture_work.h"
#include "base/loading_observer.h"
#include "hostile_inputs.h"
#include "stop_after.h"

#include <cstdio>
#include <unistd.h>

using namespace fixtures;
using test_support::clear_log;
using test_support::read_log;

namespace {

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
bytes textured_jpeg(int components, bool arithmetic, bool progressive, bool subsampled, int quality = 90) {
    file_writers::jpeg_options o;
    o.quality = quality;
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

// Every honest file, whatever libjpeg scan script and coding it has, takes
// at most half of what a picture of its size may take: the bound is twice
// the costliest script of each coding.
TEST(DecodeWork, HonestJpegsTakeAtMostHalfTheirBound) {
    struct script {
        const char* name;
        int components;
        bool arithmetic, progressive, subsampled;
    };
    const script scripts[] = {
        {"grey.jpg", 1, false, false, false},
        {"grey-arithmetic.jpg", 1, true, false, false},
        {"grey-progressive.jpg", 1, false, true, false},
        {"grey-progressive-arithmetic.jpg", 1, true, true, false},
        {"colour.jpg", 3, false, false, false},
        {"colour-subsampled.jpg", 3, false, false, true},
        {"colour-progressive.jpg", 3, false, true, false},
        {"colour-progressive-subsampled.jpg", 3, false, true, true},
        {"colour-arithmetic.jpg", 3, true, false, false},
        {"colour-progressive-arithmetic.jpg", 3, true, true, false},
        {"colour-progressive-arithmetic-subsampled.jpg", 3, true, true, true},
    };
    for (const script& s : scripts) {
        SCOPED_TRACE(s.name);
        texture t;
        const bytes file = textured_jpeg(s.components, s.arithmetic, s.progressive, s.subsampled);
        const counted_load l = load_counted(s.name, file, &t);
        ASSERT_TRUE(l.ok) << read_log();
        EXPECT_LE(l.work.done(), l.work.bound() / 2);
        std::printf("%-46s %5.1f%% of its bound\n", s.name, 100.0 * l.work.done() / l.work.bound());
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
        EXPECT_LE(l.work.done(), l.work.bound() / 2);
        std::printf("%-46s %5.1f%% of its bound\n", file, 100.0 * l.work.done() / l.work.bound());
    }
}

// The same picture counts as its decoding costs: arithmetic coding many
// times Huffman coding, a progression more than one scan, and a refinement
// by one bit far less than the first pass over the same coefficients.
TEST(DecodeWork, TheCountWeighsEachScanByItsCodingAndPass) {
    auto steps = [](const char* name, const bytes& file) {
        texture t;
        const counted_load l = load_counted(name, file, &t);
        EXPECT_TRUE(l.ok) << name << "\n" << read_log();
        return static_cast<double>(l.work.done());
    };
    const double huffman = steps("h.jpg", textured_jpeg(3, false, false, false, 100));
    const double arithmetic = steps("a.jpg", textured_jpeg(3, true, false, false, 100));
    const double progressive = steps("p.jpg", textured_jpeg(3, false, true, false, 100));
    EXPECT_GT(arithmetic, 5 * huffman);
    EXPECT_GT(progressive, huffman);
    // One first pass over the AC band, then that band again and again
    // refined by one bit, against the first pass alone.
    auto grey_scans = [](int refinements) {
        std::vector<jpeg_scan_info> scans = {{1, {0}, 0, 0, 0, 0}, {1, {0}, 1, 63, 0, refinements}};
        for (int a = refinements; a > 0; --a) scans.push_back(jpeg_scan_info{1, {0}, 1, 63, a, a - 1});
        file_writers::jpeg_options o;
        o.quality = 100;
        o.scans = scans;
        return file_writers::jpeg_from_rows(
            64, 64, JCS_GRAYSCALE, 1, [](int y, JSAMPLE* row) { for (int i = 0; i < 64; ++i) row[i] = JSAMPLE(i * y); },
            o);
    };
    const double first = steps("first.jpg", grey_scans(0));
    const double refined = steps("refined.jpg", grey_scans(4));
    EXPECT_LT(refined - first, 4 * first / 2) << "four refinements cost less than two first passes";
}

TEST(DecodeWork, JpegsThatRepeatOrRefineTooMuchAreRefusedEarly) {
    const struct {
        const char* name;
        bytes file;
        const char* error;  // null: it loads
    } cases[] = {
        // 16064 x 345 grey, 254 refinements of coefficients 1 to 63 over
        // every block, a few KB.
        {"refined-again.jpg", hostile::jpeg_repeated_refinements(16064, 345, 254),
         "refined-again.jpg is not a readable JPEG file: Inconsistent progression sequence for component 0 "
         "coefficient 1"},
        // The same without a single inconsistency: the band's first pass again and again.
        {"first-again.jpg", hostile::jpeg_repeated_first_scans(16064, 345, 254),
         "first-again.jpg takes more work to decode than a 16064 x 345 picture needs (over "},
        // An arithmetic first pass over the AC band takes about a third of
        // what a picture may take: once more passes, twice more does not.
        {"once-again.jpg", hostile::jpeg_repeated_first_scans(640, 480, 1), nullptr},
        {"twice-again.jpg", hostile::jpeg_repeated_first_scans(640, 480, 2),
         "twice-again.jpg takes more work to decode than a 640 x 480 picture needs (over "},
        // Successive approximation down every bit of noise at quality 100,
        // arithmetic-coded, and colour pictures of coefficients as large as
        // their coding holds: the costliest files of their size, and within
        // what a picture may take.
        {"noise-refined.jpg", hostile::jpeg_refined_noise(96, 64, 100), nullptr},
        {"costly-coefficients.jpg", hostile::jpeg_costly_coefficients(96, 64), nullptr},
        {"costly-huffman.jpg", hostile::jpeg_costly_coefficients(96, 64, hostile::jpeg_coding::baseline), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        texture t;
        const counted_load l = load_counted(c.name, c.file, &t);
        if (c.error) {
            EXPECT_LT(c.file.size(), 64u * 1024);
            EXPECT_TRUE(refused_cleanly(l.ok, t));
            EXPECT_EQ(0u, last_error().find(c.error)) << last_error();
        } else {
            EXPECT_TRUE(l.ok) << read_log();
        }
        // The work stops within the bound, before the scan that would pass it.
        EXPECT_LE(l.work.done(), l.work.bound());
        EXPECT_LE(l.work.bound(), most_work(l.work.width(), l.work.height()));
    }
}

// All the pictures of a folder share one budget of decoding time, the
// processor time their decoding really takes: honest pictures, which count
// far more steps than they take nanoseconds, keep loading, each charged what
// it took.
TEST(DecodeWork, TheFolderIsChargedWhatItsPicturesTakeToDecode) {
    // Arithmetic-coded progressive photographs of 2048 x 2048: two count
    // more steps than the budget has nanoseconds.
    const bytes photograph = hostile::jpeg_photograph(2048, 2048, 0, hostile::jpeg_coding::arithmetic_progressive);
    const shared_picture_allowance folder;
    unsigned long long steps = 0, charged = 0;
    for (const char* name : {"first.jpg", "second.jpg"}) {
        texture t;
        const counted_load l = load_counted(name, photograph, &t);
        ASSERT_TRUE(l.ok) << read_log();
        steps += l.work.done();
        charged += l.work.nanoseconds();
    }
    EXPECT_GT(steps, k_folder_decoding_ns);
    EXPECT_GT(charged, 0u);
    EXPECT_EQ(k_folder_decoding_ns - charged, folder.decoding_ns_left());
}

// A picture whose decoding passes the time the folder's pictures have left
// is refused as soon as its time is read, whatever its format: at its
// header when nothing is left, in the middle of its decoding when some is.
// One line names the budget, and nothing of it is left behind.
TEST(DecodeWork, APicturePastTheFolderTimeIsRefusedAndLeavesNothing) {
    const unsigned long long ms = 1000000;
    const struct {
        const char* name;
        bytes file;
        unsigned long long budget;  // of the folder, nanoseconds
        const char* most;           // as the line gives it
    } cases[] = {
        {"nothing-left.jpg", textured_jpeg(3, true, true, false), 0, "at most 0 ms)"},
        {"nothing-left.tga", tga_true_colour(2, 64, 64, 24, bytes(64 * 64 * 3, 7)), 0, "at most 0 ms)"},
        {"nothing-left.pcx", indexed_pcx(3, 2, 4, {1, 2, 3, 9, 4, 5, 6, 9}), 0, "at most 0 ms)"},
        // Its header read in far less, its decoding takes many times more.
        {"some-left.jpg", hostile::jpeg_photograph(2048, 2048, 0, hostile::jpeg_coding::arithmetic_progressive),
         20 * ms, "at most 20 ms)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write(c.name, c.file);
        texture t;
        picture_work work;
        clear_log();
        const long long heap = heap_meter::in_use();
        {
            const shared_picture_allowance folder(c.budget);
            EXPECT_TRUE(refused_cleanly(load_image(c.name, &t, &work), t));
            EXPECT_EQ(0u, folder.decoding_ns_left()) << "what it took is spent";
        }
        EXPECT_EQ(heap, heap_meter::in_use());
        EXPECT_EQ(0u, last_error().find(std::string(c.name) + " takes more time to decode than the folder's pictures "
                                                            "have left (they have taken "))
            << last_error();
        EXPECT_NE(std::string::npos, last_error().find(c.most)) << last_error();
        EXPECT_EQ(std::string::npos, read_log().find("loaded")) << read_log();
        EXPECT_EQ(c.budget > 0, work.done() > 0) << "refused at its header only when nothing was left";
        EXPECT_LT(work.done(), work.bound());
    }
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
            const loading_observer_scope scope(&question);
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
