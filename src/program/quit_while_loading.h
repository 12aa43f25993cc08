#pragma once
// Escape and the window's close answered while the data folder loads and
// the first view is prepared: for as long as one lives, the question
// whether to stop (asked by the loaders, the upload's scaling, the impostor
// pictures and the first view's drawing) reads the window's events (at most
// every 20 ms, however often it is asked) and answers whether a quit was
// asked for. A quit stops the start; the program then ends as after a quit
// in a frame, without drawing one.
#include "base/stop_check.h"

#include <chrono>

class app;

class quit_while_loading {
public:
    // Without an application (a is null) nothing is asked and nothing stops.
    explicit quit_while_loading(app* a);

    // Whether a quit stopped the loading. The first time it says so it logs
    // the one information line "loading stopped: quit requested".
    bool stopped();

private:
    static bool ask(void* self);

    app* m_app;
    std::chrono::steady_clock::time_point m_last_look;
    bool m_looked = false;
    bool m_reported = false;
    stop_question_scope m_scope;
};
