// Files made to cost far more than their size, and files that are not files
// of the data folder at all. Each must be refused with one error line before
// anything large is read, allocated or decoded, or, when it is a legitimate
// picture, load within its budget: the allowance plus a multiple of the
// bytes the picture is made of.
#include "image_fixtures.h"

#include "heap_meter.h"
#include "hostile_inputs.h"
#include "image/image_loader.h"
#include "image/image_util.h"
#include "image/picture_budget.h"
#include "image/picture_source.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <cstdlib>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace fixtures;
using hostile::jpeg_coding;

namespace {

const long long k_mib = 1 << 20;

// What one load of this file may take at most.
long long budget_for(size_t file_size) {
    return static_cast<long long>(k_picture_allowance + k_picture_bytes_per_file_byte * file_size);
}

// True when load_image of name returns within the time, run in a child
// process, so that a load that blocks fails the test instead of hanging it.
bool returns_promptly(const std::string& name, double seconds = 5) {
    const pid_t pid = fork();
    if (pid == 0) {
        texture t;
        load_image(name.c_str(), &t);
        _exit(0);
    }
    int status = 0;
    for (int i = 0; i < seconds * 20; ++i) {
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status);
        usleep(50000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return false;
}

}  // namespace

TEST(HostileFiles, HeadersClaimingMoreThanTheirFilesAreRefusedBeforeAnythingLargeIsAllocated) {
    const struct {
        const char* name;
        hostile::bytes file;
        const char* error;
    } cases[] = {
        {"baseline.jpg", hostile::jpeg_claiming(16384, 16384, 3, jpeg_coding::baseline),
         "baseline.jpg claims 16384 x 16384 pixels"},
        {"arithmetic-grey.jpg", hostile::jpeg_claiming(16384, 16384, 1, jpeg_coding::arithmetic),
         "arithmetic-grey.jpg claims 16384 x 16384 pixels"},
        {"arithmetic-progressive.jpg", hostile::jpeg_claiming(16384, 16384, 3, jpeg_coding::arithmetic_progressive),
         "arithmetic-progressive.jpg claims 16384 x 16384 pixels"},
        {"progressive.jpg", hostile::jpeg_claiming(16384, 16384, 3, jpeg_coding::progressive),
         "progressive.jpg claims 16384 x 16384 pixels"},
        // Within the allowance by its pixels, but its coefficients for all
        // scans are not: 4096 x 4096 colour, progressive, a few hundred bytes.
        {"progressive-4096.jpg", hostile::jpeg_claiming(4096, 4096, 3, jpeg_coding::progressive),
         "progressive-4096.jpg claims 4096 x 4096 pixels"},
        // Each scan goes over the whole picture again: 320 scans are refused
        // by their work before the 257th.
        {"many-scans.jpg", hostile::jpeg(64, 64, 1, jpeg_coding::progressive, 5),
         "many-scans.jpg takes more work to decode than a 64 x 64 picture needs"},
        {"runs.tga", hostile::tga_rle_claiming(8192, 8192), "runs.tga claims 8192 x 8192 pixels"},
        {"runs.pcx", hostile::pcx_claiming(16384, 8192), "runs.pcx claims 16384 x 8192 pixels"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write(c.name, c.file);
        texture t;
        test_support::clear_log();
        heap_meter::start();
        EXPECT_TRUE(refused_cleanly(load_image(c.name, &t), t));
        // The file itself may be read; nothing of the size it claims is allocated.
        EXPECT_LT(heap_meter::peak_growth(), static_cast<long long>(c.file.size()) + 4 * k_mib)
            << c.file.size() << "-byte file";
        EXPECT_EQ(0u, last_error().find(c.error)) << last_error();
    }
}

TEST(HostileFiles, WellCompressedPicturesLoadWithinTheirBudget) {
    const struct {
        const char* name;
        hostile::bytes file;
        int width, height;
    } cases[] = {
        // A flat 2048 x 2048 picture takes a few tens of KB, 12 MiB decoded
        // and 21 MiB uploaded.
        {"flat.jpg", hostile::jpeg(2048, 2048, 3, jpeg_coding::baseline, 0, true), 2048, 2048},
        {"flat-arithmetic.jpg", hostile::jpeg(2048, 2048, 1, jpeg_coding::arithmetic, 0, true), 2048, 2048},
        {"textured-progressive.jpg", hostile::jpeg(1024, 1024, 3, jpeg_coding::progressive), 1024, 1024},
        {"flat.tga", hostile::tga_rle_claiming(2048, 2048), 2048, 2048},
        {"flat.pcx", hostile::pcx_claiming(2048, 2048), 2048, 2048},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write(c.name, c.file);
        texture t;
        test_support::clear_log();
        heap_meter::start();
        ASSERT_TRUE(load_image(c.name, &t)) << test_support::read_log();
        EXPECT_EQ(0, test_support::count_log_errors());
        EXPECT_EQ(c.width, t.m_width);
        EXPECT_EQ(c.height, t.m_height);
        const long long decoded = 3LL * c.width * c.height;
        EXPECT_GE(heap_meter::peak_growth(), decoded);  // the meter sees the picture
        EXPECT_LT(heap_meter::peak_growth(), budget_for(c.file.size()) + static_cast<long long>(c.file.size()));
    }
}

TEST(HostileFiles, PaddingHolesAndSkippedSegmentsEarnNothing) {
    // Each picture costs more than the allowance and its own bytes pay for;
    // each file is padded to 4 MiB, which, counted, would pay for it.
    const size_t pad = 4 << 20;
    const hostile::bytes jpeg = hostile::jpeg_claiming(4096, 4096, 3, jpeg_coding::progressive);
    const hostile::bytes jpeg_open_end(jpeg.begin(), jpeg.end() - 2);  // without its end-of-image marker
    const hostile::bytes tga = hostile::tga_rle_claiming(4096, 4096);
    const hostile::bytes pcx = hostile::pcx_claiming(4096, 4096);
    const hostile::bytes pcx_runs(pcx.begin(), pcx.end() - 769), pcx_palette(pcx.end() - 769, pcx.end());
    hostile::bytes pcx_padded = pcx_runs;
    pcx_padded.resize(pcx_runs.size() + pad, 0);
    pcx_padded.insert(pcx_padded.end(), pcx_palette.begin(), pcx_palette.end());
    const struct {
        const char* name;
        std::function<bool(const char*)> make;
        const char* what;
    } cases[] = {
        {"after-end.jpg",
         [&](const char* n) {
             return hostile::save(n, hostile::jpeg_padded(jpeg, pad, hostile::jpeg_padding::after_end));
         },
         "zeros after the end of the picture"},
        {"comments.jpg",
         [&](const char* n) {
             return hostile::save(n, hostile::jpeg_padded(jpeg, pad, hostile::jpeg_padding::comments));
         },
         "comment segments of zeros"},
        {"hole-after-end.jpg", [&](const char* n) { return hostile::save_sparse(n, jpeg, pad, {}); },
         "a hole after the end"},
        {"hole-in-scan.jpg",
         [&](const char* n) {
             return hostile::save_sparse(n, jpeg_open_end, pad, {0xFF, 0xD9});
         },
         "a hole inside the coded data of the last scan"},
        {"after-end.tga",
         [&](const char* n) {
             hostile::bytes b = tga;
             b.resize(b.size() + pad, 0);
             return hostile::save(n, b);
         },
         "zeros after the last packet"},
        {"padded.pcx", [&](const char* n) { return hostile::save(n, pcx_padded); },
         "zeros between the runs and the palette"},
        {"hole.pcx", [&](const char* n) { return hostile::save_sparse(n, pcx_runs, pad, pcx_palette); },
         "a hole between the runs and the palette"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ": " + c.what);
        ASSERT_TRUE(c.make(c.name));
        texture t;
        test_support::clear_log();
        heap_meter::start();
        EXPECT_TRUE(refused_cleanly(load_image(c.name, &t), t));
        EXPECT_EQ(0u, last_error().find(std::string(c.name) + " claims 4096 x 4096 pixels")) << last_error();
        // At most the file is read; nothing of the picture is allocated.
        EXPECT_LT(heap_meter::peak_growth(), static_cast<long long>(pad + (1 << 20)));
        unlink(c.name);
    }
}

TEST(HostileFiles, ALargeFileIsNotReadBeforeItsHeaderIsChecked) {
    // Nothing on disk but a header and a palette: a 1 GiB PCX, and a 200 MiB
    // one whose header claims a picture no file may pay for.
    const hostile::bytes pcx = hostile::pcx_claiming(16384, 4096);
    const hostile::bytes head(pcx.begin(), pcx.begin() + 128), palette(pcx.end() - 769, pcx.end());
    const struct {
        const char* name;
        size_t hole;
        const char* error;
    } cases[] = {
        {"gigabyte.pcx", 1ULL << 30, "gigabyte.pcx is too large (1073742721 bytes, at most 268435456)"},
        {"sparse.pcx", 200ULL << 20, "sparse.pcx claims 16384 x 4096 pixels"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(hostile::save_sparse(c.name, head, c.hole, palette));
        texture t;
        test_support::clear_log();
        heap_meter::start();
        EXPECT_TRUE(refused_cleanly(load_image(c.name, &t), t));
        EXPECT_EQ(0u, last_error().find(c.error)) << last_error();
        EXPECT_LT(heap_meter::peak_growth(), 1LL << 20);
        unlink(c.name);
    }
}

TEST(HostileFiles, TheUploadCountsAtTheSizeGluMakesWithItsMipmaps) {
    // GLU rounds a side to the nearer power of two: up from 3 x 2^k.
    const struct {
        int side;
        unsigned long long upload;
    } sides[] = {{1, 1},    {2, 2},     {3, 4},     {5, 4},       {6, 8},       {60, 64},      {95, 64},
                 {96, 128}, {100, 128}, {128, 128}, {3072, 4096}, {3073, 4096}, {16384, 16384}};
    for (const auto& s : sides) EXPECT_EQ(s.upload, upload_side(s.side)) << s.side;
    // The driver's RGBA levels (4/3 of the base), and GLU's copies while it
    // builds them: the scaled picture and its levels, or the levels alone.
    EXPECT_EQ(256ULL * 256 * 4 * 4 / 3 + 4 + 256ULL * 256 * 4 / 3, upload_bytes(256, 256, 4));
    EXPECT_EQ(128ULL * 64 * 4 * 4 / 3 + 4 + 128ULL * 64 * 3 * 4 / 3, upload_bytes(100, 60, 3));

    // 3073 x 3073 flat: 27 MiB decoded, which the allowance alone would
    // cover, but 4096 x 4096 once uploaded.
    write("sides.jpg", hostile::jpeg(3073, 3073, 3, jpeg_coding::baseline, 0, true));
    texture t;
    test_support::clear_log();
    EXPECT_TRUE(refused_cleanly(load_image("sides.jpg", &t), t));
    EXPECT_EQ(0u, last_error().find("sides.jpg claims 3073 x 3073 pixels, which take 176.4 MiB to decode and upload"))
        << last_error();
}

TEST(HostileFiles, PicturesShareOneAllowanceAndAFileEarnsItsShareOnce) {
    const unsigned long long mib = 1 << 20;
    auto claim = [](unsigned long long cost, unsigned long long bytes) {
        return picture_claim{"p", 100, 100, cost << 20, bytes, bytes};
    };
    {
        shared_picture_allowance folder;
        test_support::clear_log();
        EXPECT_TRUE(check_picture_budget(claim(40, 0)));  // 40 MiB of the 64
        EXPECT_EQ(24 * mib, folder.left());
        EXPECT_TRUE(check_picture_budget(claim(100, 2 * mib)));  // its share pays: 128 MiB
        EXPECT_EQ(24 * mib, folder.left());
        EXPECT_FALSE(check_picture_budget(claim(30, 64 * 1024)));  // 4 MiB share, 24 left
        EXPECT_EQ(
            "p claims 100 x 100 pixels, which take 30.0 MiB to decode and upload; 65536 bytes of picture data "
            "may take at most 28.0 MiB",
            last_error());
        {
            // There is one allowance: a second one opened meanwhile is a
            // mistake, said in the log, and changes nothing.
            test_support::clear_log();
            shared_picture_allowance second;
            EXPECT_EQ("a second picture allowance was opened while the first is open; it has no effect",
                      last_error());
            EXPECT_EQ(24 * mib, second.left());
            EXPECT_FALSE(check_picture_budget(claim(30, 64 * 1024)));
        }
        EXPECT_EQ(24 * mib, folder.left());
        EXPECT_FALSE(check_picture_budget(claim(30, 64 * 1024)));  // still the same allowance
        // All pictures together: 512 MiB, whoever pays.
        EXPECT_TRUE(check_picture_budget(claim(250, 4 * mib)));
        EXPECT_EQ(122 * mib, folder.total_left());
        EXPECT_FALSE(check_picture_budget(claim(200, 4 * mib)));
        EXPECT_EQ(0u, last_error().find("p claims 100 x 100 pixels, which take 200.0 MiB to decode and upload; the "
                                        "pictures loaded may take 122.0 MiB more, of 512 MiB in all"));
        // No file pays for more than 256 MiB.
        EXPECT_FALSE(check_picture_budget(claim(257, 64 * mib)));
        EXPECT_NE(std::string::npos, last_error().find("; no picture may take more than 256 MiB")) << last_error();
    }
    {
        // The same file under two names: the second load has no share.
        ASSERT_TRUE(test_support::write_text("share.bin", std::string(160 * 1024, 'x')));
        ASSERT_EQ(0, link("share.bin", "other-name.bin"));
        ASSERT_TRUE(test_support::write_text("copy.bin", std::string(160 * 1024, 'x')));
        shared_picture_allowance folder;
        const picture_claim c = claim(40, 160 * 1024);  // 10 MiB share
        for (const char* name : {"share.bin", "./other-name.bin", "copy.bin"}) {
            picture_source file;
            ASSERT_TRUE(file.open(picture_origin{name}, "%s cannot be opened"));
            const bool ok = check_picture_budget(c, &file);
            EXPECT_EQ(std::string(name) != "./other-name.bin", ok) << name;
        }
        unlink("share.bin");
        unlink("other-name.bin");
        unlink("copy.bin");
    }
}

TEST(HostileFiles, OnlyRegularFilesOfTheFolderAreOpened) {
    ASSERT_EQ(0, mkfifo("pipe.tga", 0644));
    ASSERT_EQ(0, mkfifo("pipe.jpg", 0644));
    ASSERT_EQ(0, mkdir("folder.bmp", 0755));
    ASSERT_EQ(0, mknod("zero.pcx", S_IFCHR | 0666, makedev(1, 5))) << "mknod needs root";
    ASSERT_EQ(0, symlink("/dev/zero", "zero.jpg"));
    ASSERT_EQ(0, mkdir("outside", 0755));
    ASSERT_EQ(0, mkdir("outside/data", 0755));
    ASSERT_TRUE(test_support::write_text("outside/secret.tga", "secret"));
    ASSERT_EQ(0, symlink("../secret.tga", "outside/data/bark.tga"));
    ASSERT_EQ(0, chdir("outside/data"));
    const struct {
        const char* name;
        const char* error;
    } cases[] = {
        {"../../pipe.tga", "../../pipe.tga is refused: it leads outside the data folder"},
        {"bark.tga", "bark.tga is refused: it leads outside the data folder"},
        {"/etc/hostname.jpg", "/etc/hostname.jpg is refused: it leads outside the data folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        texture t;
        test_support::clear_log();
        EXPECT_TRUE(refused_cleanly(load_image(c.name, &t), t));
        EXPECT_EQ(c.error, last_error());
    }
    ASSERT_EQ(0, chdir("../.."));
    const struct {
        const char* name;
        const char* error;
    } kinds[] = {
        {"pipe.tga", "pipe.tga is a named pipe (FIFO), not a regular file"},
        {"pipe.jpg", "pipe.jpg is a named pipe (FIFO), not a regular file"},
        {"folder.bmp", "folder.bmp is a directory, not a regular file"},
        {"zero.pcx", "zero.pcx is a character device, not a regular file"},
        {"zero.jpg", "zero.jpg is refused: it leads outside the data folder"},
    };
    for (const auto& c : kinds) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(returns_promptly(c.name)) << "the load blocked";
        texture t;
        test_support::clear_log();
        EXPECT_TRUE(refused_cleanly(load_image(c.name, &t), t));
        EXPECT_EQ(c.error, last_error());
    }
    unlink("pipe.tga");
    unlink("pipe.jpg");
    rmdir("folder.bmp");
    unlink("zero.pcx");
    unlink("zero.jpg");
    std::filesystem::remove_all("outside");
}
