// The files a model's skins name: one file is one texture however its name
// is spelt, and no name, link or folder leads the loader out of the data
// folder.
#include "md3_fixture.h"

#include "hostile_inputs.h"
#include "render/texture.h"
#include "test_support.h"
#include "vegetation/md3_loader.h"
#include "vegetation/md3_mesh.h"
#include "vegetation/model_instance.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace test_support;
using hostile::surface;

namespace {

// A 1 x 1 uncompressed TGA of the given blue.
hostile::bytes pixel_tga(uint8_t blue) { return {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 24, 0, blue, 2, 3}; }

// Returns, in log order, every line that contains the text anywhere.
std::vector<std::string> matching(const std::string& text) {
    std::vector<std::string> found;
    for (const std::string& line : log_lines())
        if (line.find(text) != std::string::npos) found.push_back(line);
    return found;
}

class md3_skin_files : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories("hostile");
        // mkdtemp replaces the XXXXXX in place with a unique name and creates the folder, so
        // pattern then holds its path.
        char pattern[] = "/tmp/forest-outside-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        outside = pattern;
        // A picture outside the data folder, with blue byte 66, that a refused skin would reach.
        ASSERT_TRUE(hostile::save(outside + "/secret.tga", pixel_tga(66)));
        // A model outside the data folder as well; the test of a linked model folder reaches it
        // through hostile/elsewhere.
        ASSERT_TRUE(hostile::save(outside + "/model.md3", hostile::md3({surface("a", 3, {"hostile/s.tga"})})));
    }
    void TearDown() override {
        md3_fixture::delete_skins(model);
        // Removes both folders and the links inside them, so the next test starts without them.
        std::filesystem::remove_all(outside);
        std::filesystem::remove_all("hostile");
    }

    // Overwrites hostile/model.md3, clears the log so that it holds only this load, and loads the
    // model.
    bool load(const std::vector<hostile::surface_shape>& surfaces) {
        EXPECT_TRUE(hostile::save("hostile/model.md3", hostile::md3(surfaces)));
        clear_log();
        return load_md3("hostile", "model.md3", &model);
    }

    std::string outside;  // a folder beside the data folder, not in it
    model_instance model;
};

}  // namespace

TEST_F(md3_skin_files, OneFileIsOneTextureHoweverItsNameIsSpelt) {
    ASSERT_TRUE(hostile::save("hostile/s.tga", pixel_tga(7)));
    // A relative link resolved from hostile, so it names hostile/s.tga; the hard link is a second
    // name for the same file.
    ASSERT_EQ(0, symlink("s.tga", "hostile/link.tga"));
    ASSERT_EQ(0, link("hostile/s.tga", "hostile/hard.tga"));
    const char* names[] = {"hostile/s.tga",    "hostile//s.tga",   "./hostile/s.tga", "hostile/../hostile/s.tga",
                           "hostile/link.tga", "hostile/hard.tga", "hostile/s"};
    std::vector<hostile::surface_shape> surfaces;
    // Each surface is named after its skin, so errors show which spelling failed.
    for (const char* name : names) surfaces.push_back(surface(name, 3, {name}));
    // ".." in a name is refused by its text, however harmless.
    ASSERT_TRUE(load(surfaces));
    ASSERT_EQ(7, model.m_mesh_count);
    // However the name is spelt, the file is read once, and the link names never get a load of
    // their own.
    EXPECT_EQ(1u, matching("loading hostile/s.tga in ").size()) << read_log();
    EXPECT_EQ(0u, matching("loading hostile/link.tga").size() + matching("loading hostile/hard.tga").size());
    const texture* skin = model.m_meshes[0]->m_skin;
    ASSERT_NE(nullptr, skin);
    ASSERT_NE(nullptr, skin->m_data);
    // The file holds blue 7, then 2 and 3; the texture has 7 at index 2, so the channel order is
    // reversed on loading.
    EXPECT_EQ(7u, skin->m_data[2]);
    for (int i = 0; i < 7; ++i)
        if (i != 3) {
            EXPECT_EQ(skin, model.m_meshes[i]->m_skin) << names[i];
        }
    // The one error: the name with "..", refused by its text.
    const std::vector<std::string> errors = matching("<!> ");
    ASSERT_EQ(1u, errors.size()) << read_log();
    EXPECT_NE(std::string::npos, errors[0].find("skin hostile/../hostile/s.tga of surface 3"));
}

TEST_F(md3_skin_files, LinksThatLeadOutAreRefusedWithOneLine) {
    ASSERT_EQ(0, symlink((outside + "/secret.tga").c_str(), "hostile/absolute.tga"));
    // A relative target that climbs out of the data folder.
    ASSERT_EQ(0, symlink("../../outside/secret.tga", "hostile/climbing.tga"));
    ASSERT_EQ(0, symlink(outside.c_str(), "hostile/elsewhere"));
    const struct {
        const char* skin;
        const char* error;
    } cases[] = {
        {"hostile/absolute.tga",
         "skin hostile/absolute.tga of surface 0 (a) is refused: it leads outside the data folder"},
        {"hostile/climbing.tga",
         "skin hostile/climbing.tga of surface 0 (a) is refused: it leads outside the data folder"},
        {"hostile/elsewhere/secret.tga",
         "skin hostile/elsewhere/secret.tga of surface 0 (a) is refused: it leads outside the data folder"},
        // Without its extension: the name with ".tga" leads out.
        {"hostile/elsewhere/secret",
         "skin hostile/elsewhere/secret of surface 0 (a) is refused: it leads outside the data folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.skin);
        // Each case expects exactly the one error line shown, no loading line but the model's, and
        // an empty texture.
        ASSERT_TRUE(load({surface("a", 3, {c.skin})}));
        EXPECT_EQ((std::vector<std::string>{std::string("<!> ") + c.error}), matching("<!> "));
        EXPECT_EQ(1u, matching("loading ").size()) << "only the model is read:\n" << read_log();
        ASSERT_NE(nullptr, model.m_meshes[0]->m_skin);
        EXPECT_EQ(nullptr, model.m_meshes[0]->m_skin->m_data);
        // Frees this case's textures before the next load into the same model.
        md3_fixture::delete_skins(model);
    }

    // A model folder that is a link to a folder elsewhere.
    clear_log();
    model_instance elsewhere;
    // The model itself, reached through a folder link, is refused as a whole, and the instance
    // stays empty.
    EXPECT_FALSE(load_md3("hostile/elsewhere", "model.md3", &elsewhere));
    EXPECT_EQ((std::vector<std::string>{"<!> model hostile/elsewhere/model.md3 is refused: it leads outside the "
                                        "data folder"}),
              matching("<!> "));
    EXPECT_EQ(0, elsewhere.m_mesh_count);
}
