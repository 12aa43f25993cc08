// The log on Windows: written in text mode, each line ending in CR LF, and
// otherwise the lines of the Linux build; a name Windows reads as a device,
// a folder or a stream in its place is refused, and the program runs on.
#include "base/logger.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

using namespace test_support;

TEST(WindowsLog, LinesEndInCarriageReturnAndLineFeed) {
    logger log;
    ASSERT_TRUE(log.start("log.txt"));
    log.info("loading %s", "bark.tga");
    log.error("%s is %d pixels wide", "bark.tga", 3);
    log.info("two\nlines");
    log.newline();
    EXPECT_EQ("<-> NEW SESSION\r\n<-> loading bark.tga\r\n<!> bark.tga is 3 pixels wide\r\n<-> two\r\nlines\r\n\r\n",
              read_file("log.txt"));
    // Emptied at the start of the next session.
    ASSERT_TRUE(log.start("log.txt"));
    EXPECT_EQ("<-> NEW SESSION\r\n", read_file("log.txt"));
}

TEST(WindowsLog, ADeviceAFolderOrAStreamIsNeverTheLog) {
    std::filesystem::create_directory("folder.txt");
    ASSERT_TRUE(write_text("kept.txt", "kept\n"));
    for (const char* path : {"NUL", "con.txt", "COM1.log", "folder.txt", "kept.txt:log", "log.txt."}) {
        SCOPED_TRACE(path);
        logger log;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(log.start(path));
        log.info("dropped");
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(std::string::npos, said.find("cannot write the log")) << said;
        EXPECT_NE(std::string::npos, said.find("running without a log")) << said;
    }
    EXPECT_EQ("kept\n", read_file("kept.txt"));
    EXPECT_TRUE(std::filesystem::is_directory("folder.txt"));
}

