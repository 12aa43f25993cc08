// forest-bench: flies the real scene along a fixed path and measures it.
// See --help for the options and README.md for what each figure means.
#include "flight.h"
#include "png_writer.h"

#include "core/app.h"
#include "core/scene.h"
#include "math/frustum.h"
#include "platform/camera.h"
#include "platform/sdl_app.h"
#include "render/renderer.h"
#include "render/texture.h"
#include "sky/sky_dome.h"
#include "vegetation/md3_mesh.h"
#include "vegetation/model_instance.h"
#include "vegetation/tree_pool.h"

#include <GL/gl.h>

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const char* const k_usage =
    "usage: forest-bench [options]\n"
    "\n"
    "Flies the forest scene along a fixed path (a full turn on the spot, a walk of\n"
    "300 units, an approach to within 3 units of a tree) with a fixed time step,\n"
    "and measures each frame. Runs in the folder of the generated assets.\n"
    "\n"
    "options:\n"
    "  --mode M          impostors, meshes, floor or all (default all):\n"
    "                      impostors  the program as it is (far trees as billboards)\n"
    "                      meshes     every visible tree drawn with its full meshes\n"
    "                      floor      clear, sky and swap only: the least a frame costs\n"
    "  --frames N        stop each flight after N frames (default: the whole flight, 420)\n"
    "  --runs N          repeat each mode's flight N times and report the median run (default 1)\n"
    "  --json FILE       also write all figures as one JSON object to FILE\n"
    "  --screenshot FILE.png\n"
    "                    save a frame of the first impostors flight as PNG\n"
    "  --screenshot-frame N\n"
    "                    which frame to save (default 200, on the walk)\n"
    "  --data DIR        folder with the assets (default: data/ beside this program)\n"
    "  --quiet           no progress lines\n"
    "  --help            this text\n";

using clock_type = std::chrono::steady_clock;

double seconds_since(clock_type::time_point t) {
    return std::chrono::duration<double>(clock_type::now() - t).count();
}

double thread_cpu_seconds() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

// Seconds since this process started, from the kernel's record of its start.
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
    std::ifstream uptime_file("/proc/uptime");
    double uptime = 0;
    uptime_file >> uptime;
    return uptime - double(start_ticks) / sysconf(_SC_CLK_TCK);
}

long status_kib(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(key);
    while (std::getline(status, line))
        if (line.compare(0, n, key) == 0) return std::atol(line.c_str() + n + 1);
    return 0;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(p * (v.size() - 1) + 0.5));
    return v[i];
}

// The application with scripted input and a clock that advances by a fixed
// step per frame.
class bench_app : public sdl_app {
public:
    float get_time() override { return m_clock; }
    void handle_input(camera* c) override { m_flight.steer(m_frame, c, m_delta_time * c->m_speed); }

    float m_clock = 0;
    int m_frame = 0;
    flight m_flight;
};

struct run_result {
    std::vector<double> frame_ms, update_us, cull_us;
    std::vector<double> triangles, visible, near_trees, far_trees;
    double first_turn_worst_ms = 0;
    double first_frame_s = -1;
    long rss_after_turn_kib = 0;
    double placed_vertex_mib = 0;
    double texture_mib = 0;
    double closest_approach = 0;
};

struct options {
    std::vector<std::string> modes{"impostors", "meshes", "floor"};
    int frames = flight::k_frames;
    int runs = 1;
    std::string json, screenshot, data;
    int screenshot_frame = 200;
    bool quiet = false;
};

double texture_bytes() {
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
    return bytes;
}

double placed_vertex_bytes() {
    double bytes = 0;
    for (int i = 0; i < k_tree_count && g_trees; ++i)
        for (int m = 0; m < g_trees[i]->m_mesh_count; ++m)
            if (g_trees[i]->m_meshes[m]->m_placed_vertices)
                bytes += double(g_trees[i]->m_meshes[m]->m_vertex_count) * sizeof(mesh_vertex);
    return bytes;
}

run_result fly(bench_app* a, const std::string& mode, const options& o, bool first_run_of_process,
               const std::string& screenshot) {
    run_result r;
    // The program never seeds rand(); seeding with 1 gives that same world on every run.
    std::srand(1);
    g_angle = -1.0f;
    g_pitch = 0;
    a->m_clock = 0;
    a->m_last_time = a->m_last_fps_time = 0;
    a->m_frame_count = 0;
    a->m_fps = 1;
    a->m_flight = flight();
    g_impostor_distance_squared = mode == "meshes" ? FLT_MAX : k_impostor_distance_squared;
    setup_scene(a);

    for (int frame = 0; frame < o.frames; ++frame) {
        a->m_frame = frame;
        a->m_clock = (frame + 1) * flight::k_time_step;
        const auto start = clock_type::now();
        a->update_timer();
        a->poll_events();

        const double cpu0 = thread_cpu_seconds();
        update_scene(a);
        const double cpu1 = thread_cpu_seconds();

        // The culling of the frame, repeated alone to time it and to count the trees.
        int visible = 0, near_trees = 0;
        const vec3 eye = g_camera->get_position();
        for (int i = 0; i < k_tree_count; ++i) {
            const vec3& p = g_trees[i]->m_position;
            if (g_frustum->sphere_visible(p.x, p.y, p.z, g_trees[i]->m_radius) != 0.0f) {
                ++visible;
                if (length_squared(p - eye) < g_impostor_distance_squared) ++near_trees;
            }
        }
        const double cpu2 = thread_cpu_seconds();

        if (mode == "floor") {
            g_renderer->clear_buffers();
            g_renderer->set_camera_rotation(g_camera);
            g_renderer->draw_colored_strip(g_sky->m_vertices, g_sky->m_indices, g_sky->m_num_indices);
        } else {
            render_scene(a);
        }
        if (!screenshot.empty() && frame == o.screenshot_frame &&
            !save_back_buffer_png(screenshot, a->m_screen_width, a->m_screen_height))
            std::fprintf(stderr, "forest-bench: could not write %s\n", screenshot.c_str());
        a->swap_buffers();
        glFinish();
        const double ms = seconds_since(start) * 1000;
        if (frame == 0 && first_run_of_process) r.first_frame_s = seconds_since_process_start();

        r.frame_ms.push_back(ms);
        r.update_us.push_back((cpu1 - cpu0) * 1e6);
        r.cull_us.push_back((cpu2 - cpu1) * 1e6);
        r.triangles.push_back(g_renderer->m_triangles);
        r.visible.push_back(visible);
        r.near_trees.push_back(near_trees);
        r.far_trees.push_back(visible - near_trees);
        if (frame < flight::k_turn_frames) r.first_turn_worst_ms = std::max(r.first_turn_worst_ms, ms);
        if (frame == std::min(o.frames, flight::k_turn_frames) - 1) r.rss_after_turn_kib = status_kib("VmHWM:");
        if (!o.quiet && (frame + 1) % 60 == 0)
            std::fprintf(stderr, "  %s: frame %d of %d\n", mode.c_str(), frame + 1, o.frames);
    }
    r.placed_vertex_mib = placed_vertex_bytes() / (1024.0 * 1024.0);
    r.texture_mib = texture_bytes() / (1024.0 * 1024.0);
    r.closest_approach = a->m_flight.m_closest_approach;
    cleanup_scene();
    // cleanup_scene destroys the renderer; the next run needs a new one on the same window.
    app_renderer(a);
    a->init_renderer();
    return r;
}

struct summary {
    double median_ms, p95_ms, worst_ms, first_turn_worst_ms;
    double update_us, update_us_placed, cull_us;
    double triangles, visible, near_trees, far_trees;
    double first_frame_ms, peak_rss_mib, placed_vertex_mib, texture_mib, closest_approach;
    int frames;
};

summary summarise(const run_result& r) {
    summary s{};
    s.frames = int(r.frame_ms.size());
    s.median_ms = median(r.frame_ms);
    s.p95_ms = percentile(r.frame_ms, 0.95);
    s.worst_ms = *std::max_element(r.frame_ms.begin(), r.frame_ms.end());
    s.first_turn_worst_ms = r.first_turn_worst_ms;
    s.update_us = median(r.update_us);
    // Once the trees in view have their world-space copies: the walk's frames
    // place new trees, so take the turn's second half (already placed views).
    std::vector<double> placed;
    for (size_t i = flight::k_turn_frames / 2 + 1; i < std::min(r.update_us.size(), size_t(flight::k_turn_frames)); ++i)
        placed.push_back(r.update_us[i]);
    s.update_us_placed = placed.empty() ? s.update_us : median(placed);
    s.cull_us = median(r.cull_us);
    s.triangles = median(r.triangles);
    s.visible = median(r.visible);
    s.near_trees = median(r.near_trees);
    s.far_trees = median(r.far_trees);
    s.first_frame_ms = r.first_frame_s * 1000;
    s.peak_rss_mib = r.rss_after_turn_kib / 1024.0;
    s.placed_vertex_mib = r.placed_vertex_mib;
    s.texture_mib = r.texture_mib;
    s.closest_approach = r.closest_approach;
    return s;
}

void print_table(const std::map<std::string, summary>& results, const std::vector<std::string>& modes) {
    std::printf("\n%-34s", "figure");
    for (const auto& m : modes) std::printf("%12s", m.c_str());
    std::printf("\n");
    auto row = [&](const char* name, double summary::*field, const char* format) {
        std::printf("%-34s", name);
        for (const auto& m : modes) std::printf(format, results.at(m).*field);
        std::printf("\n");
    };
    row("frame time, median (ms)", &summary::median_ms, "%12.2f");
    row("frame time, p95 (ms)", &summary::p95_ms, "%12.2f");
    row("frame time, worst (ms)", &summary::worst_ms, "%12.2f");
    row("worst frame of the first turn (ms)", &summary::first_turn_worst_ms, "%12.2f");
    row("update_scene CPU, median (us)", &summary::update_us, "%12.1f");
    row("update_scene CPU, trees placed (us)", &summary::update_us_placed, "%12.1f");
    row("culling 5000 trees CPU (us)", &summary::cull_us, "%12.1f");
    row("triangles per frame, median", &summary::triangles, "%12.0f");
    row("trees visible, median", &summary::visible, "%12.0f");
    row("near trees (meshes), median", &summary::near_trees, "%12.0f");
    row("far trees (billboards), median", &summary::far_trees, "%12.0f");
    row("peak resident memory after turn (MiB)", &summary::peak_rss_mib, "%12.1f");
    row("world-space tree copies (MiB)", &summary::placed_vertex_mib, "%12.2f");
    row("pictures in main memory (MiB)", &summary::texture_mib, "%12.2f");
    row("closest approach to a tree", &summary::closest_approach, "%12.2f");
}

void write_json(const std::string& path, const std::map<std::string, summary>& results, const options& o,
                double first_frame_ms, long mesa_rss_kib) {
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f) {
        std::fprintf(stderr, "forest-bench: cannot write %s\n", path.c_str());
        return;
    }
    std::fprintf(f, "{\n  \"frames\": %d,\n  \"runs\": %d,\n  \"time_step_s\": %g,\n", o.frames, o.runs,
                 double(flight::k_time_step));
    std::fprintf(f, "  \"first_frame_ms\": %.3f,\n  \"rss_before_world_mib\": %.2f,\n  \"modes\": {", first_frame_ms,
                 mesa_rss_kib / 1024.0);
    bool first = true;
    for (const auto& [mode, s] : results) {
        std::fprintf(f,
                     "%s\n    \"%s\": {\"frames\": %d, \"median_ms\": %.4f, \"p95_ms\": %.4f, \"worst_ms\": %.4f, "
                     "\"first_turn_worst_ms\": %.4f, \"update_us\": %.2f, \"update_us_placed\": %.2f, "
                     "\"cull_us\": %.2f, \"triangles\": %.0f, \"visible\": %.0f, \"near\": %.0f, \"far\": %.0f, "
                     "\"peak_rss_mib\": %.2f, \"placed_vertex_mib\": %.3f, \"texture_mib\": %.3f}",
                     first ? "" : ",", mode.c_str(), s.frames, s.median_ms, s.p95_ms, s.worst_ms,
                     s.first_turn_worst_ms, s.update_us, s.update_us_placed, s.cull_us, s.triangles, s.visible,
                     s.near_trees, s.far_trees, s.peak_rss_mib, s.placed_vertex_mib, s.texture_mib);
        first = false;
    }
    std::fprintf(f, "\n  }");
    if (results.count("impostors") && results.count("meshes") && results.count("floor")) {
        const summary& i = results.at("impostors");
        const summary& m = results.at("meshes");
        const summary& fl = results.at("floor");
        std::fprintf(f,
                     ",\n  \"ratios\": {\"impostors_over_meshes_median\": %.4f, \"impostors_over_meshes_p95\": %.4f, "
                     "\"impostors_over_floor_median\": %.4f, \"impostors_p95_over_median\": %.4f, "
                     "\"first_turn_worst_over_p95\": %.4f}",
                     i.median_ms / m.median_ms, i.p95_ms / m.p95_ms, i.median_ms / fl.median_ms,
                     i.p95_ms / i.median_ms, i.first_turn_worst_ms / i.p95_ms);
    }
    std::fprintf(f, "\n}\n");
    std::fclose(f);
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
        } else if (a == "--mode") {
            if (!(v = value("--mode"))) return false;
            const std::string m = v;
            if (m == "all") continue;
            if (m != "impostors" && m != "meshes" && m != "floor") {
                std::fprintf(stderr, "forest-bench: unknown mode %s\n", v);
                return false;
            }
            o->modes = {m};
        } else if (a == "--frames" || a == "--runs" || a == "--screenshot-frame") {
            if (!(v = value(a.c_str()))) return false;
            const int n = std::atoi(v);
            if (n < 1) {
                std::fprintf(stderr, "forest-bench: %s needs a positive number\n", a.c_str());
                return false;
            }
            (a == "--frames" ? o->frames : a == "--runs" ? o->runs : o->screenshot_frame) = n;
        } else if (a == "--json") {
            if (!(v = value("--json"))) return false;
            o->json = v;
        } else if (a == "--screenshot") {
            if (!(v = value("--screenshot"))) return false;
            o->screenshot = v;
        } else if (a == "--data") {
            if (!(v = value("--data"))) return false;
            o->data = v;
        } else {
            std::fprintf(stderr, "forest-bench: unknown option %s\n%s", a.c_str(), k_usage);
            return false;
        }
    }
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
    o.json = absolute(o.json);
    o.screenshot = absolute(o.screenshot);
    if (o.data.empty()) {
        std::string self = argv[0];
        const size_t slash = self.rfind('/');
        o.data = (slash == std::string::npos ? std::string(".") : self.substr(0, slash)) + "/data";
    }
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
    const long rss_before_world = status_kib("VmRSS:");

    std::map<std::string, summary> results;
    double first_frame_ms = -1;
    bool first_run = true;
    for (const std::string& mode : o.modes) {
        std::vector<summary> runs;
        for (int run = 0; run < o.runs; ++run) {
            if (!o.quiet) std::fprintf(stderr, "%s flight, run %d of %d\n", mode.c_str(), run + 1, o.runs);
            const bool shoot = mode == "impostors" && run == 0 && !o.screenshot.empty();
            const run_result r = fly(a, mode, o, first_run, shoot ? o.screenshot : "");
            if (first_run) first_frame_ms = r.first_frame_s * 1000;
            first_run = false;
            runs.push_back(summarise(r));
        }
        std::sort(runs.begin(), runs.end(), [](const summary& x, const summary& y) { return x.median_ms < y.median_ms; });
        results[mode] = runs[runs.size() / 2];
    }

    std::vector<std::string> shown;
    for (const char* m : {"impostors", "meshes", "floor"})
        if (results.count(m)) shown.push_back(m);
    std::printf("forest-bench: %d frames per flight, %d run(s) per mode, median run shown\n", o.frames, o.runs);
    std::printf("first frame presented %.0f ms after the process started; %.1f MiB resident before the world\n",
                first_frame_ms, rss_before_world / 1024.0);
    print_table(results, shown);
    if (results.count("impostors") && results.count("meshes") && results.count("floor")) {
        const summary& i = results.at("impostors");
        const summary& m = results.at("meshes");
        const summary& f = results.at("floor");
        std::printf("\nimpostors / meshes, median %.3f, p95 %.3f; impostors / floor, median %.2f\n",
                    i.median_ms / m.median_ms, i.p95_ms / m.p95_ms, i.median_ms / f.median_ms);
        std::printf("impostors p95 / median %.2f; worst frame of first turn / p95 %.2f\n", i.p95_ms / i.median_ms,
                    i.first_turn_worst_ms / i.p95_ms);
    }
    if (!o.json.empty()) write_json(o.json, results, o, first_frame_ms, rss_before_world);

    delete g_renderer;
    g_renderer = nullptr;
    delete a;
    return 0;
}
