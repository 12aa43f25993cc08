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

void loading_expects(int count) {
    if (count > 0) g_progress.count += count;
}

void loading_starts(const char* file) {
    ++g_progress.started;
    if (g_progress.count < g_progress.started) g_progress.count = g_progress.started;
    if (g_progress.listener) g_progress.listener(g_progress.context, file, g_progress.started, g_progress.count);
}
