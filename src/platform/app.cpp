/*
 * Holds the application and renderer globals and the platform-independent frame clock:
 * update_timer runs once per frame, and skip_time_waited restarts the clock after a wait.
 */
#include "platform/app.h"

app* g_app = nullptr;
renderer* g_renderer = nullptr;

app::app()
    : m_screen_width(800),
      m_screen_height(450),
      m_fullscreen(false),
      m_widescreen(false),
      m_screen_bpp(32),
      m_color_bits(8),
      m_stencil_bits(0),
      m_quit(false),
      m_fps(1.0f),
      m_frame_count(0.0f),
      m_delta_time(0.0f),
      m_last_time(0.0f),
      m_last_fps_time(0.0f),
      m_renderer(nullptr) {}

app::~app() {}

void app::set_caption(const char*) {}

void app::update_timer() {
    const float t = get_time();
    m_delta_time = t - m_last_time;
    m_last_time = t;
    m_frame_count += 1.0f;
    // m_fps becomes the number of frames counted since the last such reset, for example 61 frames
    // over 1.01 seconds gives 61.
    if (t - m_last_fps_time > 1.0f) {
        m_last_fps_time = t;
        m_fps = m_frame_count;
        m_frame_count = 0.0f;
    }
}

void app::skip_time_waited() {
    const float t = get_time();
    m_last_time = t;
    m_last_fps_time = t;
    m_frame_count = 0.0f;
}
