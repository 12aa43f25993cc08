#pragma once
// The window while the data folder loads and the first view is prepared:
// the program's loading observer, installed for as long as one lives.
//
// Escape and the window's close are answered: the question whether to stop
// (asked by the loaders, the upload's scaling, the impostor pictures and the
// first view's drawing) reads the window's events (at most every 20 ms,
// however often it is asked) and answers whether a quit was asked for. A
// quit stops the start; the program then ends as after a quit in a frame,
// without drawing one.
//
// The title tells what is loaded: the file and its number, with the number
// of files in all once that is known ("forest: loading textures/grass.jpg
// (file 1)", ..., "forest: loading models/mapobjects/oak/bark.tga (file 3
// of 4)": the model names its skins once read), then "forest: preparing the
// first view" while the pictures are uploaded and the first frame made
// ready. The first frame's status line replaces it. The names come from the
// folder and are shown as the log shows them, escaped.
#include "base/loading_observer.h"

#include <chrono>

class app;

class loading_window : public loading_observer {
public:
    // Without an application (a is null) nothing is shown, nothing is asked
    // and nothing stops.
    explicit loading_window(app* a);

    // The loading is over: the first view is being prepared.
    void preparing();
    // Whether a quit stopped the loading. The first time it says so it logs
    // the one information line "loading stopped: quit requested".
    bool stopped();

    bool stop_wanted() override;
    void file_starts(const char* file, int number, int total) override;

private:
    app* m_app;
    std::chrono::steady_clock::time_point m_last_look;
    bool m_looked = false;
    bool m_reported = false;
    loading_observer_scope m_scope;
};
