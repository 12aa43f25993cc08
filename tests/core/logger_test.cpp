/*
 * Tests of the logger: a new logger replaces the log's earlier contents with a new-session line,
 * info and error append lines tagged "<->" and "<!>", only error lines are echoed to standard
 * output, and a log that cannot be opened drops every message and its echo.
 */
#include "core/logger.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace test_support;

TEST(Logger, StartEmptiesTheFileAndWritesNewSession) {
    write_text("log.txt", "old contents\nof an earlier run\n");
    logger fresh;
    EXPECT_EQ("<-> NEW SESSION\n", read_log());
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
    // The message's own final line end, followed by the logger's, leaves an empty last line.
    g_log.info("two\nlines\n");
    EXPECT_EQ((std::vector<std::string>{"<-> two", "lines", ""}), log_lines());
}

TEST(Logger, UnopenableFileDropsMessagesAndTheirEcho) {
    // A directory named log.txt cannot be opened as a file, even by root.
    clear_log();
    ASSERT_EQ(0, mkdir("log.txt", 0755));
    testing::internal::CaptureStdout();
    logger fresh;
    fresh.info("nobody reads this");
    fresh.error("nor this");
    fresh.newline();
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    // Closing still reports success though nothing was written.
    EXPECT_TRUE(fresh.close());
    rmdir("log.txt");
}
