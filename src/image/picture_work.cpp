/*
 * Counts one picture's decoding steps against a bound and its processor time against what the
 * folder's budget has left, and polls for a stop request. The expected order is start, then limit
 * from the header, then allows and add while decoding, then finish once.
 */
#include "image/picture_work.h"

#include "base/loading_observer.h"
#include "base/logger.h"
#include "base/thread_clock.h"
#include "image/picture_budget.h"

namespace {

// Steps between two questions whether to stop, and two readings of the
// clock: about a millisecond of decoding.
const unsigned long long k_steps_between_questions = 1 << 20;

const double k_ns_per_ms = 1e6;

}  // namespace

// A 1 x 1 picture gets 2112 × 32 × 32 = 2,162,688 steps.
unsigned long long most_work(int width, int height) {
    if (width <= 0 || height <= 0) return 0;
    return k_most_steps_per_pixel * (static_cast<unsigned long long>(width) + 31) *
           (static_cast<unsigned long long>(height) + 31);
}

void picture_work::start(const char* name) {
    *this = picture_work();
    m_name = name;
    m_timed = folder_decoding_time(&m_folder_taken, &m_folder_budget);
    m_started = thread_cpu_ns();
}

void picture_work::limit(int width, int height, unsigned long long bound) {
    m_width = width;
    m_height = height;
    m_bound = bound;
}

bool picture_work::within_bound(unsigned long long units) {
    // units is tested before the subtraction so that it cannot wrap. With a bound of 100, 90 done
    // and 20 more, this fails and logs 110.
    if (units <= m_bound && m_done <= m_bound - units) return true;
    g_log.error("%s takes more work to decode than a %d x %d picture needs (over %llu steps, at most %llu)", m_name,
                m_width, m_height, m_done + units, m_bound);
    return false;
}

bool picture_work::allows(unsigned long long units) { return within_bound(units) && in_time(); }

bool picture_work::in_time() {
    m_ns = thread_cpu_ns() - m_started;
    // Once out of time it stays failed without logging again, but the elapsed time keeps being
    // updated.
    if (m_out_of_time) return false;
    if (!m_timed || (m_folder_taken < m_folder_budget && m_ns < m_folder_budget - m_folder_taken)) return true;
    m_out_of_time = true;
    g_log.error("%s takes more time to decode than the folder's pictures have left (they have taken %.1f ms, at "
                "most %.0f ms)",
                m_name, (m_folder_taken + m_ns) / k_ns_per_ms, m_folder_budget / k_ns_per_ms);
    return false;
}

bool picture_work::add(unsigned long long units) {
    if (!within_bound(units)) return false;
    m_done += units;
    // m_next_question starts at 0, so the first add checks the clock and the stop request at once.
    // After that they are checked every 2^20 steps.
    if (m_done >= m_next_question) {
        m_next_question = m_done + k_steps_between_questions;
        if (!in_time()) return false;
        // The stop sticks: every later add returns false.
        m_stopped = stop_requested();
    }
    return !m_stopped;
}

bool picture_work::finish(bool decoded) {
    bool ok = decoded;
    if (ok)
        ok = in_time();
    else
        m_ns = thread_cpu_ns() - m_started;
    if (m_timed) charge_decoding_time(m_ns);
    return ok;
}
