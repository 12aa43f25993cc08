#pragma once
// The window's title while the data folder loads, so that a long load shows
// what it is doing: the file being loaded and how many of how many are
// known so far ("forest: loading textures/grass.jpg (1 of 2)"; the model
// adds its skins to the count once it is read), then "forest: preparing the
// first view" while the pictures are uploaded and the first frame made
// ready. The first frame's status line replaces it. The names come from the
// folder and are shown as the log shows them, escaped.
#include "base/loading_progress.h"

class app;

class loading_title {
public:
    // Without an application (a is null) nothing is shown.
    explicit loading_title(app* a);

    // The loading is over: the first view is being prepared.
    void preparing();

private:
    static void show(void* self, const char* file, int number, int count);

    app* m_app;
    loading_progress_scope m_scope;
};
