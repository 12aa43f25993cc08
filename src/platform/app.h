#pragma once

class camera;
class renderer;

// The application: window settings, frame timing and the operations a
// platform must supply (window, events, input, clock). main drives it.
class app {
public:
    app();
    virtual ~app();
    app(const app&) = delete;
    app& operator=(const app&) = delete;

    // Opens the window and sets up input; false when the program cannot run.
    virtual bool init() = 0;
    // Shows text as the window title.
    virtual void set_caption(const char* text);
    // Presents the frame just drawn.
    virtual void swap_buffers() = 0;
    // Reads mouse and keyboard and moves the camera.
    virtual void handle_input(camera* c) = 0;
    // Drains pending window events; may set m_quit.
    virtual void poll_events() = 0;
    // Seconds since the clock started.
    virtual float get_time() = 0;

    // The per-frame clock step: delta time and the frames-per-second count.
    void update_timer();
    // The time since the last clock step was spent waiting, not drawing (a
    // window put away): the next step's delta time and the count of frames
    // per second start from now, so that neither takes the wait for a frame.
    void skip_time_waited();
    // Hands the window settings to the renderer's init (defined with
    // app_renderer, where the program chooses its renderer).
    void init_renderer();

    void set_renderer(renderer* r) { m_renderer = r; }
    float get_fps() const { return m_fps; }
    void set_widescreen(bool widescreen) { m_widescreen = widescreen; }
    bool get_quit() const { return m_quit; }

    int m_screen_width;
    int m_screen_height;
    bool m_fullscreen;
    bool m_widescreen;
    int m_screen_bpp;
    int m_color_bits;
    int m_stencil_bits;
    bool m_quit;
    float m_fps;
    float m_frame_count;
    float m_delta_time;
    float m_last_time;
    float m_last_fps_time;
    renderer* m_renderer;  // not owned: the scene teardown destroys it
};

// The single application (set by main) and renderer (set by app_renderer).
extern app* g_app;
extern renderer* g_renderer;
