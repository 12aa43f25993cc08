#pragma once
// A loading observer (install it with a loading_observer_scope) whose stop
// question answers yes from the given asking on, and counts the askings.
#include "base/loading_observer.h"

struct stop_after : loading_observer {
    explicit stop_after(int yes_from) : yes_from(yes_from) {}
    bool stop_wanted() override { return ++asked >= yes_from; }
    void file_starts(const char*, int, int) override {}

    int yes_from;
    int asked = 0;
};
