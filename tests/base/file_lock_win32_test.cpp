// The advisory lock on Windows: one opening of a file holds it, another
// (in this process or another) finds it in use, and reading and writing the
// file stay free to all.
#include "base/file_lock.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <io.h>

TEST(WindowsFileLock, OneOpeningHoldsItAndTheFileStaysFree) {
    ASSERT_TRUE(test_support::write_text("locked.txt", "first\n"));
    const int holder = _open("locked.txt", _O_WRONLY | _O_APPEND | _O_BINARY);
    const int other = _open("locked.txt", _O_WRONLY | _O_APPEND | _O_BINARY);
    ASSERT_GE(holder, 0);
    ASSERT_GE(other, 0);
    EXPECT_EQ(file_lock_result::taken, lock_file(holder));
    EXPECT_EQ(file_lock_result::in_use, lock_file(other));
    EXPECT_EQ(6, _write(other, "other\n", 6)) << "the lock keeps out only those who ask for it";
    EXPECT_EQ(7, _write(holder, "holder\n", 7));
    EXPECT_EQ("first\nother\nholder\n", test_support::read_file("locked.txt"));
    _close(holder);
    EXPECT_EQ(file_lock_result::taken, lock_file(other)) << "the lock goes with its opening";
    _close(other);
}
