/*
 * One listener at a time is kept in g_progress, set and cleared by the scope; loading_expects adds
 * to the known count, and loading_starts numbers each file and calls the listener.
 */
#include "base/loading_progress.h"

namespace {

struct installed_listener {
    loading_listener listener = nullptr;
    void* context = nullptr;
    int started = 0;
    int count = 0;
};

installed_listener g_progress;

}  // namespace

loading_progress_scope::loading_progress_scope(loading_listener listener, void* context) {
    g_progress = installed_listener{listener, context, 0, 0};
}

loading_progress_scope::~loading_progress_scope() { g_progress = installed_listener{}; }

// Without a listener nothing is counted either: loaders run for ever in
// tools and fuzzers.
void loading_expects(int count) {
    if (g_progress.listener && count > 0) g_progress.count += count;
}

void loading_starts(const char* file) {
    if (!g_progress.listener) return;
    ++g_progress.started;
    // A file that was never expected raises the count, so the listener sees 3 of 3, never 3 of 2.
    if (g_progress.count < g_progress.started) g_progress.count = g_progress.started;
    g_progress.listener(g_progress.context, file, g_progress.started, g_progress.count);
}
