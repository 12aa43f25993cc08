#include "base/loading_observer.h"

namespace {

// The installed observer and what the loading has told it so far.
struct watched_loading {
    loading_observer* observer = nullptr;
    bool stopped = false;
    int started = 0;  // files started
    int known = 0;    // files known to be loaded
    int naming = 0;   // files still to name the files of their own
    int total = 0;    // the total once given; 0 before
};

watched_loading g_loading;

}  // namespace

loading_observer_scope::loading_observer_scope(loading_observer* observer) {
    g_loading = watched_loading{};
    g_loading.observer = observer;
}

loading_observer_scope::~loading_observer_scope() { g_loading = watched_loading{}; }

bool stop_requested() {
    if (!g_loading.stopped && g_loading.observer) g_loading.stopped = g_loading.observer->stop_wanted();
    return g_loading.stopped;
}

// Without an observer nothing is counted either: loaders run for ever in
// tools and fuzzers.
void loading_expects(int count, int naming) {
    if (!g_loading.observer || count <= 0) return;
    g_loading.known += count;
    if (naming > 0) g_loading.naming += naming < count ? naming : count;
}

void loading_names(int count) {
    if (!g_loading.observer) return;
    if (count > 0) g_loading.known += count;
    if (g_loading.naming > 0) --g_loading.naming;
}

// The total is given once nothing can add to it. A file past it (a plan
// that left files out) is told without one, as are all after it: the
// number of a file never goes down, and a total is never raised.
void loading_starts(const char* file) {
    if (!g_loading.observer) return;
    const int number = ++g_loading.started;
    if (g_loading.total == 0 && g_loading.naming == 0 && g_loading.known >= number) g_loading.total = g_loading.known;
    if (g_loading.total > 0 && number > g_loading.total) g_loading.total = -1;
    g_loading.observer->file_starts(file, number, g_loading.total > 0 ? g_loading.total : 0);
}
