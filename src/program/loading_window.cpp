#include "program/loading_window.h"

#include "base/log_text.h"
#include "base/logger.h"
#include "platform/app.h"

#include <string>

namespace {

// How often the window's events are read while loading: often enough for a
// key to be answered at once, seldom enough to cost nothing.
const std::chrono::milliseconds k_between_looks(20);

}  // namespace

loading_window::loading_window(app* a) : m_app(a), m_scope(this) {}

void loading_window::preparing() {
    if (m_app) m_app->set_caption("forest: preparing the first view");
}

bool loading_window::stopped() {
    if (!m_app || !m_app->get_quit()) return false;
    if (!m_reported) g_log.info("loading stopped: quit requested");
    m_reported = true;
    return true;
}

bool loading_window::stop_wanted() {
    if (!m_app) return false;
    const auto now = std::chrono::steady_clock::now();
    if (m_looked && now - m_last_look < k_between_looks) return false;
    m_looked = true;
    m_last_look = now;
    m_app->poll_events();
    return m_app->get_quit();
}

void loading_window::file_starts(const char* file, int number, int total) {
    if (!m_app) return;
    std::string title = "forest: loading " + escape_text(file) + " (file " + std::to_string(number);
    if (total > 0) title += " of " + std::to_string(total);
    m_app->set_caption((title + ")").c_str());
}
