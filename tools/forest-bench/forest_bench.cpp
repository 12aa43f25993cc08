// forest-bench: flies the real scene along a fixed path and measures it.
// Every flight runs in a fresh process (this program started again with
// --one-run), so that start-up time and peak memory belong to that flight
// alone. See --help for the options and README.md for what each figure means.
#include "flight.h"
#include "flight_comparison.h"
#include "png_writer.h"

#include "base/logger.h"
#include "math/frustum.h"
#include "platform/app.h"
#include "platform/camera.h"
#include "platform/sdl_app.h"
#include "program/app_renderer.h"
#include "program/scene.h"
#include "render/renderer.h"
#include "render/texture.h"
#include "sky/sky_dome.h"
#include "vegetation/md3_mesh.h"
#include "vegetation/model_instance.h"
#include "vegetation/tree_pool.h"

#include <GL/gl.h>

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// The program's log.txt stays the program's: the flights log to the file
// that --log names (forest-bench.log beside this program by default). This
// runs before any constructor of default priority, so before g_log's, which
// then writes nothing.
__attribute__((constructor(101))) static void leave_log_txt_alone() { logger::set_initial_path(nullptr); }

namespace {

const char* const k_usage =
    "usage: forest-bench [options]\n"
    "\n"
    "Flies the forest scene along a fixed path (a full turn on the spot, a walk of\n"
    "300 units, an approach to within 3 units of a tree) with a fixed time step of\n"
    "0.1 s per frame, and measures each frame. Every flight runs in a fresh process\n"
    "with its own window. Reads the generated assets (see --data).\n"
    "\n"
    "options:\n"
    "  --mode M          impostors, meshes, floor or all (default all):\n"
    "                      impostors  the program as it is (far trees as billboards)\n"
    "                      meshes     every visible tree drawn with its full meshes\n"
    "                      floor      clear, sky and swap only: the least a frame costs\n"
    "  --frames N        stop each flight after N frames (default: the whole flight, 420)\n"
    "  --runs N          fly each mode N times; every figure is the median of the runs\n"
    "                    (default 1)\n"
    "  --json FILE       also write all figures as one JSON object to FILE\n"
    "  --screenshot FILE.png\n"
    "                    save one frame of the first impostors flight as PNG\n"
    "  --screenshot-frame N\n"
    "                    which frame to save, counted from 0 (default 200, on the walk)\n"
    "  --compare         also compare the pictures: every frame of the impostors\n"
    "                    flight against the same frame of the meshes flight (mean\n"
    "                    difference per channel, PSNR, share of pixels off by more\n"
    "                    than 16 of 255, popping); saves the worst frame, its\n"
    "                    difference picture and the popping frame pair as PNG\n"
    "                    next to the JSON (or as forest-bench-*.png here); only\n"
    "                    the first run reads its pictures back\n"
    "  --distances LIST  the switch distance as a curve: also fly the impostors\n"
    "                    mode with trees turning into billboards at each distance\n"
    "                    of the comma-separated LIST (say 20,40,60,120; the\n"
    "                    program's is 60) and compare each with meshes; implies\n"
    "                    --compare\n"
    "  --trees LIST      how many trees stand on the same 1000 x 1000 square: a\n"
    "                    comma-separated list of counts (default 5000, the\n"
    "                    program's). The figures table is of 5000 trees when LIST\n"
    "                    holds 5000, otherwise of its first count; each mode is\n"
    "                    also flown at every other count, and a table shows how\n"
    "                    frame time, culling, billboards, near trees and peak\n"
    "                    memory grow with the count. At most 100000 trees;\n"
    "                    --compare and --distances are flown at the table's count\n"
    "  --data DIR        folder with the assets (default: data/ beside this program)\n"
    "  --log FILE        the flights' log (default: forest-bench.log beside this\n"
    "                    program; no log.txt is written)\n"
    "  --quiet           no progress lines on standard error\n"
    "  --help            this text\n"
    "\n"
    "internal (used by forest-bench itself to run one flight in a child process):\n"
    "  --one-run M       fly mode M once in this process\n"
    "  --result FILE     where --one-run writes its per-frame figures\n"
    "  --switch-distance D   trees nearer than D are drawn as meshes\n"
    "  --trees N             the flight's forest holds N trees\n"
    "  --frames-out FILE     write every frame's picture to FILE\n"
    "  --compare-with FILE   compare every frame with the pictures in FILE\n"
    "  --pictures PREFIX     where the compared flight saves its worst frames\n";

using clock_type = std::chrono::steady_clock;

double seconds_since(clock_type::time_point t) {
    return std::chrono::duration<double>(clock_type::now() - t).count();
}

double thread_cpu_seconds() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

// Seconds since this process started (exec of forest-bench), from the
// kernel's record of its start; the kernel counts in clock ticks (10 ms).
double seconds_since_process_start() {
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long long start_ticks = 0;
    for (int i = 3; i <= 22 && fields >> field; ++i)
        if (i == 22) start_ticks = std::stoull(field);
    timespec now;
    clock_gettime(CLOCK_BOOTTIME, &now);
    return now.tv_sec + now.tv_nsec * 1e-9 - double(start_ticks) / sysconf(_SC_CLK_TCK);
}

double status_mib(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(key);
    while (std::getline(status, line))
        if (line.compare(0, n, key) == 0) return std::atol(line.c_str() + n + 1) / 1024.0;
    return 0;
}

double heap_in_use_mib() {
    const struct mallinfo2 m = mallinfo2();
    return (double(m.uordblks) + double(m.hblkhd)) / (1024.0 * 1024.0);
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

// Nearest-rank percentile.
double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(p * (v.size() - 1) + 0.5));
    return v[i];
}

// The switch distance of the program (60 units).
const double k_program_distance = std::sqrt(double(k_impostor_distance_squared));

struct options {
    std::vector<std::string> modes{"impostors", "meshes", "floor"};
    int frames = flight::k_frames;
    int runs = 1;
    std::string json, screenshot, data, log;
    int screenshot_frame = 200;
    bool quiet = false;
    bool compare = false;
    std::vector<double> distances;
    // The forests to fly (counts of trees), and the one of the figures table.
    std::vector<int> trees{k_tree_count};
    int main_trees = k_tree_count;
    // One flight in this process: its mode and switch distance, and what it
    // does with its pictures.
    std::string one_run, result;
    double switch_distance = k_program_distance;
    std::string frames_out, compare_with, pictures;
};

// ---------------------------------------------------------------------------
// One flight, in the child process.

// The application with scripted input, a clock that advances by a fixed step
// per frame, and a timer around the window-title update.
class bench_app : public sdl_app {
public:
    float get_time() override { return m_clock; }
    void handle_input(camera* c) override { m_flight.steer(m_frame, c, m_delta_time * c->m_speed); }
    void set_caption(const char* text) override {
        const double t0 = thread_cpu_seconds();
        sdl_app::set_caption(text);
        m_caption_seconds += thread_cpu_seconds() - t0;
    }

    float m_clock = 0;
    int m_frame = 0;
    double m_caption_seconds = 0;
    flight m_flight;
};

// Main-memory pixel copies that our textures keep (skins, ground, pictures).
double texture_main_mib() {
    std::set<texture*> seen;
    double bytes = 0;
    auto add = [&](texture* t) {
        if (t && seen.insert(t).second && t->m_data) bytes += double(t->m_width) * t->m_height * t->m_bpp / 8;
    };
    add(g_grass_texture);
    if (g_oak_model)
        for (int i = 0; i < g_oak_model->m_mesh_count; ++i) add(g_oak_model->m_meshes[i]->m_skin);
    if (g_tree_pool && g_tree_pool->m_impostors)
        for (int i = 0; i < g_tree_pool->m_impostor_count; ++i) add(g_tree_pool->m_impostors[i]);
    return bytes / (1024.0 * 1024.0);
}

// What Mesa keeps for the same textures: 4 bytes a texel plus a third for
// the smaller mipmap levels.
double texture_gl_mib() {
    std::set<texture*> seen;
    double bytes = 0;
    auto add = [&](texture* t) {
        if (t && seen.insert(t).second && t->m_id) bytes += double(t->m_width) * t->m_height * 4 * 4 / 3;
    };
    add(g_grass_texture);
    if (g_oak_model)
        for (int i = 0; i < g_oak_model->m_mesh_count; ++i) add(g_oak_model->m_meshes[i]->m_skin);
    if (g_tree_pool && g_tree_pool->m_impostors)
        for (int i = 0; i < g_tree_pool->m_impostor_count; ++i) add(g_tree_pool->m_impostors[i]);
    return bytes / (1024.0 * 1024.0);
}

double placed_vertex_mib() {
    double bytes = 0;
    for (int i = 0; i < g_tree_count && g_trees; ++i)
        for (int m = 0; m < g_trees[i]->m_mesh_count; ++m)
            if (g_trees[i]->m_meshes[m]->m_placed_vertices)
                bytes += double(g_trees[i]->m_meshes[m]->m_vertex_count) * sizeof(mesh_vertex);
    return bytes / (1024.0 * 1024.0);
}

// Figures of one flight: per-frame series and single values, by name.
struct run_record {
    std::map<std::string, std::vector<double>> series;
    std::map<std::string, double> values;
};

bool write_record(const std::string& path, const run_record& r) {
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return false;
    for (const auto& [name, v] : r.values) std::fprintf(f, "value %s %.9g\n", name.c_str(), v);
    for (const auto& [name, s] : r.series) {
        std::fprintf(f, "series %s", name.c_str());
        for (double x : s) std::fprintf(f, " %.9g", x);
        std::fprintf(f, "\n");
    }
    return std::fclose(f) == 0;
}

bool read_record(const std::string& path, run_record* r) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string kind, name, number;
        fields >> kind >> name;
        // strtod, unlike the stream, reads back the "inf" of a PSNR.
        while (fields >> number) {
            const double x = std::strtod(number.c_str(), nullptr);
            if (kind == "value") r->values[name] = x;
            if (kind == "series") r->series[name].push_back(x);
        }
    }
    return !r->series["frame_ms"].empty();
}

double process_cpu_seconds() {
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

int fly_once(const options& o) {
    const std::string& mode = o.one_run;
    if (!o.log.empty()) g_log.start(o.log.c_str(), false);
    if (mode == "impostors")
        g_log.info("forest-bench: the impostors flight, %d trees, those nearer than %g units drawn as meshes",
                   o.trees.front(), o.switch_distance);
    else
        g_log.info("forest-bench: the %s flight, %d trees", mode.c_str(), o.trees.front());
    if (chdir(o.data.c_str()) != 0) {
        std::fprintf(stderr, "forest-bench: cannot enter the asset folder %s\n", o.data.c_str());
        return 1;
    }
    bench_app* a = new bench_app();
    g_app = a;
    app_renderer(a);
    if (!a->init()) {
        std::fprintf(stderr, "forest-bench: cannot start: %s\n", a->m_init_failure.c_str());
        return 1;
    }
    a->init_renderer();

    run_record r;
    r.values["rss_window_mib"] = status_mib("VmRSS:");
    g_impostor_distance_squared = mode == "meshes" ? FLT_MAX : float(o.switch_distance * o.switch_distance);
    g_tree_count = o.trees.front();
    setup_scene(a);
    r.values["rss_world_mib"] = status_mib("VmRSS:");
    r.values["heap_world_mib"] = heap_in_use_mib();

    std::vector<double>& frame_ms = r.series["frame_ms"];
    std::vector<double>& update_us = r.series["update_us"];
    std::vector<double>& caption_us = r.series["caption_us"];
    std::vector<double>& cull_us = r.series["cull_us"];
    std::vector<double>& triangles = r.series["triangles"];
    std::vector<double>& visible_trees = r.series["visible"];
    std::vector<double>& near_trees = r.series["near"];
    std::vector<double>& far_trees = r.series["far"];
    std::vector<double>& frame_cpu_ms = r.series["frame_cpu_ms"];
    const int turn_end = std::min(o.frames, flight::k_turn_frames) - 1;

    // With --compare the flights read back every frame; that happens outside
    // the timed part of the frame.
    const int width = a->m_screen_width, height = a->m_screen_height;
    std::unique_ptr<frame_recorder> recorder;
    std::unique_ptr<flight_comparison> comparison;
    if (!o.frames_out.empty()) {
        recorder = std::make_unique<frame_recorder>(o.frames_out, size_t(width) * height * 3);
        if (!recorder->ok()) {
            std::fprintf(stderr, "forest-bench: cannot write the pictures to %s\n", o.frames_out.c_str());
            return 1;
        }
    }
    if (!o.compare_with.empty()) {
        comparison = std::make_unique<flight_comparison>(o.compare_with, width, height, o.pictures);
        if (!comparison->ok()) {
            std::fprintf(stderr, "forest-bench: cannot read the pictures of %s\n", o.compare_with.c_str());
            return 1;
        }
    }
    const auto flight_start = clock_type::now();

    for (int frame = 0; frame < o.frames; ++frame) {
        a->m_frame = frame;
        a->m_clock = (frame + 1) * flight::k_time_step;
        a->m_caption_seconds = 0;
        auto start = clock_type::now();
        double read_back_excluded_ms = 0, read_back_cpu = 0;
        const double frame_cpu0 = process_cpu_seconds();
        a->update_timer();
        a->poll_events();

        const double cpu0 = thread_cpu_seconds();
        update_scene(a);
        const double cpu1 = thread_cpu_seconds();
        // The culling of render_scene, once more alone, to time it.
        static std::vector<int> visible_indices(static_cast<size_t>(g_tree_count));
        const int visible = find_visible_trees(visible_indices.data());
        const double cpu2 = thread_cpu_seconds();

        if (mode == "floor") {
            g_renderer->clear_buffers();
            g_renderer->set_camera_rotation(g_camera);
            g_renderer->draw_colored_strip(g_sky->m_vertices, g_sky->m_indices, g_sky->m_num_indices);
        } else {
            render_scene(a);
        }
        // The screenshot and the pictures compared are read back outside
        // the timed part of the frame.
        const bool shot = !o.screenshot.empty() && frame == o.screenshot_frame;
        if (shot || recorder || comparison) {
            glFinish();
            read_back_excluded_ms = seconds_since(start) * 1000;
            const double cpu0 = process_cpu_seconds();
            if (shot && !save_back_buffer_png(o.screenshot, a->m_screen_width, a->m_screen_height))
                std::fprintf(stderr, "forest-bench: could not write %s\n", o.screenshot.c_str());
            if (recorder || comparison) {
                std::vector<uint8_t> picture = read_back_buffer(width, height);
                if (recorder && !recorder->add(picture)) {
                    std::fprintf(stderr, "forest-bench: cannot write the pictures to %s\n", o.frames_out.c_str());
                    return 1;
                }
                if (comparison && !comparison->add(std::move(picture))) {
                    std::fprintf(stderr, "forest-bench: %s holds no picture of frame %d\n", o.compare_with.c_str(),
                                 frame);
                    return 1;
                }
            }
            read_back_cpu = process_cpu_seconds() - cpu0;
            start = clock_type::now();
        }
        a->swap_buffers();
        glFinish();
        const double ms = read_back_excluded_ms + seconds_since(start) * 1000;
        frame_cpu_ms.push_back((process_cpu_seconds() - frame_cpu0 - read_back_cpu) * 1000);
        if (frame == 0) r.values["first_frame_ms"] = seconds_since_process_start() * 1000;

        // Counted outside the timed parts.
        int near_count = 0;
        const vec3 eye = g_camera->get_position();
        for (int i = 0; i < g_tree_count; ++i) {
            const vec3& p = g_trees[i]->m_position;
            if (g_frustum->sphere_visible(p.x, p.y, p.z, g_trees[i]->m_radius) != 0.0f &&
                length_squared(p - eye) < g_impostor_distance_squared)
                ++near_count;
        }
        frame_ms.push_back(ms);
        update_us.push_back((cpu1 - cpu0) * 1e6);
        caption_us.push_back(a->m_caption_seconds * 1e6);
        cull_us.push_back((cpu2 - cpu1) * 1e6);
        triangles.push_back(g_renderer->m_triangles);
        visible_trees.push_back(visible);
        near_trees.push_back(near_count);
        far_trees.push_back(visible - near_count);
        if (frame == turn_end) {
            r.values["peak_rss_turn_mib"] = status_mib("VmHWM:");
            r.values["rss_turn_mib"] = status_mib("VmRSS:");
            r.values["heap_turn_mib"] = heap_in_use_mib();
            r.values["placed_vertex_mib"] = placed_vertex_mib();
            r.values["texture_main_mib"] = texture_main_mib();
            r.values["texture_gl_mib"] = texture_gl_mib();
        }
        if (!o.quiet && (frame + 1) % 60 == 0)
            std::fprintf(stderr, "  %s: frame %d of %d\n", mode.c_str(), frame + 1, o.frames);
    }
    r.values["flight_s"] = seconds_since(flight_start);
    r.values["peak_rss_mib"] = status_mib("VmHWM:");
    // Only a flight that reached the approach has come near a tree.
    if (o.frames > flight::k_turn_frames + flight::k_walk_frames)
        r.values["closest_approach"] = a->m_flight.m_closest_approach;
    if (comparison) {
        r.series["diff_mean"] = comparison->m_mean_abs;
        r.series["psnr_db"] = comparison->m_psnr_db;
        r.series["share_over"] = comparison->m_share_over;
        r.series["extra_change"] = comparison->m_extra_change;
        r.values["worst_diff_frame"] = comparison->m_worst_frame;
        r.values["popping_frame"] = comparison->m_popping_frame;
        if (!comparison->save_pictures()) return 1;
    }
    cleanup_scene();
    delete a;
    g_app = nullptr;
    if (!write_record(o.result, r)) {
        std::fprintf(stderr, "forest-bench: cannot write %s\n", o.result.c_str());
        return 1;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// The parent: runs the flights and reports.

// One flight to run: a mode at a switch distance, and what it does with its pictures.
struct flight_plan {
    std::string label;  // the mode, or "impostors at D" for a point of the curve
    std::string mode;
    double distance = k_program_distance;
    int trees = k_tree_count;
    bool screenshot = false;
    std::string frames_out, compare_with, pictures;
};

std::string distance_label(double d) {
    char text[64];
    std::snprintf(text, sizeof text, "impostors at %g", d);
    return text;
}

bool run_child(const options& o, const flight_plan& plan, run_record* r) {
    char result[] = "/tmp/forest-bench-XXXXXX";
    const int fd = mkstemp(result);
    if (fd < 0) return false;
    close(fd);
    char distance[64];
    std::snprintf(distance, sizeof distance, "%.17g", plan.distance);
    std::vector<std::string> args = {
        "/proc/self/exe", "--one-run", plan.mode,           "--result", result,  "--frames", std::to_string(o.frames),
        "--data",         o.data,      "--switch-distance", distance,   "--log", o.log,
        "--trees",        std::to_string(plan.trees)};
    if (o.quiet) args.push_back("--quiet");
    if (plan.screenshot) {
        args.insert(args.end(),
                    {"--screenshot", o.screenshot, "--screenshot-frame", std::to_string(o.screenshot_frame)});
    }
    if (!plan.frames_out.empty()) args.insert(args.end(), {"--frames-out", plan.frames_out});
    if (!plan.compare_with.empty()) args.insert(args.end(), {"--compare-with", plan.compare_with});
    if (!plan.pictures.empty()) args.insert(args.end(), {"--pictures", plan.pictures});
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv;
        for (std::string& s : args) argv.push_back(&s[0]);
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = -1;
    const bool ok = pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
                    read_record(result, r);
    unlink(result);
    if (!ok) std::fprintf(stderr, "forest-bench: the %s flight failed (status %d)\n", plan.label.c_str(), status);
    return ok;
}

// The figures of one flight (or, for several runs, the median of each).
struct summary {
    std::map<std::string, double> f;
    int frames = 0;
    // A compared flight's figures frame by frame (from its first run).
    std::map<std::string, std::vector<double>> per_frame;
    // The frame times of the first turn.
    std::vector<double> turn_ms;
};

// The picture figures of a compared flight, over all its frames. For PSNR
// the bad end is the low one: its "p95" is the value that 95 % of the frames
// reach. Popping is the change at the frame that the comparison chose.
void summarise_comparison(run_record& r, summary* s) {
    std::vector<double> diff, psnr, share;
    for (size_t i = 0; i < r.series["diff_mean"].size(); ++i) {
        diff.push_back(r.series["diff_mean"][i]);
        psnr.push_back(r.series["psnr_db"][i]);
        share.push_back(r.series["share_over"][i] * 100);
    }
    s->f["diff_mean_median"] = median(diff);
    s->f["diff_mean_p95"] = percentile(diff, 0.95);
    s->f["diff_mean_worst"] = *std::max_element(diff.begin(), diff.end());
    s->f["psnr_median_db"] = median(psnr);
    s->f["psnr_p95_db"] = percentile(psnr, 0.05);
    s->f["psnr_worst_db"] = *std::min_element(psnr.begin(), psnr.end());
    s->f["share_over_median_pct"] = median(share);
    s->f["share_over_p95_pct"] = percentile(share, 0.95);
    s->f["share_over_worst_pct"] = *std::max_element(share.begin(), share.end());
    const double popping_frame = r.values.count("popping_frame") ? r.values["popping_frame"] : -1;
    s->f["popping"] = popping_frame >= 0 ? r.series["extra_change"][size_t(popping_frame)] : 0;
    for (const char* name : {"diff_mean", "psnr_db", "share_over", "extra_change"}) s->per_frame[name] = r.series[name];
}

summary summarise(run_record& r) {
    summary s;
    const std::vector<double>& ms = r.series["frame_ms"];
    s.frames = int(ms.size());
    s.f["median_ms"] = median(ms);
    s.f["p95_ms"] = percentile(ms, 0.95);
    s.f["worst_ms"] = *std::max_element(ms.begin(), ms.end());
    const size_t turn = std::min(ms.size(), size_t(flight::k_turn_frames));
    s.f["first_turn_worst_ms"] = *std::max_element(ms.begin(), ms.begin() + turn);
    s.turn_ms.assign(ms.begin(), ms.begin() + turn);
    s.f["update_us"] = median(r.series["update_us"]);
    // Once the trees in view have their world-space copies: the turn's second
    // half looks at views the first frames already placed.
    std::vector<double> placed, placed_caption;
    for (size_t i = flight::k_turn_frames / 2 + 1; i < turn; ++i) {
        placed.push_back(r.series["update_us"][i]);
        placed_caption.push_back(r.series["caption_us"][i]);
    }
    s.f["update_us_placed"] = placed.empty() ? s.f["update_us"] : median(placed);
    s.f["caption_us_placed"] = placed.empty() ? median(r.series["caption_us"]) : median(placed_caption);
    s.f["cull_us"] = median(r.series["cull_us"]);
    s.f["triangles"] = median(r.series["triangles"]);
    s.f["visible"] = median(r.series["visible"]);
    s.f["near"] = median(r.series["near"]);
    s.f["far"] = median(r.series["far"]);
    s.f["frame_cpu_ms"] = median(r.series["frame_cpu_ms"]);
    const std::vector<double>& cpu = r.series["frame_cpu_ms"];
    s.f["frame_cpu_p95_ms"] = percentile(cpu, 0.95);
    s.f["first_turn_worst_cpu_ms"] = *std::max_element(cpu.begin(), cpu.begin() + std::min(cpu.size(), turn));
    if (!r.series["diff_mean"].empty()) summarise_comparison(r, &s);
    for (const auto& [name, v] : r.values) s.f[name] = v;
    return s;
}

summary median_of(const std::vector<summary>& runs) {
    summary s;
    s.frames = runs.front().frames;
    s.per_frame = runs.front().per_frame;
    for (const auto& entry : runs.front().f) {
        std::vector<double> v;
        for (const summary& r : runs)
            if (r.f.count(entry.first)) v.push_back(r.f.at(entry.first));
        s.f[entry.first] = median(v);
    }
    // A hitch comes back in every run at the same frame; a frame that the
    // machine held up, in one run only. So, from several runs, also the
    // worst of the turn's frames each taken as its median over the runs.
    if (runs.size() >= 2) {
        double worst = 0;
        for (size_t i = 0; i < runs.front().turn_ms.size(); ++i) {
            std::vector<double> v;
            for (const summary& r : runs)
                if (i < r.turn_ms.size()) v.push_back(r.turn_ms[i]);
            worst = std::max(worst, median(v));
        }
        s.f["first_turn_steady_worst_ms"] = worst;
    }
    return s;
}

struct table_row {
    const char* key;
    const char* label;
    const char* format;
};

const table_row k_rows[] = {
    {"median_ms", "frame time, median (ms)", "%12.2f"},
    {"p95_ms", "frame time, p95 (ms)", "%12.2f"},
    {"worst_ms", "frame time, worst (ms)", "%12.2f"},
    {"first_turn_worst_ms", "worst frame of the first turn (ms)", "%12.2f"},
    {"first_turn_steady_worst_ms", "  frame by frame median of the runs (ms)", "%12.2f"},
    {"update_us", "update_scene CPU, median (us)", "%12.1f"},
    {"update_us_placed", "update_scene CPU, trees placed (us)", "%12.1f"},
    {"caption_us_placed", "  of which set_caption (us)", "%12.1f"},
    {"cull_us", "culling the trees CPU (us)", "%12.1f"},
    {"triangles", "triangles per frame, median", "%12.0f"},
    {"visible", "trees visible, median", "%12.0f"},
    {"near", "near trees (meshes), median", "%12.0f"},
    {"far", "far trees (billboards), median", "%12.0f"},
    {"first_frame_ms", "first frame after process start (ms)", "%12.0f"},
    {"rss_window_mib", "resident, window open (MiB)", "%12.1f"},
    {"rss_world_mib", "resident, world built (MiB)", "%12.1f"},
    {"peak_rss_turn_mib", "peak resident after the turn (MiB)", "%12.1f"},
    {"placed_vertex_mib", "  world-space tree copies (MiB)", "%12.1f"},
    {"texture_main_mib", "  pictures in our memory (MiB)", "%12.2f"},
    {"texture_gl_mib", "  pictures in Mesa's memory (MiB)", "%12.2f"},
    {"heap_turn_mib", "  malloc heap in use (MiB)", "%12.1f"},
    {"peak_rss_mib", "peak resident, whole flight (MiB)", "%12.1f"},
    {"closest_approach", "closest approach to a tree", "%12.2f"},
    {"frame_cpu_ms", "frame CPU, all threads, median (ms)", "%12.2f"},
    {"frame_cpu_p95_ms", "frame CPU, all threads, p95 (ms)", "%12.2f"},
    {"first_turn_worst_cpu_ms", "  worst frame of the first turn (ms)", "%12.2f"},
    {"flight_s", "whole flight, wall clock (s)", "%12.1f"},
    {"diff_mean_median", "difference to meshes, median (0-255)", "%12.3f"},
    {"diff_mean_p95", "difference to meshes, p95 (0-255)", "%12.3f"},
    {"diff_mean_worst", "difference to meshes, worst (0-255)", "%12.3f"},
    {"worst_diff_frame", "  worst at frame", "%12.0f"},
    {"psnr_median_db", "PSNR to meshes, median (dB)", "%12.2f"},
    {"psnr_p95_db", "PSNR to meshes, 95% of frames (dB)", "%12.2f"},
    {"psnr_worst_db", "PSNR to meshes, worst (dB)", "%12.2f"},
    {"share_over_median_pct", "pixels off by > 16, median (%)", "%12.2f"},
    {"share_over_p95_pct", "pixels off by > 16, p95 (%)", "%12.2f"},
    {"share_over_worst_pct", "pixels off by > 16, worst (%)", "%12.2f"},
    {"popping", "popping: largest extra change", "%12.3f"},
    {"popping_frame", "  at frame", "%12.0f"},
};

double ratio(const std::map<std::string, summary>& results, const char* a, const char* fa, const char* b,
             const char* fb) {
    return results.at(a).f.at(fa) / results.at(b).f.at(fb);
}

const struct {
    const char* name;
    const char* a;
    const char* fa;
    const char* b;
    const char* fb;
} k_ratios[] = {
    {"impostors_over_meshes_median", "impostors", "median_ms", "meshes", "median_ms"},
    {"impostors_over_meshes_p95", "impostors", "p95_ms", "meshes", "p95_ms"},
    {"impostors_over_floor_median", "impostors", "median_ms", "floor", "median_ms"},
    {"impostors_p95_over_median", "impostors", "p95_ms", "impostors", "median_ms"},
    {"first_turn_worst_over_p95", "impostors", "first_turn_worst_ms", "impostors", "p95_ms"},
    {"first_turn_worst_cpu_over_p95", "impostors", "first_turn_worst_cpu_ms", "impostors", "frame_cpu_p95_ms"},
    {"first_turn_steady_worst_over_p95", "impostors", "first_turn_steady_worst_ms", "impostors", "p95_ms"},
};

bool all_modes(const std::map<std::string, summary>& results) {
    return results.count("impostors") && results.count("meshes") && results.count("floor");
}

void print_table(const std::map<std::string, summary>& results, const std::vector<std::string>& modes) {
    std::printf("\n%-38s", "figure");
    for (const auto& m : modes) std::printf("%12s", m.c_str());
    std::printf("\n");
    // Rows that no flight has (the picture figures of a run without
    // --compare, the closest approach of a short flight) are left out.
    for (const table_row& row : k_rows) {
        auto has_row = [&](const std::string& m) { return results.at(m).f.count(row.key) > 0; };
        if (std::none_of(modes.begin(), modes.end(), has_row)) continue;
        std::printf("%-38s", row.label);
        for (const auto& m : modes) {
            const auto& f = results.at(m).f;
            if (f.count(row.key))
                std::printf(row.format, f.at(row.key));
            else
                std::printf("%12s", "-");
        }
        std::printf("\n");
    }
    if (all_modes(results)) {
        std::printf("\n");
        for (const auto& q : k_ratios)
            if (results.at(q.a).f.count(q.fa))
                std::printf("%-38s%12.3f\n", q.name, ratio(results, q.a, q.fa, q.b, q.fb));
    } else if (results.count("impostors")) {
        std::printf("\n%-38s%12.3f\n", "impostors_p95_over_median",
                    ratio(results, "impostors", "p95_ms", "impostors", "median_ms"));
        std::printf("%-38s%12.3f\n", "first_turn_worst_over_p95",
                    ratio(results, "impostors", "first_turn_worst_ms", "impostors", "p95_ms"));
        std::printf("%-38s%12.3f\n", "first_turn_worst_cpu_over_p95",
                    ratio(results, "impostors", "first_turn_worst_cpu_ms", "impostors", "frame_cpu_p95_ms"));
        if (results.at("impostors").f.count("first_turn_steady_worst_ms"))
            std::printf("%-38s%12.3f\n", "first_turn_steady_worst_over_p95",
                        ratio(results, "impostors", "first_turn_steady_worst_ms", "impostors", "p95_ms"));
    }
}

// The flight that stands for switch distance d on the curve: the impostors
// mode itself at the program's distance.
std::string curve_label(double d) {
    return std::fabs(d - k_program_distance) < 1e-9 ? std::string("impostors") : distance_label(d);
}

double curve_ratio(const std::map<std::string, summary>& results, double d, const char* figure) {
    return results.at(curve_label(d)).f.at(figure) / results.at("meshes").f.at(figure);
}

void print_curve(const std::map<std::string, summary>& results, const options& o) {
    if (o.distances.empty()) return;
    std::printf("\nswitch distance (impostors against meshes; picture figures are medians over the frames)\n");
    std::printf("%10s%12s%12s%12s%12s%12s%12s\n", "distance", "time ratio", "CPU ratio", "mean diff", "PSNR (dB)",
                "> 16 (%)", "popping");
    for (double d : o.distances) {
        const auto& f = results.at(curve_label(d)).f;
        std::printf("%10g%12.3f%12.3f%12.3f%12.2f%12.2f%12.3f\n", d, curve_ratio(results, d, "median_ms"),
                    curve_ratio(results, d, "frame_cpu_ms"), f.at("diff_mean_median"), f.at("psnr_median_db"),
                    f.at("share_over_median_pct"), f.at("popping"));
    }
}

// The flights of a forest of n trees: the modes themselves at the table's count.
std::string forest_label(const std::string& mode, int n, const options& o) {
    return n == o.main_trees ? mode : mode + ", " + std::to_string(n) + " trees";
}

// What grows with the forest, per count and mode.
const table_row k_forest_columns[] = {
    {"median_ms", "median (ms)", "%12.2f"},  {"p95_ms", "p95 (ms)", "%12.2f"},
    {"cull_us", "cull (us)", "%12.1f"},      {"far", "billboards", "%12.0f"},
    {"near", "near trees", "%12.0f"},        {"peak_rss_mib", "peak (MiB)", "%12.1f"},
};

void print_forests(const std::map<std::string, summary>& results, const options& o) {
    if (o.trees.size() < 2) return;
    std::vector<int> counts = o.trees;
    std::sort(counts.begin(), counts.end());
    std::printf("\nforest size (frame time median and p95, culling CPU, billboards and near trees drawn per frame\n"
                "(medians), peak resident memory of the flight)\n");
    std::printf("%10s  %-10s", "trees", "mode");
    for (const table_row& c : k_forest_columns) std::printf("%12s", c.label);
    std::printf("\n");
    for (int n : counts) {
        for (const std::string& mode : o.modes) {
            const auto found = results.find(forest_label(mode, n, o));
            if (found == results.end()) continue;
            std::printf("%10d  %-10s", n, mode.c_str());
            for (const table_row& c : k_forest_columns) std::printf(c.format, found->second.f.at(c.key));
            std::printf("\n");
        }
    }
}

// JSON has no infinity (the PSNR of identical pictures): null stands for it.
void print_json_number(std::FILE* f, double v, const char* format = "%.4f") {
    if (std::isfinite(v))
        std::fprintf(f, format, v);
    else
        std::fputs("null", f);
}

void write_json(const std::string& path, const std::map<std::string, summary>& results,
                const std::map<std::string, std::vector<summary>>& runs, const options& o) {
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f) {
        std::fprintf(stderr, "forest-bench: cannot write %s\n", path.c_str());
        return;
    }
    std::fprintf(f, "{\n  \"frames\": %d,\n  \"runs\": %d,\n  \"trees\": %d,\n  \"time_step_s\": %g,\n  \"cpus\": %ld,\n",
                 o.frames, o.runs, o.main_trees, double(flight::k_time_step), sysconf(_SC_NPROCESSORS_ONLN));
    // The program as it is, when it was flown; otherwise the first mode flown.
    const summary& main_mode = results.count("impostors") ? results.at("impostors") : results.begin()->second;
    std::fprintf(f, "  \"first_frame_ms\": %.1f,\n  \"modes\": {", main_mode.f.at("first_frame_ms"));
    bool first = true;
    for (const auto& [mode, s] : results) {
        std::fprintf(f, "%s\n    \"%s\": {\"frames\": %d", first ? "" : ",", mode.c_str(), s.frames);
        for (const auto& [name, v] : s.f) {
            std::fprintf(f, ", \"%s\": ", name.c_str());
            print_json_number(f, v);
        }
        std::fprintf(f, "}");
        first = false;
    }
    std::fprintf(f, "\n  }");
    // The compared flights frame by frame.
    bool any_compared = false;
    for (const auto& [mode, s] : results) {
        if (s.per_frame.empty()) continue;
        std::fprintf(f, "%s\n    \"%s\": {", any_compared ? "," : ",\n  \"per_frame\": {", mode.c_str());
        bool first_series = true;
        for (const auto& [name, series] : s.per_frame) {
            std::fprintf(f, "%s\n      \"%s\": [", first_series ? "" : ",", name.c_str());
            for (size_t i = 0; i < series.size(); ++i) {
                if (i) std::fputs(", ", f);
                print_json_number(f, series[i], "%.5g");
            }
            std::fprintf(f, "]");
            first_series = false;
        }
        std::fprintf(f, "\n    }");
        any_compared = true;
    }
    if (any_compared) std::fprintf(f, "\n  }");
    if (!o.distances.empty()) {
        std::fprintf(f, ",\n  \"switch_curve\": [");
        for (size_t i = 0; i < o.distances.size(); ++i) {
            const double d = o.distances[i];
            const auto& v = results.at(curve_label(d)).f;
            std::fprintf(f, "%s\n    {\"distance\": %g, \"time_ratio\": %.4f, \"cpu_ratio\": %.4f", i ? "," : "", d,
                         curve_ratio(results, d, "median_ms"), curve_ratio(results, d, "frame_cpu_ms"));
            for (const char* name : {"diff_mean_median", "psnr_median_db", "share_over_median_pct", "popping"}) {
                std::fprintf(f, ", \"%s\": ", name);
                print_json_number(f, v.at(name));
            }
            std::fprintf(f, "}");
        }
        std::fprintf(f, "\n  ]");
    }
    // How the cost grows with the forest: one entry per count of trees.
    std::vector<int> counts = o.trees;
    std::sort(counts.begin(), counts.end());
    std::fprintf(f, ",\n  \"tree_counts\": [");
    for (size_t i = 0; i < counts.size(); ++i) {
        std::fprintf(f, "%s\n    {\"trees\": %d, \"modes\": {", i ? "," : "", counts[i]);
        bool first_mode = true;
        for (const std::string& mode : o.modes) {
            const auto found = results.find(forest_label(mode, counts[i], o));
            if (found == results.end()) continue;
            std::fprintf(f, "%s\"%s\": {", first_mode ? "" : ", ", mode.c_str());
            bool first_figure = true;
            for (const char* name : {"median_ms", "p95_ms", "cull_us", "far", "near", "visible", "peak_rss_mib",
                                     "frame_cpu_ms", "first_frame_ms"}) {
                std::fprintf(f, "%s\"%s\": ", first_figure ? "" : ", ", name);
                print_json_number(f, found->second.f.at(name));
                first_figure = false;
            }
            std::fprintf(f, "}");
            first_mode = false;
        }
        std::fprintf(f, "}}");
    }
    std::fprintf(f, "\n  ]");
    // The main figures of each run, for a look at how much runs differ.
    std::fprintf(f, ",\n  \"per_run\": {");
    first = true;
    for (const auto& [mode, list] : runs) {
        std::fprintf(f, "%s\n    \"%s\": [", first ? "" : ",", mode.c_str());
        for (size_t i = 0; i < list.size(); ++i) {
            const auto& v = list[i].f;
            std::fprintf(f, "%s{\"median_ms\": %.4f, \"p95_ms\": %.4f, \"first_turn_worst_ms\": %.4f, "
                         "\"frame_cpu_p95_ms\": %.4f, \"first_turn_worst_cpu_ms\": %.4f, "
                         "\"update_us_placed\": %.2f, \"cull_us\": %.2f, \"first_frame_ms\": %.1f, "
                         "\"peak_rss_turn_mib\": %.2f, \"flight_s\": %.2f}",
                         i ? ", " : "", v.at("median_ms"), v.at("p95_ms"), v.at("first_turn_worst_ms"),
                         v.at("frame_cpu_p95_ms"), v.at("first_turn_worst_cpu_ms"),
                         v.at("update_us_placed"), v.at("cull_us"), v.at("first_frame_ms"),
                         v.count("peak_rss_turn_mib") ? v.at("peak_rss_turn_mib") : 0.0, v.at("flight_s"));
        }
        std::fprintf(f, "]");
        first = false;
    }
    std::fprintf(f, "\n  }");
    if (all_modes(results)) {
        std::fprintf(f, ",\n  \"ratios\": {");
        bool first_ratio = true;
        for (const auto& q : k_ratios) {
            if (!results.at(q.a).f.count(q.fa)) continue;
            std::fprintf(f, "%s\"%s\": %.4f", first_ratio ? "" : ", ", q.name, ratio(results, q.a, q.fa, q.b, q.fb));
            first_ratio = false;
        }
        std::fprintf(f, "}");
    }
    std::fprintf(f, "\n}\n");
    std::fclose(f);
}

// A switch distance: a positive number of units, at most the size of the world.
bool parse_distance(const char* text, double* d) {
    char* end = nullptr;
    *d = std::strtod(text, &end);
    return end != text && (*end == '\0' || *end == ',') && std::isfinite(*d) && *d > 0 && *d <= 100000;
}

bool parse_distances(const char* text, std::vector<double>* list) {
    list->clear();
    for (const char* p = text;; ++p) {
        double d;
        if (!parse_distance(p, &d)) return false;
        list->push_back(d);
        p = std::strchr(p, ',');
        if (!p) return list->size() <= 16;
    }
}

// Counts of trees: whole numbers from 0 to 100000, separated by commas, at
// most 16 of them.
bool parse_tree_counts(const char* text, std::vector<int>* list) {
    list->clear();
    for (const char* p = text;; ++p) {
        char* end = nullptr;
        const long n = std::strtol(p, &end, 10);
        if (end == p || !std::isdigit(static_cast<unsigned char>(*p)) || (*end != '\0' && *end != ',') || n > 100000)
            return false;
        list->push_back(int(n));
        if (*end == '\0') return list->size() <= 16;
        p = end;
    }
}

bool parse(int argc, char** argv, options* o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](const char* name) -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "forest-bench: %s needs a value\n", name);
                return nullptr;
            }
            return argv[++i];
        };
        const char* v = nullptr;
        if (a == "--help" || a == "-h") {
            std::fputs(k_usage, stdout);
            std::exit(0);
        } else if (a == "--quiet") {
            o->quiet = true;
        } else if (a == "--compare") {
            o->compare = true;
        } else if (a == "--distances" || a == "--switch-distance") {
            if (!(v = value(a.c_str()))) return false;
            std::vector<double> list;
            if (!parse_distances(v, &list) || (a == "--switch-distance" && list.size() != 1)) {
                std::fprintf(stderr, "forest-bench: %s needs %s between 0 and 100000 (not %s)\n", a.c_str(),
                             a == "--distances" ? "up to 16 distances, separated by commas," : "a distance", v);
                return false;
            }
            if (a == "--distances")
                o->distances = list;
            else
                o->switch_distance = list[0];
        } else if (a == "--trees") {
            if (!(v = value(a.c_str()))) return false;
            if (!parse_tree_counts(v, &o->trees)) {
                std::fprintf(stderr,
                             "forest-bench: --trees needs up to 16 counts from 0 to 100000, separated by commas "
                             "(not %s)\n",
                             v);
                return false;
            }
        } else if (a == "--mode" || a == "--one-run") {
            if (!(v = value(a.c_str()))) return false;
            const std::string m = v;
            if (m == "all" && a == "--mode") continue;
            if (m != "impostors" && m != "meshes" && m != "floor") {
                std::fprintf(stderr, "forest-bench: unknown mode %s\n", v);
                return false;
            }
            if (a == "--mode")
                o->modes = {m};
            else
                o->one_run = m;
        } else if (a == "--frames" || a == "--runs" || a == "--screenshot-frame") {
            if (!(v = value(a.c_str()))) return false;
            char* end = nullptr;
            const long n = std::strtol(v, &end, 10);
            const long least = a == "--screenshot-frame" ? 0 : 1;
            if (*v == '\0' || *end != '\0' || n < least || n > 1000000) {
                std::fprintf(stderr, "forest-bench: %s needs a whole number of at least %ld\n", a.c_str(), least);
                return false;
            }
            (a == "--frames" ? o->frames : a == "--runs" ? o->runs : o->screenshot_frame) = int(n);
        } else if (a == "--json" || a == "--screenshot" || a == "--data" || a == "--result" || a == "--log" ||
                   a == "--frames-out" || a == "--compare-with" || a == "--pictures") {
            if (!(v = value(a.c_str()))) return false;
            std::string* const target = a == "--json"           ? &o->json
                                        : a == "--screenshot"   ? &o->screenshot
                                        : a == "--data"         ? &o->data
                                        : a == "--result"       ? &o->result
                                        : a == "--log"          ? &o->log
                                        : a == "--frames-out"   ? &o->frames_out
                                        : a == "--compare-with" ? &o->compare_with
                                                                : &o->pictures;
            *target = v;
        } else {
            std::fprintf(stderr, "forest-bench: unknown option %s\n%s", a.c_str(), k_usage);
            return false;
        }
    }
    if (!o->one_run.empty() && o->result.empty()) {
        std::fprintf(stderr, "forest-bench: --one-run needs --result\n");
        return false;
    }
    // Each count once, in the order given.
    std::vector<int> counts;
    for (int n : o->trees)
        if (std::find(counts.begin(), counts.end(), n) == counts.end()) counts.push_back(n);
    o->trees = counts;
    o->main_trees = std::find(counts.begin(), counts.end(), k_tree_count) != counts.end() ? k_tree_count : counts[0];
    return true;
}

std::string absolute(const std::string& path) {
    if (path.empty() || path[0] == '/') return path;
    char cwd[4096];
    return getcwd(cwd, sizeof cwd) ? std::string(cwd) + "/" + path : path;
}

}  // namespace

int main(int argc, char** argv) {
    options o;
    if (!parse(argc, argv, &o)) return 2;
    if (!o.one_run.empty()) return fly_once(o);

    o.json = absolute(o.json);
    o.screenshot = absolute(o.screenshot);
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    const std::string exe = n > 0 ? std::string(self, size_t(n)) : std::string(argv[0]);
    const size_t slash = exe.rfind('/');
    const std::string exe_dir = slash == std::string::npos ? std::string(".") : exe.substr(0, slash);
    if (o.data.empty()) o.data = exe_dir + "/data";
    o.data = absolute(o.data);
    if (o.log.empty()) o.log = exe_dir + "/forest-bench.log";
    o.log = absolute(o.log);
    // Emptied once here; every flight adds its session.
    g_log.start(o.log.c_str());
    if (o.screenshot_frame >= o.frames && !o.screenshot.empty()) {
        std::fprintf(stderr, "forest-bench: --screenshot-frame %d is beyond the %d frames of the flight\n",
                     o.screenshot_frame, o.frames);
        return 2;
    }

    // A comparison needs both flights; the meshes flight goes first and
    // leaves its pictures in a file for the others.
    if (!o.distances.empty()) o.compare = true;
    if (o.compare) {
        for (const char* m : {"impostors", "meshes"})
            if (std::find(o.modes.begin(), o.modes.end(), m) == o.modes.end()) o.modes.push_back(m);
        std::stable_partition(o.modes.begin(), o.modes.end(), [](const std::string& m) { return m == "meshes"; });
    }
    std::string frames_file;
    if (o.compare) {
        char name[] = "/tmp/forest-bench-frames-XXXXXX";
        const int fd = mkstemp(name);
        if (fd < 0) {
            std::fprintf(stderr, "forest-bench: cannot make a file for the pictures in /tmp\n");
            return 1;
        }
        close(fd);
        frames_file = name;
    }
    const std::string json_stem = o.json.size() > 5 && o.json.compare(o.json.size() - 5, 5, ".json") == 0
                                      ? o.json.substr(0, o.json.size() - 5)
                                      : o.json;
    const std::string pictures = o.json.empty() ? absolute("forest-bench") : json_stem;

    // The flights of one run: every mode, then the points of the curve (the
    // program's own distance is the impostors mode itself). Modes take turns
    // run by run, so that a change in the machine's load during a long
    // measurement weighs on every mode alike. Pictures are compared in the
    // first run only: they are the same in every run.
    // The forests of other sizes come last, each mode at each count.
    std::vector<flight_plan> plans;
    for (const std::string& mode : o.modes) {
        flight_plan p;
        p.label = p.mode = mode;
        p.trees = o.main_trees;
        plans.push_back(p);
    }
    for (double d : o.distances) {
        if (curve_label(d) == "impostors") continue;
        flight_plan p;
        p.label = distance_label(d);
        p.mode = "impostors";
        p.distance = d;
        p.trees = o.main_trees;
        plans.push_back(p);
    }
    for (int n : o.trees) {
        if (n == o.main_trees) continue;
        for (const std::string& mode : o.modes) {
            flight_plan p;
            p.label = forest_label(mode, n, o);
            p.mode = mode;
            p.trees = n;
            plans.push_back(p);
        }
    }
    std::map<std::string, std::vector<summary>> runs;
    bool shot_taken = false;
    for (int run = 0; run < o.runs; ++run) {
        for (flight_plan plan : plans) {
            if (!o.quiet) std::fprintf(stderr, "%s flight, run %d of %d\n", plan.label.c_str(), run + 1, o.runs);
            plan.screenshot = plan.label == "impostors" && !shot_taken && !o.screenshot.empty();
            if (run == 0 && o.compare && plan.trees == o.main_trees) {
                if (plan.mode == "meshes") plan.frames_out = frames_file;
                if (plan.mode == "impostors") plan.compare_with = frames_file;
                if (plan.label == "impostors") plan.pictures = pictures;
            }
            run_record r;
            if (!run_child(o, plan, &r)) {
                if (!frames_file.empty()) unlink(frames_file.c_str());
                return 1;
            }
            shot_taken = shot_taken || plan.screenshot;
            runs[plan.label].push_back(summarise(r));
        }
        if (run == 0 && !frames_file.empty()) unlink(frames_file.c_str());
    }
    std::map<std::string, summary> results;
    for (const auto& [mode, list] : runs) results[mode] = median_of(list);

    std::vector<std::string> shown;
    for (const char* m : {"impostors", "meshes", "floor"})
        if (results.count(m)) shown.push_back(m);
    std::printf("forest-bench: %d frames per flight, %d run(s) per mode, %d trees, each figure the median of the runs\n",
                o.frames, o.runs, o.main_trees);
    print_table(results, shown);
    print_curve(results, o);
    print_forests(results, o);
    if (o.compare && o.frames > 2)
        std::printf("\npictures of the worst frame and the popping pair: %s-worst-*.png, %s-popping-*.png\n",
                    pictures.c_str(), pictures.c_str());
    if (!o.json.empty()) write_json(o.json, results, runs, o);
    return 0;
}
