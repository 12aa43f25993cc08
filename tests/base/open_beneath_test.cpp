// Names of the data folder resolve beneath it, by the kernel and by our own
// walk alike: links are followed while they stay inside, a name that leads
// out is refused, and only regular files are ever opened.
#include "base/input_file.h"
#include "base/open_beneath.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

using test_support::write_text;

namespace {

// A data folder "data" beside a folder "outside", both in the test's
// working directory; the names below are resolved beneath data.
class Beneath : public testing::Test {
protected:
    // Leftovers of an earlier run are removed first, because symlink fails on a name that already
    // exists.
    void SetUp() override {
        std::filesystem::remove_all("data");
        std::filesystem::remove_all("outside");
        std::filesystem::create_directories("data/sub/deeper");
        std::filesystem::create_directories("outside");
        ASSERT_TRUE(write_text("data/file.tga", "inside"));
        ASSERT_TRUE(write_text("data/sub/deeper/skin.tga", "deep"));
        ASSERT_TRUE(write_text("outside/secret.tga", "secret"));
        // absolute.tga needs an absolute target, so its link leads out no matter which folder
        // lookups start from.
        const std::string outside = std::filesystem::absolute("outside/secret.tga").string();
        // Each target is read from the link's own folder: "../file.tga" from data/sub reaches
        // data/file.tga and stays inside, while "../../../outside/secret.tga" from data/sub/deeper
        // climbs back to the working directory and out.
        const struct {
            const char* target;
            const char* link;
        } links[] = {
            {"file.tga", "data/same.tga"},
            {"deeper/skin.tga", "data/sub/skin-link.tga"},
            {"sub/deeper", "data/short"},
            {"../file.tga", "data/sub/up.tga"},
            {"../outside/secret.tga", "data/climbs-out.tga"},
            {"../../../outside/secret.tga", "data/sub/deeper/far-out.tga"},
            {outside.c_str(), "data/absolute.tga"},
            {"/etc/passwd", "data/passwd.tga"},
            {"../outside", "data/models"},
            {"loop-b", "data/loop-a"},
            {"loop-a", "data/loop-b"},
            {"missing.tga", "data/dangling.tga"},
        };
        for (const auto& l : links) ASSERT_EQ(0, symlink(l.target, l.link)) << l.link;
        // O_PATH gives a handle on the folder without opening it for reading; every lookup in
        // these tests starts from it, and TearDown closes it.
        dir = open("data", O_PATH | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(dir, 0);
    }
    void TearDown() override { close(dir); }

    // What open_beneath makes of name, and the file's contents when it opens.
    beneath_status open_with(const char* name, beneath_method method, std::string* contents = nullptr) {
        beneath_status status;
        struct stat st;
        const int fd = open_beneath(dir, name, &status, &st, method);
        if (fd >= 0) {
            char buf[64];
            const ssize_t n = read(fd, buf, sizeof buf);
            if (contents) *contents = std::string(buf, n > 0 ? static_cast<size_t>(n) : 0);
            // Anything open_beneath hands back must be a regular file, whichever method found it.
            EXPECT_TRUE(S_ISREG(st.st_mode));
            close(fd);
        }
        // A descriptor comes back exactly when the status is ok, in both directions.
        EXPECT_EQ(fd >= 0, status == beneath_status::ok) << name;
        return status;
    }

    // Stays -1 until SetUp opens the data folder.
    int dir = -1;
};

}  // namespace

// Every case runs once with the kernel's resolution and once with the walk, and both must agree;
// for example, "short/../deeper/skin.tga" gives "deep" only because ".." is taken after short is
// followed to sub/deeper (a purely textual ".." would look for data/deeper/skin.tga), and the
// looping pair gives missing, not outside.
TEST_F(Beneath, LinksAreFollowedOnlyWhileTheyStayInside) {
    const struct {
        const char* name;
        beneath_status status;
        const char* contents;
    } cases[] = {
        {"file.tga", beneath_status::ok, "inside"},
        {"./file.tga", beneath_status::ok, "inside"},
        {"sub//deeper/./skin.tga", beneath_status::ok, "deep"},
        {"sub/../file.tga", beneath_status::ok, "inside"},
        {"same.tga", beneath_status::ok, "inside"},
        {"sub/skin-link.tga", beneath_status::ok, "deep"},
        {"short/skin.tga", beneath_status::ok, "deep"},
        {"sub/up.tga", beneath_status::ok, "inside"},
        {"short/../deeper/skin.tga", beneath_status::ok, "deep"},
        {"/etc/passwd", beneath_status::outside, ""},
        {"../outside/secret.tga", beneath_status::outside, ""},
        {"sub/../../outside/secret.tga", beneath_status::outside, ""},
        {"..", beneath_status::outside, ""},
        {"climbs-out.tga", beneath_status::outside, ""},
        {"sub/deeper/far-out.tga", beneath_status::outside, ""},
        {"absolute.tga", beneath_status::outside, ""},
        {"passwd.tga", beneath_status::outside, ""},
        {"models/secret.tga", beneath_status::outside, ""},
        {"missing.tga", beneath_status::missing, ""},
        {"dangling.tga", beneath_status::missing, ""},
        {"loop-a", beneath_status::missing, ""},
        {"file.tga/x", beneath_status::missing, ""},
        {"", beneath_status::missing, ""},
        {"sub", beneath_status::not_regular, ""},
        {"short", beneath_status::not_regular, ""},
    };
    for (beneath_method method : {beneath_method::kernel, beneath_method::walk}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (method == beneath_method::kernel ? " (kernel)" : " (walk)"));
            std::string contents;
            EXPECT_EQ(c.status, open_with(c.name, method, &contents));
            EXPECT_EQ(c.contents, contents);
        }
    }
}

TEST_F(Beneath, AFifoADeviceOrASocketIsNeverOpened) {
    ASSERT_EQ(0, mkfifo("data/pipe.tga", 0644));
    // A device node in the folder, with /dev/null's numbers (the tests run
    // as root, which may make one).
    ASSERT_EQ(0, mknod("data/null.tga", S_IFCHR | 0666, makedev(1, 3))) << std::strerror(errno);
    // Binding the socket to a relative path creates a socket node at data/socket.tga, which the
    // cases below look up.
    const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "data/socket.tga");
    ASSERT_EQ(0, bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address));
    ASSERT_EQ(0, symlink("pipe.tga", "data/pipe-link.tga"));

    // Every open of these inodes, by anyone, shows as an event.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // An IN_OPEN watch on each node reports any open of it by any process.
    for (const char* name : {"data/pipe.tga", "data/null.tga", "data/socket.tga"})
        ASSERT_GE(inotify_add_watch(watch, name, IN_OPEN), 0) << name;

    const struct {
        const char* name;
        const char* kind;
    } cases[] = {
        {"pipe.tga", "a named pipe (FIFO)"},
        {"pipe-link.tga", "a named pipe (FIFO)"},
        {"null.tga", "a character device"},
        {"socket.tga", "a socket"},
    };
    for (beneath_method method : {beneath_method::kernel, beneath_method::walk}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            beneath_status status;
            struct stat st;
            // The call returns -1 yet still fills st, so file_kind can name what was found;
            // pipe-link.tga reports the FIFO's kind, so the link is followed to the node it points
            // at.
            EXPECT_EQ(-1, open_beneath(dir, c.name, &status, &st, method));
            EXPECT_EQ(beneath_status::not_regular, status);
            EXPECT_STREQ(c.kind, file_kind(st.st_mode));
        }
    }
    pollfd p = {watch, POLLIN, 0};
    // No event within 100 ms, over both methods and all four names, means no node was opened even
    // briefly.
    EXPECT_EQ(0, poll(&p, 1, 100)) << "a FIFO, device or socket was opened";

    // The readers say what it is, by the name they were given.
    ASSERT_EQ(0, chdir("data"));
    input_file file;
    EXPECT_EQ(file_status::not_regular, open_input_file("null.tga", &file));
    EXPECT_STREQ("a character device", file.kind);
    EXPECT_EQ(file_status::outside, open_input_file("models/secret.tga", &file));
    ASSERT_EQ(0, chdir(".."));
    // A zero timeout is enough here; it checks that open_input_file did not open null.tga either.
    EXPECT_EQ(0, poll(&p, 1, 0));
    close(watch);
    close(sock);
}

TEST_F(Beneath, EverySpellingOfAFileIsTheSameFile) {
    ASSERT_EQ(0, chdir("data"));
    file_identity first, other;
    const char* kind;
    ASSERT_EQ(file_status::ok, identify_file("file.tga", &first, &kind));
    // Every one of these spellings resolves to data/file.tga through dots, doubled slashes, ".."
    // or a link, so each must give the same identity.
    for (const char* name : {"./file.tga", "sub/../file.tga", "same.tga", "sub/up.tga", ".//file.tga"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(file_status::ok, identify_file(name, &other, &kind));
        EXPECT_EQ(first, other);
    }
    ASSERT_EQ(file_status::ok, identify_file("sub/deeper/skin.tga", &other, &kind));
    // A different file must give a different identity.
    EXPECT_FALSE(first == other);
    ASSERT_EQ(0, chdir(".."));
}

TEST(StoredRanges, HolesHoldNothing) {
    // 1 MiB of data, a 16 MiB hole, 1 MiB of data: the file system reports 18 MiB.
    const long long mib = 1 << 20;
    const int fd = open("sparse.bin", O_RDWR | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    const std::string chunk(static_cast<size_t>(mib), 'x');
    ASSERT_EQ(mib, pwrite(fd, chunk.data(), chunk.size(), 0));
    // Writing at 17 MiB leaves the range from 1 MiB to 17 MiB unwritten, so the file is 18 MiB
    // long while storing about 2 MiB.
    ASSERT_EQ(mib, pwrite(fd, chunk.data(), chunk.size(), 17 * mib));
    close(fd);
    input_file file;
    ASSERT_EQ(file_status::ok, open_input_file("sparse.bin", &file));
    ASSERT_EQ(18 * mib, file.size);
    const auto ranges = stored_ranges(file.stream, file.size);
    // stored_bytes counts the stored bytes between two offsets: the whole file holds 2 MiB, up to
    // 17 MiB only the first chunk, and the first half-MiB of the second chunk holds mib / 2.
    EXPECT_EQ(2 * mib, stored_bytes(ranges, 0, file.size));
    EXPECT_EQ(mib, stored_bytes(ranges, 0, 17 * mib));
    EXPECT_EQ(mib / 2, stored_bytes(ranges, 17 * mib, 17 * mib + mib / 2));
    // stored_ranges must leave the stream where it found it, at offset 0, so a later read starts
    // at the beginning.
    EXPECT_EQ(0, std::ftell(file.stream));  // the position is kept
    unlink("sparse.bin");
}
