#include "base/logger.h"

#include "base/log_file.h"
#include "base/log_text.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>

namespace {

// Set at run time (set_initial_path), so it is read when g_log is
// constructed, never folded into the constructor as a constant.
const char* s_initial_path = "log.txt";

}  // namespace

logger g_log;

void logger::set_initial_path(const char* path) { s_initial_path = path; }

logger::logger() : m_file(nullptr), m_failed(false) {
    if (s_initial_path) start(s_initial_path);
}

logger::~logger() { close(); }

bool logger::start(const char* path, bool empty_it) {
    close();
    m_path = path ? path : "";
    m_failed = false;
    if (m_path.empty()) return false;
    std::string reason;
    m_file = open_log_file(m_path, empty_it, &reason);
    if (!m_file) {
        give_up(reason.c_str());
        return false;
    }
    std::fputs("<-> NEW SESSION\n", m_file);
    finish_write();
    return !m_failed;
}

void logger::give_up(const char* reason) {
    if (!m_failed)
        std::fprintf(stderr, "%s: cannot write the log %s (%s); running without a log\n",
                     escape_text(program_name()).c_str(), escape_text(m_path).c_str(), reason);
    m_failed = true;
}

bool logger::open_for_append() {
    if (m_failed || m_path.empty()) return false;
    std::string reason;
    m_file = open_log_file(m_path, false, &reason);
    if (!m_file) give_up(reason.c_str());
    return m_file != nullptr;
}

void logger::finish_write() {
    const bool failed = std::ferror(m_file) != 0;
    const bool closed = std::fclose(m_file) == 0;
    m_file = nullptr;
    if (failed || !closed) give_up(std::strerror(errno));
}

void logger::info(const char* format, ...) {
    if (m_failed || m_path.empty()) return;
    va_list args;
    va_start(args, format);
    const std::string text = format_log_text(format, args);
    va_end(args);
    if (!open_for_append()) return;
    std::fprintf(m_file, "<-> %s\n", text.c_str());
    finish_write();
}

void logger::error(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string text = format_log_text(format, args);
    va_end(args);
    if (open_for_append()) {
        std::fprintf(m_file, "<!> %s\n", text.c_str());
        finish_write();
    }
    std::fprintf(stdout, "<!> %s\n", text.c_str());
    std::fflush(stdout);
}

void logger::newline() {
    if (!open_for_append()) return;
    std::fputs("\n", m_file);
    finish_write();
}

void logger::close() {
    if (m_file) std::fclose(m_file);
    m_file = nullptr;
}
