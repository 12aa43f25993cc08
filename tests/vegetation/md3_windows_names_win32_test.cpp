// A model's skins that name what Windows reads as devices, streams or other
// files ("skins./s.tga" would open skins/s.tga), or that lead out of the data
// folder, are refused with error lines like any other refused file, and the
// skin stays empty.
#include "md3_fixture.h"

#include "base/log_text.h"
#include "hostile_inputs.h"
#include "render/texture.h"
#include "test_support.h"
#include "vegetation/md3_loader.h"
#include "vegetation/md3_mesh.h"
#include "vegetation/model_instance.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace test_support;
using hostile::surface;

namespace {

std::vector<std::string> error_lines() {
    std::vector<std::string> found;
    for (const std::string& line : log_lines())
        if (line.rfind("<!> ", 0) == 0) found.push_back(line);
    return found;
}

}  // namespace

TEST(WindowsSkinNames, DevicesStreamsAndNamesThatLeadOutAreRefused) {
    std::filesystem::create_directories("skins");
    // The picture a stream or a shortened name would reach.
    ASSERT_TRUE(hostile::save("skins/s.tga", {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 24, 0, 1, 2, 3}));
    const std::string device = "is a Windows device name (such as CON, NUL or COM1), not a regular file";
    const std::string stream = "is an alternate data stream (a name with a colon), not a regular file";
    const std::string trailing =
        "is a name ending in a dot or a space, which Windows would read as another name, not a regular file";
    const std::string outside = "is refused: it leads outside the data folder";
    const struct {
        const char* skin;
        std::string error;  // an error line names the skin and says this
    } cases[] = {
        {"skins/CON.tga", device},      {"skins/nul.tga", device},       {"skins/Aux.tga", device},
        {"skins/PRN.tga", device},      {"skins/com1.tga", device},      {"skins/LPT9.tga", device},
        {"skins/s.tga:x", stream},      {"skins/s.tga:x.tga", stream},   {"skins/s.tga::$DATA", stream},
        {"skins./s.tga", trailing},     {"skins /s.tga", trailing},      {"skins../s.tga", trailing},
        {"\\\\.\\CON", outside},         {"\\\\?\\C:\\windows\\win.ini", outside},
        {"C:/windows/win.ini", outside}, {"skins\\..\\..\\s.tga", outside},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.skin);
        ASSERT_TRUE(hostile::save("skins/model.md3", hostile::md3({surface("a", 3, {c.skin})})));
        clear_log();
        model_instance model;
        ASSERT_TRUE(load_md3("skins", "model.md3", &model));
        const std::vector<std::string> errors = error_lines();
        const std::string shown = escape_text(c.skin);  // as the log writes it: "\\" for a backslash
        bool refused = false;
        for (const std::string& line : errors)
            refused = refused || (line.find(shown) != std::string::npos && line.find(c.error) != std::string::npos);
        EXPECT_TRUE(refused) << read_log();
        EXPECT_EQ(std::string::npos, read_log().find("loaded skins/s.tga")) << read_log();
        ASSERT_NE(nullptr, model.m_meshes[0]->m_skin);
        EXPECT_EQ(nullptr, model.m_meshes[0]->m_skin->m_data);
        md3_fixture::delete_skins(model);
    }
}
