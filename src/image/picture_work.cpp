#include "image/picture_work.h"

#include "base/logger.h"
#include "base/stop_check.h"
#include "image/picture_budget.h"

namespace {

// Steps between two questions whether to stop: at most about a millisecond
// of decoding.
const unsigned long long k_steps_between_questions = 1 << 20;

}  // namespace

unsigned long long most_work(int width, int height) {
    if (width <= 0 || height <= 0) return 0;
    return k_most_steps_per_pixel * (static_cast<unsigned long long>(width) + 31) *
           (static_cast<unsigned long long>(height) + 31);
}

void picture_work::start(const char* name) {
    *this = picture_work();
    m_name = name;
    m_folder_left = decoding_steps_left(&m_folder_steps);
}

void picture_work::limit(int width, int height, unsigned long long bound) {
    m_width = width;
    m_height = height;
    m_bound = bound;
}

bool picture_work::allows(unsigned long long units) {
    if (units > m_bound || m_done > m_bound - units) {
        g_log.error("%s takes more work to decode than a %d x %d picture needs (over %llu steps, at most %llu)",
                    m_name, m_width, m_height, m_done + units, m_bound);
        return false;
    }
    if (units > m_folder_left || m_done > m_folder_left - units) {
        g_log.error("%s takes more work to decode than the folder's pictures have left (over %llu steps, %llu left "
                    "of %llu)",
                    m_name, m_done + units, m_folder_left, m_folder_steps);
        return false;
    }
    return true;
}

bool picture_work::add(unsigned long long units) {
    if (!allows(units)) return false;
    m_done += units;
    take_decoding_steps(units);
    if (m_done >= m_next_question) {
        m_next_question = m_done + k_steps_between_questions;
        m_stopped = stop_requested();
    }
    return !m_stopped;
}
