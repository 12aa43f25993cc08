#include "base/file_lock.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

using namespace test_support;

// The lock belongs to the opened file: a second opening (as another process
// makes) cannot take it while the first holds it, closing another descriptor
// of the file keeps it, and closing the holder frees it. Reading and writing
// stay free to all.
TEST(FileLock, HeldByTheOpenedFileUntilItIsClosed) {
    const char* path = "locked.txt";
    ASSERT_TRUE(write_text(path, "contents\n"));
    const int first = open(path, O_RDWR | O_CLOEXEC);
    const int second = open(path, O_RDWR | O_CLOEXEC);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    EXPECT_EQ(file_lock_result::taken, lock_file(first));
    EXPECT_EQ(file_lock_result::in_use, lock_file(second));

    const int passer_by = open(path, O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(passer_by, 0);
    EXPECT_EQ(5, write(passer_by, "more\n", 5)) << "a lock must not stop writing";
    close(passer_by);
    EXPECT_EQ(file_lock_result::in_use, lock_file(second)) << "closing another descriptor let the lock go";
    EXPECT_EQ("contents\nmore\n", read_file(path));

    close(first);
    EXPECT_EQ(file_lock_result::taken, lock_file(second));
    close(second);
    unlink(path);
}
