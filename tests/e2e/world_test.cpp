// The whole program as a person uses it: started in the folder of the
// generated assets, driven with xdotool, watched through its window title,
// its pixels and its log.
#include "forest_process.h"
#include "stack_facts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <thread>

using namespace test_support;

namespace {

// A frame's viewing direction and g_pitch, as the recording build writes them.
struct view {
    float x, y, z, pitch;
    float elevation() const { return std::atan2(z, std::sqrt(x * x + y * y)); }
};

// The forest program that records its captions and views, started in a copy
// of the assets with the pointer resting at (pointer_x, pointer_y), by default
// the window centre.
class World : public testing::Test {
protected:
    void start(const std::string& dir, int pointer_x = 400, int pointer_y = 225) {
        m_dir = dir;
        ASSERT_EQ(0, run_shell("xdotool mousemove " + std::to_string(pointer_x) + " " + std::to_string(pointer_y)));
        m_forest = std::make_unique<forest_process>(m_dir, std::vector<std::string>{}, FOREST_RECORDING_BINARY);
        ASSERT_TRUE(m_forest->wait_for_window()) << m_forest->stderr_text();
    }
    void TearDown() override {
        if (m_forest && !HasFatalFailure()) {
            int status = -1;
            m_forest->xdotool("key Escape");
            EXPECT_TRUE(m_forest->wait_exit(k_patience, &status)) << "no exit after Escape";
            EXPECT_EQ(0, status);
        }
    }

    // Every title the window was given, in order: those of the loading,
    // then each frame's status line.
    std::vector<std::string> titles() const { return read_lines(m_dir + "/captions.txt"); }
    // The frames' status lines.
    std::vector<std::string> captions() const {
        std::vector<std::string> frames;
        for (const std::string& t : titles())
            if (t.rfind("forest: ", 0) != 0) frames.push_back(t);
        return frames;
    }
    std::vector<view> views() const {
        std::vector<view> v;
        for (const std::string& line : read_lines(m_dir + "/views.txt")) {
            view f{};
            if (std::sscanf(line.c_str(), "%f %f %f %f", &f.x, &f.y, &f.z, &f.pitch) == 4) v.push_back(f);
        }
        return v;
    }
    std::string last_caption() const {
        const auto c = captions();
        return c.empty() ? "" : c.back();
    }
    // Waits until n more frames have been drawn.
    bool wait_frames(size_t n) {
        const size_t target = captions().size() + n;
        return wait_until(k_patience, [&] { return captions().size() >= target; });
    }
    void position(float* x, float* y, float* z) {
        ASSERT_TRUE(parse_position(last_caption(), x, y, z)) << last_caption();
    }
    // How long a key was held: at least (shortest) and at most (longest)
    // seconds, as the clock saw the xdotool commands that pressed and
    // released it.
    struct held_time {
        double shortest, longest;
    };
    // Holds a key for a second and ten frames at least, so that on a slow
    // machine too the frames that saw it down add up to about the time it
    // was held.
    held_time hold(const char* key) {
        using clock = std::chrono::steady_clock;
        const auto seconds = [](clock::time_point a, clock::time_point b) {
            return std::chrono::duration<double>(b - a).count();
        };
        const auto before_down = clock::now();
        m_forest->xdotool(std::string("keydown ") + key);
        const auto down = clock::now();
        wait_frames(10);
        const double rest = 1.0 - seconds(down, clock::now());
        if (rest > 0) std::this_thread::sleep_for(std::chrono::duration<double>(rest));
        const auto before_up = clock::now();
        m_forest->xdotool(std::string("keyup ") + key);
        const auto up = clock::now();
        wait_frames(3);
        return {seconds(down, before_up), seconds(before_down, up)};
    }
    // Walking at speed for the time a key was held: half the shortest time's
    // distance at least and half again the longest's at most. The step of a
    // frame is checked exactly in tests/platform/sdl_app_test.cpp; here the
    // key pressed as a person does must move the eye, the right way and
    // about that fast.
    static void expect_walked(double distance, double speed, held_time held, const std::string& caption) {
        EXPECT_GT(distance, 0.5 * speed * held.shortest) << caption;
        EXPECT_LT(distance, 1.5 * speed * held.longest) << caption;
    }
    void screenshot(int* w, int* h, std::vector<uint8_t>* rgb) {
        ASSERT_TRUE(grab_window_rgb(m_forest->window(), w, h, rgb));
        ASSERT_EQ(800, *w);
        ASSERT_EQ(450, *h);
    }

    std::string m_dir;
    std::unique_ptr<forest_process> m_forest;
};

// The sky is drawn in shades of r = g < b; nothing else in the scene is.
bool is_sky(const uint8_t* p) { return std::abs(p[0] - p[1]) <= 4 && p[2] > p[0] + 10 && p[2] > 150; }

// The clear colour (8, 26, 1) is what shows where nothing is drawn.
bool is_background(const uint8_t* p) { return std::abs(p[0] - 8) + std::abs(p[1] - 26) + std::abs(p[2] - 1) < 12; }

struct view_facts {
    double sky_in_top_rows;      // share of the top 20 rows that shows sky
    int columns_with_sky_range;  // columns showing sky 60 or more rows apart above the horizon
    int columns_paler_below;     // ... of which the lower sky pixel is the paler one
    double lower_half_covered;   // share of the lower half where something was drawn
};

view_facts measure(int w, int h, const std::vector<uint8_t>& rgb) {
    view_facts f{};
    auto at = [&](int x, int y) { return &rgb[(size_t(y) * w + x) * 3]; };
    int top = 0, covered = 0;
    for (int x = 0; x < w; ++x) {
        int first = -1, last = -1;
        for (int y = 0; y < h / 2; ++y) {
            if (!is_sky(at(x, y))) continue;
            if (y < 20) ++top;
            if (first < 0) first = y;
            last = y;
        }
        if (first >= 0 && last - first >= 60) {
            ++f.columns_with_sky_range;
            if (at(x, last)[0] > at(x, first)[0] + 10) ++f.columns_paler_below;
        }
        for (int y = h / 2; y < h; ++y)
            if (!is_background(at(x, y))) ++covered;
    }
    f.sky_in_top_rows = double(top) / (20 * w);
    f.lower_half_covered = double(covered) / (h / 2 * w);
    return f;
}

// A binary PPM as the recording program writes it; false when it does not read.
bool read_ppm(const std::string& path, int* w, int* h, std::vector<uint8_t>* rgb) {
    const std::string text = read_file(path);
    int used = 0;
    if (std::sscanf(text.c_str(), "P6 %d %d 255%n", w, h, &used) != 2 || used == 0 || *w <= 0 || *h <= 0) return false;
    const size_t size = size_t(*w) * *h * 3;
    if (text.size() < size_t(used) + 1 + size) return false;
    rgb->assign(text.begin() + used + 1, text.begin() + used + 1 + size);
    return true;
}

}  // namespace

TEST_F(World, FirstCaptionIsTheStartingStatusLine) {
    require_display();
    start(copy_assets("first"));
    ASSERT_TRUE(wait_frames(2));
    EXPECT_EQ("fps: 1.000000, triangles: 0, pos: 8.000000, -1.000000, 1.750000", captions().at(0));
    // Before it, the title told what was loaded, with the number of files
    // once the model had named its skins, then that the first view was
    // prepared. Its count never went back, as it once did (2 of 2, then 3 of 4).
    const std::vector<std::string> loading = {
        "forest: loading textures/grass.jpg (file 1)", "forest: loading models/mapobjects/oak/oak3.md3 (file 2)",
        "forest: loading models/mapobjects/oak/bark.tga (file 3 of 4)",
        "forest: loading models/mapobjects/oak/leaves.tga (file 4 of 4)", "forest: preparing the first view"};
    const std::vector<std::string> all = titles();
    ASSERT_GT(all.size(), loading.size());
    EXPECT_EQ(loading, std::vector<std::string>(all.begin(), all.begin() + loading.size()));
    EXPECT_EQ("", loading_count_fault(all));
    EXPECT_NE("", loading_count_fault({"forest: loading a (1 of 2)", "forest: loading b (2 of 2)",
                                       "forest: loading c (3 of 4)"}));
    for (const std::vector<std::string>& backwards :
         {std::vector<std::string>{"forest: loading a (file 1 of 2)", "forest: loading b (file 2 of 3)"},
          {"forest: loading a (file 2)", "forest: loading b (file 1)"},
          {"forest: loading a (file 1 of 2)", "forest: loading b (file 2)"},
          {"forest: loading a (file 1 of 1)", "forest: loading b (file 2 of 1)"}})
        EXPECT_NE("", loading_count_fault(backwards)) << backwards.back();
    // Every later caption follows the same format, and the window shows the latest.
    float x, y, z;
    for (const std::string& c : captions()) {
        EXPECT_EQ(0u, c.rfind("fps: ", 0)) << c;
        EXPECT_NE(std::string::npos, c.find(", triangles: ")) << c;
        EXPECT_TRUE(parse_position(c, &x, &y, &z)) << c;
    }
    EXPECT_EQ(0u, m_forest->title().rfind("fps: ", 0));
    EXPECT_NE(std::string::npos, m_forest->title().find(", pos: 8.000000, -1.000000, 1.750000"));
}

TEST_F(World, KeysWalkAndStrafeAtEyeHeightAndTheMouseTurnsTheView) {
    require_display();
    start(copy_assets("walk"));
    ASSERT_TRUE(wait_frames(3));
    float x0, y0, z0;
    position(&x0, &y0, &z0);
    ASSERT_FLOAT_EQ(8.0f, x0);
    ASSERT_FLOAT_EQ(-1.0f, y0);

    // W walks along the view, which starts towards -x, at 15 units a second.
    const held_time held_w = hold("w");
    float x1, y1, z1;
    position(&x1, &y1, &z1);
    expect_walked(x0 - x1, 15.0, held_w, last_caption());
    EXPECT_FLOAT_EQ(y0, y1);
    EXPECT_FLOAT_EQ(1.75f, z1);

    // D steps to the right-hand side: +y while looking along -x.
    const held_time held_d = hold("d");
    float x2, y2, z2;
    position(&x2, &y2, &z2);
    EXPECT_FLOAT_EQ(x1, x2);
    expect_walked(y2 - y1, 15.0, held_d, last_caption());
    EXPECT_FLOAT_EQ(1.75f, z2);

    // The mouse turns the view without moving the eye; walking then changes y too.
    int w, h;
    std::vector<uint8_t> before, after;
    screenshot(&w, &h, &before);
    ASSERT_TRUE(m_forest->xdotool("mousemove_relative -- 300 0"));
    ASSERT_TRUE(wait_frames(3));
    float x3, y3, z3;
    position(&x3, &y3, &z3);
    EXPECT_FLOAT_EQ(x2, x3);
    EXPECT_FLOAT_EQ(y2, y3);
    screenshot(&w, &h, &after);
    EXPECT_NE(before, after);
    hold("w");
    float x4, y4, z4;
    position(&x4, &y4, &z4);
    EXPECT_GT(std::fabs(y4 - y3), 1.0f) << "after turning, W no longer walks along x only: " << last_caption();
    EXPECT_FLOAT_EQ(1.75f, z4);
}

// Wherever the pointer rests when the program starts, the first frames show
// the set-up's view: along -x, level. Here it rests at the screen's centre,
// 112 pixels right of and 159 below the window's centre.
TEST_F(World, FirstViewIsTheSetUpsWhereverThePointerRests) {
    require_display();
    start(copy_assets("pointer"), 512, 384);
    ASSERT_TRUE(wait_until(k_patience, [&] { return views().size() >= 5; }));
    for (const view& v : views()) {
        EXPECT_TRUE(std::fabs(v.x + 8) < 1e-4f && std::fabs(v.y) < 1e-4f && std::fabs(v.z) < 1e-4f && v.pitch == 0)
            << "a frame looked along (" << v.x << ", " << v.y << ", " << v.z << ") with g_pitch " << v.pitch;
        if (HasFailure()) break;
    }
    // The picture: sky from the top down to the horizon in the middle, between the crowns.
    int w, h;
    std::vector<uint8_t> rgb;
    screenshot(&w, &h, &rgb);
    const view_facts f = measure(w, h, rgb);
    EXPECT_GT(f.sky_in_top_rows, 0.1);
    EXPECT_GE(f.columns_with_sky_range, 20) << "the sky should reach far down towards the horizon";
    if (HasFailure()) write_ppm(std::string(FOREST_BINARY_DIR) + "/e2e-pointer.ppm", w, h, rgb);
}

// Looking down to the limit, then up 215 pixels and sharply down 224, six
// times: each sharp step down stops at the limit, the view never climbs
// towards the vertical, and W still walks the way the view faces.
TEST_F(World, MouseLookStopsAtTheLimitAndNeverTipsOver) {
    require_display();
    start(copy_assets("pitch"));
    ASSERT_TRUE(wait_frames(3));
    struct step {
        int down_px;
        float elevation;  // of the view afterwards, radians above the horizon
    };
    std::vector<step> steps = {{220, -0.44f}, {220, -0.88f}, {220, -1.0f}};
    for (int i = 0; i < 6; ++i) {
        steps.push_back({-215, -0.57f});
        steps.push_back({224, -1.0f});
    }
    for (size_t i = 0; i < steps.size(); ++i) {
        ASSERT_TRUE(m_forest->xdotool("mousemove_relative -- 0 " + std::to_string(steps[i].down_px)));
        ASSERT_TRUE(wait_frames(3));
        const view v = views().back();
        EXPECT_NEAR(steps[i].elevation, v.elevation(), 0.005) << "step " << i;
        EXPECT_NEAR(-v.elevation(), v.pitch, 1e-3) << "step " << i << ": g_pitch differs from the real pitch";
    }
    for (const view& v : views()) {
        const bool within = std::fabs(v.elevation()) <= 1.0f + 1e-3f && v.x < 0 && std::fabs(v.y) < 1e-3f;
        EXPECT_TRUE(within) << "a frame looked along (" << v.x << ", " << v.y << ", " << v.z
                            << "): past the limit, or tipped over to face +x";
        if (!within) break;
    }

    float x0, y0, z0;
    position(&x0, &y0, &z0);
    const held_time held = hold("w");
    float x1, y1, z1;
    position(&x1, &y1, &z1);
    // Looking one radian down, W walks along -x at cos(1) of the full speed.
    expect_walked(x0 - x1, 15.0 * std::cos(1.0), held, last_caption());
    EXPECT_FLOAT_EQ(y0, y1);
    EXPECT_FLOAT_EQ(1.75f, z1);
}

TEST_F(World, ScreenShowsSkyHorizonAndTreesAndTurningChangesIt) {
    require_display();
    start(copy_assets("look"));
    ASSERT_TRUE(wait_until(k_patience, [&] { return captions().size() > 5; }));
    int w, h;
    std::vector<uint8_t> ahead, behind;
    screenshot(&w, &h, &ahead);
    const view_facts s = measure(w, h, ahead);
    EXPECT_GT(s.sky_in_top_rows, 0.1) << "sky blue should show at the top between the crowns";
    EXPECT_GE(s.columns_with_sky_range, 20);
    EXPECT_EQ(s.columns_with_sky_range, s.columns_paler_below) << "the sky should grow paler towards the horizon";
    EXPECT_GT(s.lower_half_covered, 0.1) << "trees should cover a clear share of the lower half";
    if (HasFailure()) write_ppm(std::string(FOREST_BINARY_DIR) + "/e2e-ahead.ppm", w, h, ahead);

    // Half a turn: 4 x 393 pixels at 0.002 radians a pixel. The first frame
    // after a move may have read the pointer before the move arrived, and
    // the second, which saw it, is on the screen once the third has begun: a
    // slow driver (zink, softpipe) is still drawing the second when its
    // caption is seen.
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(m_forest->xdotool("mousemove_relative -- 393 0"));
        ASSERT_TRUE(wait_frames(3));
    }
    screenshot(&w, &h, &behind);
    EXPECT_NE(ahead, behind);
    const view_facts b = measure(w, h, behind);
    // Now facing the sun (azimuth 0, 20 degrees up): its glow whitens the top, so
    // the sky need not pale towards the horizon here.
    EXPECT_GT(b.sky_in_top_rows, 0.1);
    EXPECT_GT(b.lower_half_covered, 0.1);
    if (HasFailure()) write_ppm(std::string(FOREST_BINARY_DIR) + "/e2e-behind.ppm", w, h, behind);
}

// The first picture a person sees is the view every later frame shows: the
// sky and the trees, nothing left over from making the impostor pictures.
// The pointer rests at the window centre and no key is held, so the first
// two frames look the same way from the same place.
TEST_F(World, FirstFrameShowsWhatTheNextFrameShows) {
    require_display();
    start(copy_assets("first-frame"));
    ASSERT_TRUE(wait_frames(3));
    int w0 = 0, h0 = 0, w1 = 0, h1 = 0;
    std::vector<uint8_t> first, second;
    ASSERT_TRUE(read_ppm(m_dir + "/frame-0.ppm", &w0, &h0, &first));
    ASSERT_TRUE(read_ppm(m_dir + "/frame-1.ppm", &w1, &h1, &second));
    ASSERT_EQ(800, w0);
    ASSERT_EQ(450, h0);
    ASSERT_EQ(w0, w1);
    ASSERT_EQ(h0, h1);
    const std::vector<view> v = views();
    ASSERT_GE(v.size(), 2u);
    ASSERT_TRUE(v[0].x == v[1].x && v[0].y == v[1].y && v[0].z == v[1].z) << "the view changed between the frames";

    double total = 0;
    size_t off = 0;
    for (size_t i = 0; i < first.size(); ++i) {
        const int d = std::abs(int(first[i]) - int(second[i]));
        total += d;
        if (d > 16) ++off;
    }
    EXPECT_LT(total / first.size(), 0.1) << "mean difference per channel, of 255";
    EXPECT_LT(off, first.size() / 1000) << "channels off by more than 16";
    const view_facts f = measure(w0, h0, first);
    EXPECT_GT(f.sky_in_top_rows, 0.1) << "the first frame shows the sky";
    EXPECT_GT(f.lower_half_covered, 0.1) << "and trees";
    if (HasFailure()) {
        write_ppm(std::string(FOREST_BINARY_DIR) + "/e2e-frame-0.ppm", w0, h0, first);
        write_ppm(std::string(FOREST_BINARY_DIR) + "/e2e-frame-1.ppm", w1, h1, second);
    }
}

// Resizing the window does not scale the picture: it stays 800 x 450 in a
// corner of the window, and the rest of the window is one plain colour. The
// corner is the top-left one on classic SDL 1.2, whose OpenGL window keeps
// the size of the video mode inside the resized one; on sdl12-compat the
// OpenGL window is the resized window itself, and the picture keeps to its
// bottom-left corner, where OpenGL's pictures start.
TEST_F(World, ResizedWindowKeepsThe800x450PictureUnscaledInACorner) {
    require_display();
    start(copy_assets("resize"));
    ASSERT_TRUE(wait_frames(3));
    const bool sdl12_compat = maps_library(m_forest->maps(), "libSDL2-2.0.so");
    // Into the screen's corner first (sdl12-compat opens the window centred),
    // so that the whole resized window is on the screen and can be read back.
    const std::string window = std::to_string(m_forest->window());
    ASSERT_TRUE(m_forest->xdotool("windowmove " + window + " 0 0"));
    ASSERT_TRUE(m_forest->xdotool("windowsize " + window + " 1000 600"));
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
    ASSERT_TRUE(wait_until(k_patience, [&] { return grab_window_rgb(m_forest->window(), &w, &h, &rgb) && w == 1000; }));
    ASSERT_EQ(600, h);
    ASSERT_TRUE(wait_frames(3));
    ASSERT_TRUE(grab_window_rgb(m_forest->window(), &w, &h, &rgb));
    auto at = [&](int x, int y) { return &rgb[(size_t(y) * w + x) * 3]; };
    const int top = sdl12_compat ? h - 450 : 0;  // the picture's top row
    const uint8_t* plain = at(w - 1, sdl12_compat ? 0 : h - 1);
    int outside = 0, outside_plain = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (y < top || y >= top + 450 || x >= 800) {
                ++outside;
                if (std::equal(plain, plain + 3, at(x, y))) ++outside_plain;
            }
    EXPECT_EQ(outside, outside_plain) << "outside the 800 x 450 corner the window should be one plain colour"
                                      << (sdl12_compat ? " (sdl12-compat: the bottom-left corner)" : "");
    // The corner holds the usual picture: sky at its top, trees below.
    std::vector<uint8_t> corner;
    for (int y = top; y < top + 450; ++y) corner.insert(corner.end(), at(0, y), at(800, y));
    const view_facts f = measure(800, 450, corner);
    EXPECT_GT(f.sky_in_top_rows, 0.1);
    EXPECT_GE(f.columns_with_sky_range, 20);
    EXPECT_GT(f.lower_half_covered, 0.1);
    if (HasFailure()) write_ppm(std::string(FOREST_BINARY_DIR) + "/e2e-resized.ppm", w, h, rgb);
}

TEST_F(World, LogRecordsTheStartInOrderWithoutErrors) {
    require_display();
    start(copy_assets("log"));
    // Far trees are in view from the start, so the impostor pictures get made.
    ASSERT_TRUE(wait_frames(3));
    const std::vector<std::string> lines = read_lines(m_dir + "/log.txt");
    const std::vector<std::string> in_order = {
        "<-> NEW SESSION",
        "<-> app_renderer() succesfully executed",
        "<-> Set 800x450 at ",
        "<-> loading textures/grass.jpg in load_jpg()",
        "<-> textures/grass.jpg loaded successfully",
        "<-> texture (width ",
        "<-> loading model models/mapobjects/oak//oak3.md3 in load_md3()",
        "<->   2 meshes found",
        "<->   mesh 0",
        "<->   mesh 1",
        "<-> loaded models/mapobjects/oak//oak3.md3 correctly.",
        "<-> impostor rendered to texture: ",
    };
    size_t at = 0;
    for (const std::string& expected : in_order) {
        while (at < lines.size() && lines[at].rfind(expected, 0) != 0) ++at;
        ASSERT_LT(at, lines.size()) << "missing, or out of order: " << expected << "\n" << read_file(m_dir + "/log.txt");
    }
    const auto impostors = std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
        return l.rfind("<-> impostor rendered to texture: ", 0) == 0;
    });
    EXPECT_EQ(64, impostors);
    EXPECT_EQ(0, std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("<!>", 0) == 0; }))
        << read_file(m_dir + "/log.txt");
    EXPECT_EQ("", m_forest->stdout_text()) << "no error may be echoed";
}

TEST_F(World, ClosingTheWindowEndsTheProgramWithStatusZero) {
    require_display();
    start(copy_assets("close"));
    ASSERT_TRUE(wait_frames(2));
    ASSERT_TRUE(send_close_request(m_forest->window()));
    int status = -1;
    ASSERT_TRUE(m_forest->wait_exit(k_patience, &status)) << "no exit after the close request";
    EXPECT_EQ(0, status);
    m_forest.reset();
}

TEST_F(World, WithoutAssetsItLogsTheLoadersErrorsAndShowsTheSky) {
    require_display();
    start(make_directory("empty"));
    ASSERT_TRUE(wait_frames(3));
    const std::string log = read_file(m_dir + "/log.txt");
    EXPECT_NE(std::string::npos, log.find("<!> textures/grass.jpg does not exist.")) << log;
    EXPECT_NE(std::string::npos, log.find("<!> Unable to open model models/mapobjects/oak//oak3.md3 in load_md3()"))
        << log;
    int w, h;
    std::vector<uint8_t> rgb;
    screenshot(&w, &h, &rgb);
    const view_facts f = measure(w, h, rgb);
    EXPECT_GT(f.sky_in_top_rows, 0.99) << "nothing but sky at the top";
    EXPECT_EQ(0.0, f.lower_half_covered) << "no trees without a model";
    // The sky strip alone: its 1739 indices.
    EXPECT_NE(std::string::npos, last_caption().find("triangles: 1739,")) << last_caption();
}

TEST_F(World, RunsWithoutALogWhenTheLogCannotBeWritten) {
    require_display();
    const std::string dir = copy_assets("nolog");
    // A directory in the place of log.txt cannot be opened for writing, even by root.
    ASSERT_EQ(0, mkdir((dir + "/log.txt").c_str(), 0755));
    start(dir);
    ASSERT_TRUE(wait_frames(3));
    EXPECT_EQ("", m_forest->stdout_text());
}
