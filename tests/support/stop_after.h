#pragma once
// A stop question for the loaders' stop_question_scope that answers yes from
// the given asking on, and counts the askings.
struct stop_after {
    int yes_from;
    int asked = 0;
    static bool ask(void* self) {
        stop_after& s = *static_cast<stop_after*>(self);
        return ++s.asked >= s.yes_from;
    }
};
