#pragma once
// The application of one flight: the program's own on SDL, with the flight's
// camera and clock, and the flight's measurements at the points where the
// program lets a measuring tool watch.
#include "bench_options.h"
#include "child_flight.h"
#include "flight.h"
#include "flight_comparison.h"
#include "process_figures.h"

#include "platform/sdl_app.h"
#include "program/run_forest.h"

#include <memory>
#include <vector>

class flight_app : public sdl_app, public forest_watch {
public:
    explicit flight_app(const options& o) : m_options(o) {}

    // Opens the files of the pictures that --frames-out and --compare-with
    // name; false, after saying why, when one cannot be opened.
    bool open_pictures();
    // Flies frame n: the program's frame, its clock stepped, its time and
    // figures added to m_record. False, after saying why, when its picture
    // could not be written or compared.
    bool fly_frame(int n);
    // The figures of the whole flight, once its frames are flown: into
    // m_record. False, after saying why, when the compared pictures could
    // not be saved.
    bool finish_record(double flight_seconds);

    // The flight's input and clock, and the window title's cost.
    float get_time() override { return m_clock; }
    void handle_input(camera* c) override;
    void set_caption(const char* text) override;
    void poll_events() override;

    void window_ready() override;
    void scene_updated() override;
    void scene_drawn() override;

    run_record m_record;

private:
    // Reads the frame back for the screenshot and the compared pictures;
    // false, after saying why, when a picture could not be written or compared.
    bool read_back();
    // The trees in view nearer than the switch distance, counted outside the
    // timed parts.
    int count_near_trees() const;
    void add_frame_figures(double frame_ms, double frame_cpu_ms);

    const options& m_options;
    flight m_flight;
    std::unique_ptr<frame_recorder> m_recorder;
    std::unique_ptr<flight_comparison> m_comparison;
    std::vector<int> m_visible_indices;

    // The frame being flown: its number and clock, and the clock readings
    // taken inside it.
    int m_frame = 0;
    float m_clock = 0;
    double m_caption_seconds = 0;
    clock_type::time_point m_start;
    double m_read_back_ms = 0, m_read_back_cpu = 0;
    double m_update_cpu0 = 0, m_update_cpu1 = 0, m_cull_cpu1 = 0;
    int m_visible = 0;
    bool m_read_back_failed = false;
};
