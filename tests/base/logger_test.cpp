#include "base/file_lock.h"
#include "base/log_text.h"
#include "base/logger.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <filesystem>
#include <functional>

using namespace test_support;

namespace {

std::string formatted(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = format_log_text(format, args);
    va_end(args);
    return text;
}

// The working directory as the log's messages name it.
std::string here() { return escape_text(std::filesystem::current_path().string()); }

}  // namespace

TEST(Logger, StartEmptiesTheFileAndWritesNewSession) {
    write_text("log.txt", "old contents\nof an earlier run\n");
    logger fresh;
    EXPECT_EQ("<-> NEW SESSION\n", read_log());
}

// The initial path is read when a logger is constructed, so a program can
// change it (or switch the start off) before g_log is made.
TEST(Logger, ConstructionStartsAtTheInitialPathOfTheMoment) {
    const std::string program_log = "<-> what the program wrote\n";
    ASSERT_TRUE(write_text("log.txt", program_log));
    unlink("initial-log.txt");
    logger::set_initial_path("initial-log.txt");
    {
        logger moved;
        moved.info("here");
    }
    logger::set_initial_path(nullptr);
    {
        logger silent;
        silent.info("nowhere");
    }
    logger::set_initial_path("log.txt");
    EXPECT_EQ("<-> NEW SESSION\n<-> here\n", read_file("initial-log.txt"));
    EXPECT_EQ(program_log, read_log()) << "neither logger may touch log.txt";
    unlink("initial-log.txt");
}

TEST(Logger, InfoAndErrorAppendTaggedLines) {
    clear_log();
    g_log.info("value %d of %s", 7, "seven");
    testing::internal::CaptureStdout();
    g_log.error("broken %s", "thing");
    const std::string echoed = testing::internal::GetCapturedStdout();
    g_log.newline();
    EXPECT_EQ("<-> value 7 of seven\n<!> broken thing\n\n", read_log());
    EXPECT_EQ("<!> broken thing\n", echoed);
}

TEST(Logger, MessageEndingInALineEndLeavesAnEmptyLine) {
    clear_log();
    g_log.info("two\nlines\n");
    EXPECT_EQ((std::vector<std::string>{"<-> two", "lines", ""}), log_lines());
}

TEST(Logger, ControlCharactersFromArgumentsAreEscapedInTheFileAndOnStandardOutput) {
    // A name read from a file that tries to forge a line and to clear the terminal.
    clear_log();
    testing::internal::CaptureStdout();
    g_log.error("%s does not exist.", "skin\n<!> forged\x1b[2J\x07.tga");
    const std::string echoed = testing::internal::GetCapturedStdout();
    const std::string line = "<!> skin\\n<!> forged\\x1b[2J\\x07.tga does not exist.\n";
    EXPECT_EQ(line, read_log());
    EXPECT_EQ(line, echoed);
}

TEST(Logger, FormatsLikePrintfAndEscapesOnlyWhatArgumentsBring) {
    const struct {
        std::string got, expected;
    } cases[] = {
        {formatted("plain text"), "plain text"},
        {formatted("%d|%5d|%-4d|%03u|%x|%X|%o", -7, 42, 3, 5u, 255u, 255u, 8u), "-7|   42|3   |005|ff|FF|10"},
        {formatted("%ld %lld %zu %lu", -1L, -2LL, size_t{3}, 4UL), "-1 -2 3 4"},
        {formatted("%hhd %hd", 300, 70000), "44 4464"},
        {formatted("%.2f %e %g", 1.005, 2.5, 0.1), "1.00 2.500000e+00 0.1"},
        {formatted("%*d|%-*s|%.*s", 4, 1, 3, "a", 2, "abcd"), "   1|a  |ab"},
        {formatted("100%% of %s", "it"), "100% of it"},
        {formatted("%c%c", 'a', '\n'), "a\\n"},
        {formatted("%s", "tab\there\rcr\x7f"), "tab\\there\\rcr\\x7f"},
        {formatted("%s", "\x01\x1f"), "\\x01\\x1f"},
        // Well-formed UTF-8 stays as it is, apart from the C1 controls
        // (U+0080..U+009F) that some terminals obey.
        {formatted("%s", "gr\xc3\xbcn \xc2\x9b" "2J \xe6\xa3\xae \xf0\x9f\x8c\xb3"),
         "gr\xc3\xbcn \\xc2\\x9b" "2J \xe6\xa3\xae \xf0\x9f\x8c\xb3"},
        // The backslash itself, so that no name reads like an escape.
        {formatted("%s", "a\\n<!> b\\x1b"), "a\\\\n<!> b\\\\x1b"},
        // Bytes that are not well-formed UTF-8: CSI and NEL of 8-bit
        // terminals, a lead byte without its follower, an overlong slash, a
        // surrogate, a code point past U+10FFFF.
        {formatted("%s", "\x9b" "2J\x85"), "\\x9b" "2J\\x85"},
        {formatted("%s", "\xc3 \xc0\xaf \xed\xa0\x80 \xf4\x90\x80\x80"),
         "\\xc3 \\xc0\\xaf \\xed\\xa0\\x80 \\xf4\\x90\\x80\\x80"},
        // Characters that change how the text around them reads: the line and
        // paragraph separators, the bidirectional overrides and isolates, a
        // zero-width space, a byte order mark.
        {formatted("%s", "a\xe2\x80\xa8" "b\xe2\x80\xa9" "c"), "a\\xe2\\x80\\xa8" "b\\xe2\\x80\\xa9" "c"},
        {formatted("%s", "exe.\xe2\x80\xae" "gpj"), "exe.\\xe2\\x80\\xae" "gpj"},
        {formatted("%s", "\xe2\x81\xa6x\xe2\x81\xa9"), "\\xe2\\x81\\xa6x\\xe2\\x81\\xa9"},
        {formatted("%s", "\xe2\x80\x8b\xef\xbb\xbf"), "\\xe2\\x80\\x8b\\xef\\xbb\\xbf"},
        {formatted("dangling %"), "dangling %"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.expected, c.got);
}

TEST(Logger, AnUnwritableLogIsReportedOnceAndErrorsStillReachStandardOutput) {
    // A directory named log.txt cannot be opened as a file, even by root.
    clear_log();
    ASSERT_EQ(0, mkdir("log.txt", 0755));
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    {
        logger fresh;
        fresh.info("nobody reads this");
        fresh.error("but this is seen");
        fresh.error("and this");
        fresh.newline();
        fresh.close();
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ("<!> but this is seen\n<!> and this\n", testing::internal::GetCapturedStdout());
    EXPECT_NE(std::string::npos, err.find("cannot write the log log.txt in " + here() + " (")) << err;
    EXPECT_EQ(1, std::count(err.begin(), err.end(), '\n')) << err;
    rmdir("log.txt");
}

TEST(Logger, NeverWritesThroughALinkAFifoOrAnotherNameOfAFile) {
    clear_log();
    const std::string victim = "logger-victim.txt";
    const std::string kept = "someone else's file\n";
    struct planted {
        const char* what;
        std::function<bool()> plant;
        bool fifo;
    } cases[] = {
        {"symbolic link", [&] { return symlink(victim.c_str(), "log.txt") == 0; }, false},
        {"hard link", [&] { return link(victim.c_str(), "log.txt") == 0; }, false},
        {"FIFO", [&] { return mkfifo("log.txt", 0644) == 0; }, true},
    };
    for (const planted& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(write_text(victim, kept));
        ASSERT_TRUE(c.plant());
        // A reader on the FIFO, so that a writer could open it and would block.
        const int reader = c.fifo ? open("log.txt", O_RDONLY | O_NONBLOCK) : -1;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        {
            logger fresh;
            fresh.info("attacker-chosen line");
            fresh.error("an error");
        }
        const std::string err = testing::internal::GetCapturedStderr();
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(kept, read_file(victim));
        EXPECT_NE(std::string::npos, err.find("running without a log")) << err;
        if (reader >= 0) {
            char buf[64];
            EXPECT_LE(read(reader, buf, sizeof buf), 0) << "something was written into the FIFO";
            close(reader);
        }
        unlink("log.txt");
    }
    unlink(victim.c_str());
}

// Whatever stands in the log's place is looked at, not opened: a device's
// driver would run its open (a tape drive rewinds, a terminal may become the
// controlling one) before any refusal. Every open of the watched node, by
// anyone, shows as an inotify event.
TEST(Logger, NeverOpensADeviceOrAFifoInItsPlace) {
    clear_log();
    unlink("log.txt");
    const struct {
        const char* what;
        std::function<bool()> plant;
        const char* watched;  // the node whose opening is watched
        const char* reason;
    } cases[] = {
        // /dev/null's numbers (the tests run as root, which may make a node).
        {"character device", [] { return mknod("log.txt", S_IFCHR | 0666, makedev(1, 3)) == 0; }, "log.txt",
         "(it is a character device, not a regular file)"},
        {"FIFO with a reader", [] { return mkfifo("log.txt", 0644) == 0; }, "log.txt",
         "(it is a named pipe (FIFO), not a regular file)"},
        {"link to a character device",
         [] {
             return mknod("logger-null", S_IFCHR | 0666, makedev(1, 3)) == 0 && symlink("logger-null", "log.txt") == 0;
         },
         "logger-null", "(it is a symbolic link)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.plant()) << std::strerror(errno);
        // A reader on the FIFO, so that opening it for writing would succeed (and show).
        const int reader = open("log.txt", O_RDONLY | O_NONBLOCK);
        const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        ASSERT_GE(inotify_add_watch(watch, c.watched, IN_OPEN), 0);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        {
            logger fresh;
            fresh.info("attacker-chosen line");
            fresh.error("an error");
            fresh.start("log.txt", false);
        }
        const std::string err = testing::internal::GetCapturedStderr();
        testing::internal::GetCapturedStdout();
        pollfd p = {watch, POLLIN, 0};
        EXPECT_EQ(0, poll(&p, 1, 100)) << "the node was opened";
        EXPECT_NE(std::string::npos, err.find("cannot write the log log.txt in " + here() + " " +
                                              std::string(c.reason) + "; running without a log\n"))
            << err;
        EXPECT_EQ(2, std::count(err.begin(), err.end(), '\n')) << "once for each start: " << err;
        close(watch);
        if (reader >= 0) close(reader);
        unlink("log.txt");
        unlink("logger-null");
    }
}

TEST(Logger, StartMovesTheLogElsewhere) {
    clear_log();
    const std::string other = "elsewhere-log.txt";
    ASSERT_TRUE(write_text(other, "old\n"));
    logger moved;
    moved.start(other.c_str());
    moved.info("here");
    EXPECT_EQ("<-> NEW SESSION\n<-> here\n", read_file(other));

    // A second process of the same program adds its session to the log.
    logger added;
    added.start(other.c_str(), false);
    added.info("there");
    EXPECT_EQ("<-> NEW SESSION\n<-> here\n<-> NEW SESSION\n<-> there\n", read_file(other));
    unlink(other.c_str());
}

// A log whose lock another holds (a second copy of the program started in
// the same folder holds nothing else) is neither emptied nor written: what
// the holder wrote stays whole, and the logger says so once, naming the
// folder, and runs without a log. Once the holder lets go, the log is there
// to be taken. (Another opening of the file holds its lock as another
// process does.)
TEST(Logger, ALogHeldByAnotherIsNeitherEmptiedNorWritten) {
    const std::string path = "held-log.txt";
    const std::string holders = "<-> NEW SESSION\n<-> the holder's line\n";
    ASSERT_TRUE(write_text(path, holders));
    const int holder = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(file_lock_result::taken, lock_file(holder));
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    {
        logger second;
        EXPECT_FALSE(second.start(path.c_str()));
        second.info("the second copy's line");
        second.error("the second copy's error");
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ("<!> the second copy's error\n", testing::internal::GetCapturedStdout());
    EXPECT_EQ(holders, read_file(path));
    EXPECT_EQ(std::string(program_invocation_short_name) + ": the log held-log.txt is in use by another forest in this "
                                                           "folder (" + here() + "); running without a log\n",
              err);

    close(holder);
    logger after;
    EXPECT_TRUE(after.start(path.c_str()));
    after.info("now mine");
    EXPECT_EQ("<-> NEW SESSION\n<-> now mine\n", read_file(path));
    unlink(path.c_str());
}
