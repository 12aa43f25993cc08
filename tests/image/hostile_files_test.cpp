// Files made to cost far more than their size, and files that are not files
// at all. Each must be refused with one error line before anything large is
// allocated or decoded, or, when it is a legitimate picture, load within the
// budget of a picture: a fixed allowance plus a multiple of its file's size.
#include "image_fixtures.h"

#include "heap_meter.h"
#include "hostile_inputs.h"
#include "image/image_loader.h"
#include "image/image_util.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <sys/stat.h>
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
        // Each scan goes over the whole picture again.
        {"many-scans.jpg", hostile::jpeg(64, 64, 1, jpeg_coding::progressive, 5),
         "many-scans.jpg has more than 256 scans"},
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
        // A flat 4096 x 4096 picture takes a few tens of KB and 48 MiB decoded.
        {"flat.jpg", hostile::jpeg(4096, 4096, 3, jpeg_coding::baseline, 0, true), 4096, 4096},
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

TEST(HostileFiles, OnlyRegularFilesAreOpened) {
    ASSERT_EQ(0, mkfifo("pipe.tga", 0644));
    ASSERT_EQ(0, mkfifo("pipe.jpg", 0644));
    ASSERT_EQ(0, mkdir("folder.bmp", 0755));
    ASSERT_EQ(0, symlink("/dev/zero", "zero.pcx"));
    ASSERT_EQ(0, symlink("/dev/zero", "zero.jpg"));
    const struct {
        const char* name;
        const char* error;
    } cases[] = {
        {"pipe.tga", "pipe.tga is a named pipe (FIFO), not a regular file"},
        {"pipe.jpg", "pipe.jpg is a named pipe (FIFO), not a regular file"},
        {"folder.bmp", "folder.bmp is a directory, not a regular file"},
        {"zero.pcx", "zero.pcx is a character device, not a regular file"},
        {"zero.jpg", "zero.jpg is a character device, not a regular file"},
    };
    for (const auto& c : cases) {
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
}
