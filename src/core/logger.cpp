/*
 * Appends each message to the log file by opening it, writing one prefixed line and closing it
 * again, so m_file is open only inside a call. The constructor empties the file, and error echoes
 * the same text to standard output.
 */
#include "core/logger.h"

#include <cstdarg>

static const char* const k_log_name = "log.txt";

logger g_log;

logger::logger() : m_file(nullptr) {
    if (std::FILE* f = std::fopen(k_log_name, "wb")) std::fclose(f);
    info("NEW SESSION");
}

logger::~logger() { close(); }

void logger::info(const char* format, ...) {
    m_file = std::fopen(k_log_name, "a+");
    if (!m_file) return;
    std::fputs("<-> ", m_file);
    va_list args;
    va_start(args, format);
    std::vfprintf(m_file, format, args);
    va_end(args);
    std::fputs("\n", m_file);
    close();
}

void logger::error(const char* format, ...) {
    m_file = std::fopen(k_log_name, "a+");
    if (!m_file) return;
    std::fputs("<!> ", m_file);
    va_list args;
    va_start(args, format);
    va_list echo;
    // vfprintf consumes a va_list, so a copy is kept for the echo to standard output.
    va_copy(echo, args);
    std::vfprintf(m_file, format, args);
    va_end(args);
    std::fputs("\n", m_file);
    close();

    std::fputs("<!> ", stdout);
    std::vfprintf(stdout, format, echo);
    va_end(echo);
    std::fputs("\n", stdout);
    std::fflush(stdout);
}

void logger::newline() {
    m_file = std::fopen(k_log_name, "a+");
    if (!m_file) return;
    std::fputs("\n", m_file);
    close();
}

bool logger::close() {
    if (m_file) std::fclose(m_file);
    m_file = nullptr;
    return true;
}
