#include "program/quit_while_loading.h"

#include "base/logger.h"
#include "platform/app.h"

namespace {

// How often the window's events are read while loading: often enough for a
// key to be answered at once, seldom enough to cost nothing.
const std::chrono::milliseconds k_between_looks(20);

}  // namespace

quit_while_loading::quit_while_loading(app* a)
    : m_app(a), m_scope(a ? quit_while_loading::ask : nullptr, this) {}

bool quit_while_loading::ask(void* self) {
    quit_while_loading& q = *static_cast<quit_while_loading*>(self);
    const auto now = std::chrono::steady_clock::now();
    if (q.m_looked && now - q.m_last_look < k_between_looks) return false;
    q.m_looked = true;
    q.m_last_look = now;
    q.m_app->poll_events();
    return q.m_app->get_quit();
}

bool quit_while_loading::stopped() {
    if (!m_app || !m_app->get_quit()) return false;
    if (!m_reported) g_log.info("loading stopped: quit requested");
    m_reported = true;
    return true;
}
