// The data folder's files on Windows: names that Windows reads as devices,
// streams or other files are refused before anything is opened, names that
// lead out are refused, and names in UTF-8 open through the wide API.
#include "base/input_file.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

using namespace test_support;

namespace {

const char* const k_device = "a Windows device name (such as CON, NUL or COM1)";
const char* const k_stream = "an alternate data stream (a name with a colon)";
const char* const k_trailing = "a name ending in a dot or a space, which Windows would read as another name";
const char* const k_characters = "a name with characters Windows does not allow in file names";

// A file of the folder whose bytes tell it apart.
void put(const std::string& utf8_name, const std::string& text) {
    // u8path reads the name as UTF-8, so the accented names of the third test reach the file
    // system as the same characters, not as bytes in the local code page.
    const std::filesystem::path path = std::filesystem::u8path(utf8_name);
    // Folders in the name, such as "sub" in "sub/leaves.tga", are made first; a bare name has no
    // parent path and makes none.
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);  // a path opens through the wide API
    out << text;
    out.close();
    // Checked after close, so a write that fails only on the final flush is caught too; the ASSERT
    // ends only put, and the test that called it goes on.
    ASSERT_TRUE(out.good()) << utf8_name;
}

}  // namespace

// The files exist, so each refusal comes from the name alone: if Windows were let trim "bark.tga."
// or read "bark.tga:x" as a stream, the open would reach a real file and the status would differ.
TEST(WindowsNames, DevicesStreamsAndShortenedNamesAreRefusedUnopened) {
    put("bark.tga", "bark");
    put("sub/leaves.tga", "leaves");
    const struct {
        const char* name;
        const char* kind;
    } cases[] = {
        {"CON", k_device},           {"con.tga", k_device},       {"NUL.txt", k_device},
        {"nul.tar.gz", k_device},    {"Aux", k_device},           {"PRN.jpg", k_device},
        {"COM1", k_device},          {"com9.tga", k_device},      {"LPT1.bmp", k_device},
        {"lpt9", k_device},          {"COM\xc2\xb9.tga", k_device}, {"CONIN$", k_device},
        {"conout$.tga", k_device},   {"NUL .tga", k_device},      {"sub/CON/leaves.tga", k_device},
        {"CON/leaves.tga", k_device}, {"bark.tga:x", k_stream},   {"bark.tga::$DATA", k_stream},
        {"sub:x/leaves.tga", k_stream}, {"bark.tga.", k_trailing}, {"bark.tga ", k_trailing},
        {"sub./leaves.tga", k_trailing}, {"bark.tga...", k_trailing}, {"bark?.tga", k_characters},
        {"bark*.tga", k_characters}, {"a<b.tga", k_characters},   {"a\"b.tga", k_characters},
        {"a|b.tga", k_characters},   {"a\x01" "b.tga", k_characters},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        input_file file;
        // not_regular with a null stream shows the name was refused before any open; the kind
        // string says which rule refused it, and EXPECT_STREQ needs it to match the texts above
        // byte for byte.
        EXPECT_EQ(file_status::not_regular, open_input_file(c.name, &file));
        EXPECT_STREQ(c.kind, file.kind);
        EXPECT_EQ(nullptr, file.stream);
    }
}

TEST(WindowsNames, NamesThatLeadOutAreRefused) {
    // bark.tga exists, so the drive-relative "C:bark.tga" and "../bark.tga" could reach a real
    // file if they were let through; they must still give outside.
    put("bark.tga", "bark");
    for (const char* name : {"\\\\.\\CON", "\\\\?\\C:\\windows\\win.ini", "//./CON", "//?/C:/windows/win.ini",
                             "C:/windows/win.ini", "C:\\windows\\win.ini", "C:bark.tga", "c:bark.tga",
                             "\\windows\\win.ini", "/etc/passwd", "../bark.tga", "sub\\..\\..\\bark.tga",
                             "\\\\server\\share\\bark.tga"}) {
        SCOPED_TRACE(name);
        input_file file;
        EXPECT_EQ(file_status::outside, open_input_file(name, &file));
        EXPECT_EQ(nullptr, file.stream);
    }
}

TEST(WindowsNames, NamesLikeDevicesButNotThemOpenAndEverySpellingIsOneFile) {
    put("COM10.tga", "com10");
    put("CONSOLE.tga", "console");
    put("sub/leaves.tga", "leaves");
    put("for\xc3\xaat/\xc3\xa9" "corce.tga", "bark in a folder of accented names");
    const struct {
        const char* name;
        const char* text;
    } cases[] = {
        {"COM10.tga", "com10"},
        {"CONSOLE.tga", "console"},
        {"sub/leaves.tga", "leaves"},
        {"sub\\leaves.tga", "leaves"},
        {"./sub//leaves.tga", "leaves"},
        {"sub/../sub/leaves.tga", "leaves"},
        {"SUB/LEAVES.TGA", "leaves"},
        {"for\xc3\xaat/\xc3\xa9" "corce.tga", "bark in a folder of accented names"},
    };
    // first starts as a default file_identity and takes the identity of the first "leaves" case;
    // every later spelling of that file must equal it.
    file_identity first;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        file_bytes bytes;
        // The limit of 1000 bytes is above every text here, so a refusal here would point to the
        // name, not the size.
        ASSERT_EQ(file_status::ok, read_whole_file(c.name, 1000, &bytes));
        EXPECT_EQ(c.text, std::string(reinterpret_cast<const char*>(bytes.data.get()), bytes.size));
        file_identity identity;
        const char* kind = "";
        ASSERT_EQ(file_status::ok, identify_file(c.name, &identity, &kind));
        // Only the five spellings of sub/leaves.tga are compared, among them backslashes, doubled
        // slashes, a ".." step and "SUB/LEAVES.TGA", which names the same file because Windows
        // ignores case in names.
        if (std::string(c.text) == "leaves") {
            if (first == file_identity()) first = identity;
            EXPECT_EQ(first, identity) << "one file however its name is spelt";
        }
    }
}

TEST(WindowsNames, AFolderOrAMissingFileIsNotOpened) {
    put("sub/leaves.tga", "leaves");
    input_file file;
    EXPECT_EQ(file_status::not_regular, open_input_file("sub", &file));
    EXPECT_STREQ("a directory", file.kind);
    // A trailing slash still names the folder, so it gets the same refusal as "sub".
    EXPECT_EQ(file_status::not_regular, open_input_file("sub/", &file));
    EXPECT_EQ(file_status::cannot_open, open_input_file("absent.tga", &file));
    EXPECT_EQ(file_status::cannot_open, open_input_file("absent/leaves.tga", &file));
    // A name that goes on through a regular file as if it were a folder is missing, not
    // not_regular.
    EXPECT_EQ(file_status::cannot_open, open_input_file("sub/leaves.tga/x", &file));
    EXPECT_EQ(file_status::cannot_open, open_input_file("", &file));
    // Not well-formed UTF-8: no file of the folder has such a name.
    EXPECT_EQ(file_status::cannot_open, open_input_file("sub/\xff.tga", &file));
}
