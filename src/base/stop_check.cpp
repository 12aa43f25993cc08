/*
 * Keeps one global question, set by a stop_question_scope's constructor and cleared by its
 * destructor; stop_requested() calls it until it first answers yes, then returns the stored yes
 * without asking.
 */
#include "base/stop_check.h"

namespace {

// The one question of the program, installed by a stop_question_scope.
struct installed_question {
    stop_question question = nullptr;
    void* context = nullptr;
    bool stopped = false;
};

installed_question g_question;

}  // namespace

stop_question_scope::stop_question_scope(stop_question question, void* context) {
    g_question = installed_question{question, context, false};
}

stop_question_scope::~stop_question_scope() { g_question = installed_question{}; }

bool stop_requested() {
    if (!g_question.stopped && g_question.question) g_question.stopped = g_question.question(g_question.context);
    return g_question.stopped;
}
