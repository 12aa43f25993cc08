#include "child_flight.h"

#include "flight.h"
#include "flight_comparison.h"
#include "png_writer.h"
#include "process_figures.h"

#include "base/logger.h"
#include "math/frustum.h"
#include "platform/app.h"
#include "platform/camera.h"
#include "platform/sdl_app.h"
#include "program/app_renderer.h"
#include "program/scene.h"
#include "render/renderer.h"
#include "sky/sky_dome.h"
#include "vegetation/model_instance.h"

#include <GL/gl.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

namespace {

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

}  // namespace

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

std::string curve_label(double d) {
    return std::fabs(d - k_program_distance) < 1e-9 ? std::string("impostors") : distance_label(d);
}

std::string forest_label(const std::string& mode, int n, const options& o) {
    return n == o.main_trees ? mode : mode + ", " + std::to_string(n) + " trees";
}

std::vector<flight_plan> plan_flights(const options& o) {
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
    return plans;
}
