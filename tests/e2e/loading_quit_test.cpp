// Escape and the window's close at any moment of the start: a folder slow at
// every step of it, within every bound, must not keep the program from
// answering, while its files load, while its skins are scaled and uploaded
// or while the impostor pictures are made. The start stops at the step at
// hand, the log says so once, no frame is drawn, and the program ends with
// status 0, as after an Escape in a frame.
#include "forest_process.h"
#include "hostile_inputs.h"
#include "tga_writer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

using namespace test_support;

namespace {

int count_lines_with(const std::string& text, const std::string& part) {
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// The ground and two skins are honest arithmetic-coded progressive pictures
// of noise at quality 100, the costliest honest content (a few tenths of a
// second each to decode, together within the folder's decoding time),
// and a third skin is a 4000 x 4000 TGA, scaled to 4096 x 4096 for its
// upload. Each skin has one small triangle, so that all are uploaded when
// the impostor pictures are made.
void write_slow_folder(const std::string& dir) {
    using hostile::jpeg_coding;
    ASSERT_TRUE(hostile::save(dir + "/textures/grass.jpg",
                              hostile::jpeg_noise(1024, 1024, 100, jpeg_coding::arithmetic_progressive)));
    const hostile::bytes skin = hostile::jpeg_noise(1024, 768, 100, jpeg_coding::arithmetic_progressive);
    const int side = 4000;
    hostile::bytes pixels(static_cast<size_t>(side) * side * 3);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i / 3 % side / 16 + i % 3 * 80);
    std::vector<hostile::surface_shape> surfaces;
    for (const std::string name : {"skin0.jpg", "skin1.jpg", "large.tga"}) {
        const std::string path = "models/mapobjects/oak/" + name;
        const hostile::bytes file =
            name == "large.tga" ? file_writers::tga_true_colour(2, side, side, 24, pixels) : skin;
        ASSERT_TRUE(hostile::save(dir + "/" + path, file));
        hostile::surface_shape part = hostile::surface(name, 3, {path});
        part.positions = {0, 0, 0, 64, 0, 0, 0, 0, 64};  // a small triangle, one unit a side
        part.corners = {0, 1, 2};
        part.triangles = 1;
        surfaces.push_back(part);
    }
    ASSERT_TRUE(hostile::save(dir + "/models/mapobjects/oak/oak3.md3", hostile::md3(surfaces)));
}

}  // namespace

TEST(LoadingQuit, EscapeOrCloseAtAnyMomentOfTheStartEndsTheProgram) {
    require_display();
    const std::string dir = copy_assets("slow-start");
    write_slow_folder(dir);
    const struct {
        const char* moment;
        const char* after;  // the log line the quit waits for
        bool close;         // the window's close rather than Escape
    } cases[] = {
        {"while a skin decodes", "loading models/mapobjects/oak/skin1.jpg", false},
        {"while the skins are uploaded", "loaded models/mapobjects/oak//oak3.md3 correctly.", false},
        {"while the impostor pictures are made", "impostor rendered to texture", false},
        {"closed while a skin decodes", "loading models/mapobjects/oak/skin1.jpg", true},
        {"closed while the skins are uploaded", "loaded models/mapobjects/oak//oak3.md3 correctly.", true},
    };
    const std::string log = dir + "/log.txt", captions = dir + "/captions.txt";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.moment);
        std::remove(captions.c_str());
        std::remove(log.c_str());  // the line waited for must be this run's
        ASSERT_EQ(0, run_shell("xdotool mousemove 400 225"));
        forest_process forest(dir, {}, FOREST_RECORDING_BINARY);
        ASSERT_TRUE(wait_until(k_patience, [&] { return read_file(log).find(c.after) != std::string::npos; }))
            << read_file(log);
        const auto pressed = std::chrono::steady_clock::now();
        if (c.close) {
            // The title tells the loading: the window is found by it.
            const unsigned long window = find_window_by_title_prefix("forest: ");
            ASSERT_NE(0ul, window) << "no window titled for the loading";
            ASSERT_TRUE(send_close_request(window));
        } else {
            ASSERT_TRUE(forest.xdotool("key Escape"));
        }
        int status = -1;
        ASSERT_TRUE(forest.wait_exit(k_patience, &status)) << "no exit after the quit";
        const double answered = std::chrono::duration<double>(std::chrono::steady_clock::now() - pressed).count();
        EXPECT_EQ(0, status) << forest.stderr_text();

        const std::string text = read_file(log);
        const size_t stop = text.find("<-> loading stopped: quit requested");
        ASSERT_NE(std::string::npos, stop) << text;
        EXPECT_EQ(1, count_lines_with(text, "loading stopped")) << text;
        EXPECT_EQ(0, count_lines_with(text, "<!> ")) << text;
        // Nothing after the line: no picture loaded, no frame drawn.
        EXPECT_EQ(std::string::npos, text.find("loaded", stop)) << text.substr(stop);
        EXPECT_EQ(0, count_lines_with(read_file(captions), "fps: ")) << read_file(captions);
        std::printf("%-40s answered in %.2f s; %d of 3 skins uploaded, %d of 64 impostor pictures made\n", c.moment,
                    answered, count_lines_with(text, "binded to") - 1 - count_lines_with(text, "impostor rendered"),
                    count_lines_with(text, "impostor rendered"));
    }
}
