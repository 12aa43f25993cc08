/*
 * Flies one bench flight inside the program's own frame loop and records its figures. fly_frame
 * sets the frame number and a fixed clock and runs forest_frame, which calls back into this class.
 * handle_input steers the camera, and poll_events and scene_updated bracket the CPU time of the
 * scene update and of a separately timed culling pass. scene_drawn reads the picture back and
 * restarts the wall clock, so that the read-back is left out of the frame time. Per-frame values
 * go into m_record.series. Whole-flight values go into m_record.values at the end of the turn and
 * in finish_record, and open_pictures must have succeeded before frames are flown with pictures.
 */
#include "flight_app.h"

#include "read_back.h"

#include "math/frustum.h"
#include "platform/camera.h"
#include "program/scene.h"
#include "render/renderer.h"
#include "vegetation/model_instance.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>

bool flight_app::open_pictures() {
    const int width = m_screen_width, height = m_screen_height;
    const options& o = m_options;
    if (!o.frames_out.empty()) {
        // One frame is width × height × 3 bytes (1280 × 720 gives 2,764,800); the size_t cast
        // makes the product in size_t instead of int.
        m_recorder = std::make_unique<frame_recorder>(o.frames_out, size_t(width) * height * 3);
        if (!m_recorder->ok()) {
            std::fprintf(stderr, "forest-bench: cannot write the pictures to %s\n", o.frames_out.c_str());
            return false;
        }
    }
    if (!o.compare_with.empty()) {
        m_comparison = std::make_unique<flight_comparison>(o.compare_with, width, height, o.pictures);
        if (!m_comparison->ok()) {
            std::fprintf(stderr, "forest-bench: cannot read the pictures of %s\n", o.compare_with.c_str());
            return false;
        }
    }
    return true;
}

void flight_app::handle_input(camera* c) { m_flight.steer(m_frame, c, m_delta_time * c->m_speed); }

void flight_app::set_caption(const char* text) {
    // This is thread CPU time; only this frame's caption calls add up, since fly_frame sets the
    // sum back to zero.
    const double t0 = thread_cpu_seconds();
    sdl_app::set_caption(text);
    m_caption_seconds += thread_cpu_seconds() - t0;
}

// The frame's events are the last step before update_scene.
void flight_app::poll_events() {
    sdl_app::poll_events();
    // The update's CPU clock starts here and stops at the start of scene_updated.
    m_update_cpu0 = thread_cpu_seconds();
}

void flight_app::window_ready() { m_record.values["rss_window_mib"] = resident_mib(); }

// The culling of render_scene, once more alone, to time it: it meets the
// view as new as render_scene's pass does.
void flight_app::scene_updated() {
    // This reading both ends the update and starts the culling; the index buffer is sized to the
    // tree count, and the visible count feeds the visible and far series.
    m_update_cpu1 = thread_cpu_seconds();
    m_visible_indices.resize(static_cast<size_t>(scene_settings().tree_count));
    m_visible = find_visible_trees(m_visible_indices.data());
    m_cull_cpu1 = thread_cpu_seconds();
}

// The screenshot and the pictures compared are read back outside the timed
// part of the frame.
void flight_app::scene_drawn() {
    const bool shot = !m_options.screenshot.empty() && m_frame == m_options.screenshot_frame;
    if (!shot && !m_recorder && !m_comparison) return;
    // glFinish lets the frame time up to now include the GPU's drawing. That time is kept in
    // m_read_back_ms, and m_start is reset at the end, so fly_frame adds only what follows the
    // read-back.
    glFinish();
    m_read_back_ms = seconds_since(m_start) * 1000;
    const double cpu0 = process_cpu_seconds();
    if (shot && !write_frame_png(m_options.screenshot, m_screen_width, m_screen_height,
                                 read_back_pixels(0, 0, m_screen_width, m_screen_height, 3)))
        std::fprintf(stderr, "forest-bench: could not write %s\n", m_options.screenshot.c_str());
    // A failure is kept in a flag because the frame cannot be stopped from here; fly_frame returns
    // false once forest_frame is done.
    if ((m_recorder || m_comparison) && !read_back()) m_read_back_failed = true;
    // This is process CPU, so the read-back's cost on all threads is taken off the frame's CPU
    // figure in fly_frame.
    m_read_back_cpu = process_cpu_seconds() - cpu0;
    m_start = clock_type::now();
}

bool flight_app::read_back() {
    // The picture is read once for both uses: the recorder takes it by reference, and only after
    // that is it moved into the comparison.
    std::vector<uint8_t> picture = read_back_pixels(0, 0, m_screen_width, m_screen_height, 3);
    if (m_recorder && !m_recorder->add(picture)) {
        std::fprintf(stderr, "forest-bench: cannot write the pictures to %s\n", m_options.frames_out.c_str());
        return false;
    }
    if (m_comparison && !m_comparison->add(std::move(picture))) {
        std::fprintf(stderr, "forest-bench: %s holds no picture of frame %d\n", m_options.compare_with.c_str(),
                     m_frame);
        return false;
    }
    return true;
}

bool flight_app::fly_frame(int n) {
    m_frame = n;
    // Frame n sees the clock at (n+1) × 0.1 s: frame 0 at 0.1 s, frame 9 at 1.0 s, whatever the
    // real time.
    m_clock = (n + 1) * flight::k_time_step;
    m_caption_seconds = 0;
    m_read_back_ms = m_read_back_cpu = 0;
    m_start = clock_type::now();
    const double frame_cpu0 = process_cpu_seconds();
    forest_frame(this);
    glFinish();
    // For example, 5 ms up to the read-back plus 3 ms after it gives a frame of 8 ms.
    const double ms = m_read_back_ms + seconds_since(m_start) * 1000;
    const double cpu_ms = (process_cpu_seconds() - frame_cpu0 - m_read_back_cpu) * 1000;
    // A frame whose picture failed adds no figures.
    if (m_read_back_failed) return false;
    if (n == 0) m_record.values["first_frame_ms"] = seconds_since_process_start() * 1000;
    add_frame_figures(ms, cpu_ms);
    // The last frame of the turn, or the last frame of a shorter flight: 50 frames take the
    // readings at n = 49.
    if (n == std::min(m_options.frames, flight::k_turn_frames) - 1) {
        m_record.values["peak_rss_turn_mib"] = peak_resident_mib();
        m_record.values["rss_turn_mib"] = resident_mib();
        m_record.values["heap_turn_mib"] = heap_in_use_mib();
        m_record.values["placed_vertex_mib"] = placed_vertex_mib();
        m_record.values["texture_main_mib"] = texture_main_mib();
        m_record.values["texture_gl_mib"] = texture_gl_mib();
    }
    // Progress goes to stderr every 60 frames unless quiet.
    if (!m_options.quiet && (n + 1) % 60 == 0)
        std::fprintf(stderr, "  %s: frame %d of %d\n", m_options.one_run.c_str(), n + 1, m_options.frames);
    return true;
}

int flight_app::count_near_trees() const {
    int near_count = 0;
    for (int i = 0; i < scene_settings().tree_count; ++i) {
        const vec3& p = g_trees[i]->m_position;
        // A tree counts when the frustum test does not return 0 for its bounding sphere and it is
        // near the camera.
        if (g_frustum->sphere_visible(p.x, p.y, p.z, g_trees[i]->m_radius) != 0.0f && g_trees[i]->is_near(g_camera))
            ++near_count;
    }
    return near_count;
}

void flight_app::add_frame_figures(double frame_ms, double frame_cpu_ms) {
    const int near_count = count_near_trees();
    auto& s = m_record.series;
    s["frame_cpu_ms"].push_back(frame_cpu_ms);
    s["frame_ms"].push_back(frame_ms);
    s["update_us"].push_back((m_update_cpu1 - m_update_cpu0) * 1e6);
    s["caption_us"].push_back(m_caption_seconds * 1e6);
    s["cull_us"].push_back((m_cull_cpu1 - m_update_cpu1) * 1e6);
    s["triangles"].push_back(g_renderer->m_triangles);
    s["visible"].push_back(m_visible);
    s["near"].push_back(near_count);
    // Far is whatever is visible and not near, so the two series add up to visible each frame.
    s["far"].push_back(m_visible - near_count);
}

bool flight_app::finish_record(double flight_seconds) {
    m_record.values["flight_s"] = flight_seconds;
    m_record.values["peak_rss_mib"] = peak_resident_mib();
    // Only a flight that reached the approach has come near a tree.
    if (m_options.frames > flight::k_turn_frames + flight::k_walk_frames)
        m_record.values["closest_approach"] = m_flight.m_closest_approach;
    // Without a comparison there are no picture series and nothing to save.
    if (!m_comparison) return true;
    m_record.series["diff_mean"] = m_comparison->m_mean_abs;
    m_record.series["psnr_db"] = m_comparison->m_psnr_db;
    m_record.series["share_over"] = m_comparison->m_share_over;
    m_record.series["extra_change"] = m_comparison->m_extra_change;
    m_record.values["worst_diff_frame"] = m_comparison->m_worst_frame;
    m_record.values["popping_frame"] = m_comparison->m_popping_frame;
    return m_comparison->save_pictures();
}
