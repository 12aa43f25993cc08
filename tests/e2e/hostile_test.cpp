// The whole program given damaged files: a model cut short at many lengths,
// skin pictures full of random bytes, links out of its folder and devices,
// models costly to draw. Each start must log the fault, keep running, draw
// frames and end cleanly on Escape.
#include "forest_process.h"
#include "hostile_inputs.h"
#include "image/picture_budget.h"
#include "vegetation/md3_loader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace test_support;

namespace {

const char* const k_model = "models/mapobjects/oak/oak3.md3";
const char* const k_bark = "models/mapobjects/oak/bark.tga";
const char* const k_model_log_name = "models/mapobjects/oak//oak3.md3";
// The sky strip alone: what a frame without trees draws.
const char* const k_sky_only = "triangles: 1739,";

std::vector<std::string> errors_in(const std::string& log_path) {
    std::vector<std::string> errors;
    for (const std::string& line : read_lines(log_path))
        if (line.rfind("<!> ", 0) == 0) errors.push_back(line);
    return errors;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    return text;
}

// One start of the recording binary in dir: waits for a few frames, then
// ends it with Escape. Returns false (with a reason) when it did not run
// through that cleanly; the last caption is kept.
struct run_result {
    bool ran = false;
    std::string why;
    std::string last_caption;
    std::string out;
    std::string err;
    long peak_rss_mib = 0;  // VmHWM just before the Escape
};

long peak_rss_mib(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6) / 1024;
    return -1;
}

run_result run_briefly(const std::string& dir) {
    run_result r;
    if (run_shell("xdotool mousemove 400 225") != 0) {
        r.why = "xdotool cannot move the pointer";
        return r;
    }
    forest_process forest(dir, {}, FOREST_RECORDING_BINARY);
    if (!forest.wait_for_window()) {
        int status = -1;
        r.why = "no window; " + (forest.wait_exit(0.1, &status) ? "it exited with " + std::to_string(status) : "") +
                "\n" + forest.stderr_text();
        return r;
    }
    const std::string captions = dir + "/captions.txt";
    // The frames' captions, after the titles of the loading.
    auto frames = [&] {
        size_t n = 0;
        for (const std::string& c : read_lines(captions)) n += c.rfind("fps: ", 0) == 0;
        return n;
    };
    if (!wait_until(k_patience, [&] { return frames() >= 3; })) {
        r.why = "fewer than three frames";
        return r;
    }
    r.peak_rss_mib = peak_rss_mib(forest.pid());
    forest.xdotool("key Escape");
    int status = -1;
    if (!forest.wait_exit(k_patience, &status)) {
        r.why = "no exit after Escape";
        return r;
    }
    if (status != 0) {
        r.why = "exit status " + std::to_string(status) + "\n" + forest.stderr_text();
        return r;
    }
    // However the folder goes wrong, the loading's count never goes back.
    const std::string count_fault = loading_count_fault(read_lines(captions));
    if (!count_fault.empty()) {
        r.why = "the loading's title: " + count_fault;
        return r;
    }
    r.ran = true;
    r.last_caption = read_lines(captions).back();
    r.out = forest.stdout_text();
    r.err = forest.stderr_text();
    return r;
}

std::vector<uint8_t> random_bytes(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> b(n);
    for (uint8_t& v : b) v = static_cast<uint8_t>(rng());
    return b;
}

}  // namespace

TEST(Hostile, ModelCutShortAtAnyLengthLogsOneErrorAndRunsOnWithTheSky) {
    require_display();
    const std::string whole = read_file(build_data_directory() + "/" + k_model);
    ASSERT_GT(whole.size(), 1000u);
    // Nine lengths from empty to one byte short: the header, the frames and
    // every part of the surfaces get cut somewhere.
    std::vector<size_t> lengths;
    const size_t steps = 8;
    for (size_t i = 0; i < steps; ++i) lengths.push_back(whole.size() * i / steps);
    lengths.push_back(whole.size() - 1);
    for (size_t length : lengths) {
        SCOPED_TRACE("model cut to " + std::to_string(length) + " of " + std::to_string(whole.size()) + " bytes");
        const std::string dir = copy_assets("cut-" + std::to_string(length));
        ASSERT_TRUE(write_text(dir + "/" + k_model, whole.substr(0, length)));
        const run_result r = run_briefly(dir);
        ASSERT_TRUE(r.ran) << r.why;
        const std::vector<std::string> errors = errors_in(dir + "/log.txt");
        ASSERT_EQ(1u, errors.size()) << joined(errors);
        EXPECT_EQ(0u, errors[0].rfind(std::string("<!> model ") + k_model_log_name + " ", 0)) << errors[0];
        EXPECT_NE(std::string::npos, r.last_caption.find(k_sky_only)) << r.last_caption;
        EXPECT_EQ(errors[0] + "\n", r.out) << "the error, and only it, is echoed";
    }
}

TEST(Hostile, WholeModelStillLoadsWithoutErrors) {
    require_display();
    // The counterpart of the cut model: the same copy left whole draws trees.
    const std::string dir = copy_assets("whole");
    const run_result r = run_briefly(dir);
    ASSERT_TRUE(r.ran) << r.why;
    EXPECT_TRUE(errors_in(dir + "/log.txt").empty()) << read_file(dir + "/log.txt");
    EXPECT_EQ(std::string::npos, r.last_caption.find(k_sky_only)) << r.last_caption;
}

TEST(Hostile, SkinOfRandomBytesIsReportedAndTheTreesStillStand) {
    require_display();
    struct damage {
        const char* skin;
        bool rle_header;  // keep the real header, made run-length, before the noise
        unsigned seed;
    };
    const damage cases[] = {
        {"models/mapobjects/oak/bark.tga", false, 1},
        {"models/mapobjects/oak/leaves.tga", false, 2},
        // A run-length TGA header of the real sizes followed by noise: the
        // packet decoding itself meets the random bytes. Noise may happen to
        // decode, so here only the outcome is checked, not an error.
        {"models/mapobjects/oak/bark.tga", true, 3},
        {"models/mapobjects/oak/leaves.tga", true, 4},
    };
    for (const damage& d : cases) {
        SCOPED_TRACE(std::string(d.skin) + (d.rle_header ? ", run-length header" : "") +
                     ", seed: " + std::to_string(d.seed));
        const std::string dir = copy_assets("skin-" + std::to_string(d.seed));
        const std::string path = dir + "/" + d.skin;
        const std::string real = read_file(path);
        ASSERT_GT(real.size(), 18u);
        const std::vector<uint8_t> noise = random_bytes(real.size(), d.seed);
        std::string damaged(noise.begin(), noise.end());
        if (d.rle_header) {
            damaged.replace(0, 18, real.substr(0, 18));
            damaged[2] = 10;
        }
        ASSERT_TRUE(write_text(path, damaged));

        const run_result r = run_briefly(dir);
        ASSERT_TRUE(r.ran) << r.why;
        const std::vector<std::string> errors = errors_in(dir + "/log.txt");
        if (!d.rle_header) {
            ASSERT_FALSE(errors.empty()) << "a skin of noise must be reported";
        }
        // Every error is about the damaged skin; the run-length decoder's two
        // packet errors are the only ones that do not name their file.
        for (const std::string& e : errors) {
            const bool about_skin = e.find(d.skin) != std::string::npos || e == "<!> Too many pixels read" ||
                                    e == "<!> Could not read RLE chunk header";
            EXPECT_TRUE(about_skin) << e;
        }
        const std::string log = read_file(dir + "/log.txt");
        EXPECT_NE(std::string::npos, log.find(std::string("<-> loaded ") + k_model_log_name + " correctly.")) << log;
        EXPECT_EQ(std::string::npos, r.last_caption.find(k_sky_only)) << "the trees stand without their skin";
    }
}

TEST(Hostile, APipeInThePlaceOfAnyFileIsRefusedAndEscapeStillEndsTheProgram) {
    require_display();
    const char* const files[] = {"models/mapobjects/oak/bark.tga", "textures/grass.jpg", k_model};
    for (const char* file : files) {
        SCOPED_TRACE(file);
        const std::string dir = copy_assets(std::string("fifo-") + std::to_string(std::hash<std::string>()(file)));
        const std::string path = dir + "/" + file;
        ASSERT_EQ(0, unlink(path.c_str()));
        ASSERT_EQ(0, mkfifo(path.c_str(), 0644));
        const run_result r = run_briefly(dir);
        ASSERT_TRUE(r.ran) << r.why;
        const std::string log = read_file(dir + "/log.txt");
        EXPECT_NE(std::string::npos, log.find(" is a named pipe (FIFO), not a regular file")) << log;
    }
}

TEST(Hostile, ALogThatIsASymbolicLinkLeavesItsTargetAlone) {
    require_display();
    const std::string dir = copy_assets("log-link");
    const std::string victim = make_directory("log-link-victim") + "/precious.txt";
    ASSERT_TRUE(write_text(victim, "precious contents\n"));
    ASSERT_EQ(0, symlink(victim.c_str(), (dir + "/log.txt").c_str()));
    const run_result r = run_briefly(dir);
    ASSERT_TRUE(r.ran) << r.why;
    EXPECT_EQ("precious contents\n", read_file(victim));
    EXPECT_NE(std::string::npos, r.err.find("cannot write the log log.txt in " + dir + " (it is a symbolic link)")) << r.err;
}

TEST(Hostile, ModelsOfManyPartsRunWithinBoundedMemory) {
    require_display();
    auto part = [](int vertices, int triangles) {
        hostile::surface_shape s = hostile::surface("part", vertices, {"models/mapobjects/oak/bark.tga"});
        s.triangles = triangles;
        return s;
    };
    const struct {
        const char* name;
        hostile::bytes model;
        bool trees;  // the model loads and trees are drawn
    } cases[] = {
        {"300 small surfaces", hostile::md3(std::vector<hostile::surface_shape>(300, part(30, 30))), false},
        {"32 surfaces of 128 vertices", hostile::md3(std::vector<hostile::surface_shape>(32, part(128, 8))), true},
        {"32 surfaces of 2000 vertices", hostile::md3(std::vector<hostile::surface_shape>(32, part(2000, 8))), false},
        {"one surface of 65536 vertices", hostile::md3({part(65536, 65536)}), false},
        {"the costliest model within the limits",
         hostile::md3_at_limits(static_cast<int>(k_md3_max_model_vertices), static_cast<int>(k_md3_max_model_triangles),
                                0.99 * k_md3_max_view_area, 0.99 * k_md3_max_layers, 0.99 * k_md3_max_extent, 9.2,
                                {k_bark}),
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = copy_assets(std::string("parts-") + std::to_string(c.model.size()));
        ASSERT_TRUE(hostile::save(dir + "/" + k_model, c.model));
        const run_result r = run_briefly(dir);
        ASSERT_TRUE(r.ran) << r.why;
        EXPECT_EQ(c.trees, r.last_caption.find(k_sky_only) == std::string::npos) << r.last_caption;
        EXPECT_EQ(c.trees, errors_in(dir + "/log.txt").empty()) << read_file(dir + "/log.txt");
        // Window, Mesa and the pictures take some 100 MiB; the world adds the
        // vertices of the trees near the camera, not of every tree in view.
        EXPECT_LT(r.peak_rss_mib, 600) << "peak resident memory in MiB";
    }
}

TEST(Hostile, LinksOutOfTheFolderAndDevicesAreRefusedAndEscapeStillEndsTheProgram) {
    require_display();
    const std::string elsewhere = make_directory("elsewhere");
    ASSERT_TRUE(
        hostile::save(elsewhere + "/secret.tga", {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 24, 0, 1, 2, 3}));
    const std::string bark = "models/mapobjects/oak/bark.tga", leaves = "models/mapobjects/oak/leaves.tga",
                      grass = "textures/grass.jpg";
    const struct {
        const char* name;
        std::function<bool(const std::string& dir)> plant;
        std::vector<std::string> errors;  // each the start of one error line
        bool trees;
    } cases[] = {
        {"skin links",
         [&](const std::string& dir) {
             return unlink((dir + "/" + bark).c_str()) == 0 &&
                    symlink((elsewhere + "/secret.tga").c_str(), (dir + "/" + bark).c_str()) == 0 &&
                    unlink((dir + "/" + leaves).c_str()) == 0 &&
                    symlink("../../../../elsewhere/secret.tga", (dir + "/" + leaves).c_str()) == 0;
         },
         {"<!> skin " + bark + " of surface 0 (oak_bark) is refused: it leads outside the data folder",
          "<!> skin " + leaves + " of surface 1 (oak_leaves) is refused: it leads outside the data folder"},
         true},
        {"devices",
         [&](const std::string& dir) {
             // /dev/ptmx makes a terminal when it is opened.
             return unlink((dir + "/" + bark).c_str()) == 0 &&
                    mknod((dir + "/" + bark).c_str(), S_IFCHR | 0666, makedev(5, 2)) == 0 &&
                    unlink((dir + "/" + grass).c_str()) == 0 && symlink("/dev/zero", (dir + "/" + grass).c_str()) == 0;
         },
         {"<!> " + grass + " is refused: it leads outside the data folder",
          "<!> " + bark + " is a character device, not a regular file", "<!> " + bark + ".tga does not exist",
          "<!> " + bark + ".jpg does not exist."},
         true},
        {"model folder link",
         [&](const std::string& dir) {
             std::error_code e;
             std::filesystem::rename(dir + "/models", elsewhere + "/models", e);
             return !e && symlink((elsewhere + "/models").c_str(), (dir + "/models").c_str()) == 0;
         },
         {std::string("<!> model ") + k_model_log_name + " is refused: it leads outside the data folder"},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = copy_assets(std::string("out-") + std::to_string(std::hash<std::string>()(c.name)));
        ASSERT_TRUE(c.plant(dir));
        const run_result r = run_briefly(dir);
        ASSERT_TRUE(r.ran) << r.why;
        const std::vector<std::string> errors = errors_in(dir + "/log.txt");
        ASSERT_EQ(c.errors.size(), errors.size()) << joined(errors);
        for (size_t i = 0; i < errors.size(); ++i) EXPECT_EQ(0u, errors[i].rfind(c.errors[i], 0)) << errors[i];
        EXPECT_EQ(c.trees, r.last_caption.find(k_sky_only) == std::string::npos) << r.last_caption;
        EXPECT_EQ(std::string::npos, read_file(dir + "/log.txt").find("loading " + elsewhere));
    }
}

TEST(Hostile, AModelCostlyToDrawIsRefusedAndEscapeStillEndsTheProgram) {
    require_display();
    const struct {
        const char* name;
        hostile::bytes model;
        const char* error;
    } cases[] = {
        // 49 KB that would cover the screen thousands of times a frame.
        {"4096 stacked triangles", hostile::md3_stacked_triangles(4096, 4, {k_bark}),
         "is too costly to draw: seen from its costliest side, its triangles cover 185363"},
        {"upright squares in a slab", hostile::md3_upright_stack(25, 22.5, 0.05, 62, {k_bark}),
         "is too costly to draw: seen from its costliest side, its triangles cover 6328"},
        {"long slivers", hostile::md3_at_limits(4000, 1000, 400, 24, 1000, 9.2, {k_bark}),
         "is too costly to draw: its triangles' longest edges add up to"},
        {"a box past the radius", hostile::md3_stacked_triangles(2, 15, {k_bark}),
         "is too large to draw: its bounding radius is 26.0 units (at most 16)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = copy_assets(std::string("costly-") + std::to_string(c.model.size()));
        ASSERT_TRUE(hostile::save(dir + "/" + k_model, c.model));
        const run_result r = run_briefly(dir);
        ASSERT_TRUE(r.ran) << r.why;
        const std::vector<std::string> errors = errors_in(dir + "/log.txt");
        ASSERT_EQ(1u, errors.size()) << joined(errors);
        EXPECT_EQ(0u, errors[0].find(std::string("<!> model ") + k_model_log_name + " " + c.error)) << errors[0];
        EXPECT_NE(std::string::npos, r.last_caption.find(k_sky_only)) << r.last_caption;
        EXPECT_EQ(errors[0] + "\n", r.out) << "the error, and only it, is echoed";
    }
}

// A model of one triangle for each of the skins.
hostile::bytes skins_named(const std::vector<std::string>& skins) {
    std::vector<hostile::surface_shape> surfaces;
    for (const std::string& skin : skins) surfaces.push_back(hostile::surface("part", 3, {skin}));
    for (hostile::surface_shape& s : surfaces) s.triangles = 1;
    return hostile::md3(surfaces);
}

TEST(Hostile, PicturesSlowToDecodeAreRefusedAndEscapeStillEndsTheProgram) {
    require_display();
    const std::string grass = "textures/grass.jpg";
    const std::string bark_jpeg = std::string(k_bark) + ".jpg";
    const std::string rows = "textures/rows.pcx";
    const struct {
        const char* name;
        std::function<bool(const std::string& dir)> make;
        std::vector<std::string> errors;  // the start of each error line
    } cases[] = {
        // 3 KB of 16064 x 345 pixels whose refinement scans come again 254 times.
        {"refined-again",
         [&](const std::string& dir) {
             return hostile::save(dir + "/" + grass, hostile::jpeg_repeated_refinements(16064, 345, 254));
         },
         {"<!> textures/grass.jpg is not a readable JPEG file: Inconsistent progression sequence"}},
        // The same kind near the ceiling, paid for by 4 MB of zero bytes, as
        // the ground and as the bark skin (found under bark.tga.jpg).
        {"ceiling",
         [&](const std::string& dir) {
             const hostile::bytes b = hostile::jpeg_repeated_first_scans(10000, 2000, 250, 4 << 20);
             return hostile::save(dir + "/" + grass, b) && unlink((dir + "/" + k_bark).c_str()) == 0 &&
                    hostile::save(dir + "/" + bark_jpeg, b);
         },
         {"<!> textures/grass.jpg takes more work to decode than a 10000 x 2000 picture needs",
          "<!> models/mapobjects/oak/bark.tga does not exist", "<!> models/mapobjects/oak/bark.tga.tga does not exist",
          "<!> models/mapobjects/oak/bark.tga.jpg takes more work to decode than a 10000 x 2000 picture needs"}},
        // A skin of 1 x 16384 pixels and 65535 bytes a row, sparse.
        {"long-rows",
         [&](const std::string& dir) {
             return hostile::save_pcx_with_long_rows(dir + "/" + rows, 1, 16384, 65535) &&
                    hostile::save(dir + "/" + k_model, skins_named({rows}));
         },
         {"<!> textures/rows.pcx has 65535 bytes per line, more than its width of 1 pixels can use",
          "<!> textures/rows.pcx.tga does not exist", "<!> textures/rows.pcx.jpg does not exist."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = copy_assets(std::string("slow-") + c.name);
        ASSERT_TRUE(c.make(dir));
        const run_result r = run_briefly(dir);
        ASSERT_TRUE(r.ran) << r.why;
        const std::vector<std::string> errors = errors_in(dir + "/log.txt");
        ASSERT_EQ(c.errors.size(), errors.size()) << joined(errors);
        for (size_t i = 0; i < errors.size(); ++i) EXPECT_EQ(0u, errors[i].rfind(c.errors[i], 0)) << errors[i];
    }
}

// Pictures within every bound of a picture, and slow because each of their
// 32 scans is: noise at quality 100, successive approximation down every
// bit, arithmetic-coded, 2048 x 1536, as the ground and six skins. Each
// takes about a second and a quarter to decode here, all together three
// times what the folder's pictures may take: whichever come once that time
// is spent are refused, each with one line, and the program flies on.
TEST(Hostile, PicturesPastTheFolderDecodingTimeAreRefused) {
    require_display();
    const std::string dir = copy_assets("slow-folder");
    const hostile::bytes noise = hostile::jpeg_refined_noise(2048, 1536, 100);
    std::vector<std::string> skins;
    for (int i = 0; i < 6; ++i) skins.push_back("textures/noise" + std::to_string(i) + ".jpg");
    ASSERT_TRUE(hostile::save(dir + "/textures/grass.jpg", noise));
    for (const std::string& skin : skins) ASSERT_TRUE(hostile::save(dir + "/" + skin, noise));
    ASSERT_TRUE(hostile::save(dir + "/" + k_model, skins_named(skins)));
    const run_result r = run_briefly(dir);
    ASSERT_TRUE(r.ran) << r.why;
    // Past the time, a skin is looked for under two names more, which do
    // not exist.
    const std::string past = " takes more time to decode than the folder's pictures have left (they have taken ";
    const std::string most = " ms, at most " + std::to_string(k_folder_decoding_ns / 1000000) + " ms)";
    const std::vector<std::string> errors = errors_in(dir + "/log.txt");
    for (const std::string& e : errors) {
        if (e.find(past) != std::string::npos) {
            EXPECT_NE(std::string::npos, e.find(most)) << e;
        } else {
            EXPECT_NE(std::string::npos, e.find(" does not exist")) << e;
        }
    }
    EXPECT_NE(std::string::npos, joined(errors).find("<!> " + skins.back() + past)) << joined(errors);
}

// Bytes that cost time to scan and earn nothing: the ground picture and the
// 32 skins of a model of 32 surfaces, each its own 8 x 8 JPEG after a hole
// of 255 MiB (sparse: 8 KB on disk each). Every byte scanned is paid for
// from the folder's decoding time, asked while the bytes pass: the pictures
// that fit load, the one that passes the time is refused as soon as it
// does, and those that come after it cost their open, under each of the
// names a skin is looked for by. So the first frame comes, and the folder
// is charged its budget and no more.
TEST(Hostile, GapsThatEarnNothingArePaidForFromTheFolderTime) {
    require_display();
    const std::string dir = copy_assets("sparse-gaps");
    const size_t gap = 255u << 20;
    std::vector<std::string> skins;
    for (int i = 0; i < 32; ++i) skins.push_back("textures/gap" + std::to_string(i) + ".jpg");
    ASSERT_TRUE(hostile::save_jpeg_with_gap(dir + "/textures/grass.jpg", gap));
    for (const std::string& skin : skins) ASSERT_TRUE(hostile::save_jpeg_with_gap(dir + "/" + skin, gap));
    // Four of the surfaces with a triangle, the rest none: within the
    // limits on what a model costs to draw.
    std::vector<hostile::surface_shape> surfaces;
    for (size_t i = 0; i < skins.size(); ++i) {
        surfaces.push_back(hostile::surface("part", 3, {skins[i]}));
        surfaces.back().triangles = i < 4 ? 1 : 0;
    }
    ASSERT_TRUE(hostile::save(dir + "/" + k_model, hostile::md3(surfaces)));
    const run_result r = run_briefly(dir);
    ASSERT_TRUE(r.ran) << r.why;
    EXPECT_EQ(std::string::npos, r.last_caption.find(k_sky_only)) << r.last_caption;

    const std::string past = " takes more time to decode than the folder's pictures have left (they have taken ";
    const std::string log = read_file(dir + "/log.txt");
    std::vector<double> taken;
    size_t loaded = 0;
    for (const std::string& line : read_lines(dir + "/log.txt")) {
        if (line.find(" loaded successfully") != std::string::npos) ++loaded;
        const size_t at = line.find(past);
        if (line.rfind("<!> ", 0) != 0) continue;
        if (at == std::string::npos) {
            EXPECT_NE(std::string::npos, line.find(" does not exist")) << line;  // the names tried after a skin's
            continue;
        }
        taken.push_back(std::atof(line.c_str() + at + past.size()));
        EXPECT_NE(std::string::npos, line.find(" ms, at most 3000 ms)")) << line;
    }
    ASSERT_FALSE(taken.empty()) << log;
    EXPECT_EQ(33u, loaded + taken.size()) << "every picture loads or is refused with one line\n" << log;
    // Charged its budget and no more: the first refused passes it by a
    // little, the later ones add what their open takes.
    EXPECT_LT(taken.front(), 3000 * 1.1) << log;
    EXPECT_LT(taken.back() - taken.front(), 100) << log;
}
