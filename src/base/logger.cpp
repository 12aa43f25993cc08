/*
 * Writes the program's log, one line per message. Each message is formatted and escaped first;
 * then the file is opened for appending, one line is written, and finish_write closes the stream
 * again. start points the logger at a path and writes the session marker, and the constructor does
 * this for s_initial_path. m_failed is shared state: once a lock is held elsewhere or give_up
 * runs, info, newline and open_for_append write nothing until start is called again, while error
 * still echoes to standard output.
 */
#include "base/logger.h"

#include "base/log_file.h"
#include "base/log_text.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <filesystem>

namespace {

// Set at run time (set_initial_path), so it is read when g_log is
// constructed, never folded into the constructor as a constant.
const char* s_initial_path = "log.txt";

// The log's stream for appending; null with the reason when the log cannot
// be written.
std::FILE* open_log_file(const std::string& path, std::string* reason) {
    const int fd = open_log_descriptor(path, reason);
    return fd < 0 ? nullptr : log_stream(fd, false, reason);
}

// The folder that holds the file at path, absolute and escaped, to name it
// to the user.
std::string folder_of(const std::string& path) {
    std::error_code error;
    // This overload reports failure through error instead of throwing, so naming the folder in a
    // message can never stop the program.
    const std::filesystem::path whole = std::filesystem::absolute(path, error);
    if (error) return "the working folder";
    return escape_text(whole.parent_path().string());
}

}  // namespace

logger g_log;

void logger::set_initial_path(const char* path) { s_initial_path = path; }

logger::logger() : m_file(nullptr), m_failed(false) {
    // A null initial path skips start and leaves m_path empty, so every message is dropped until
    // start is called.
    if (s_initial_path) start(s_initial_path);
}

logger::~logger() { close(); }

bool logger::start(const char* path, bool empty_it) {
    close();
    m_path = path ? path : "";
    // Clearing m_failed lets a new path be tried after an earlier give_up, so the standard error
    // notice can appear again for it.
    m_failed = false;
    if (m_path.empty()) return false;
    std::string reason;
    const int fd = open_log_descriptor(m_path, &reason);
    // The lock is taken only when emptying; adding a session opens without it.
    if (fd >= 0 && empty_it && !hold_log_lock(fd)) {
        // Another copy of the program writes this log: it is left as it is.
        close_log_descriptor(fd);
        std::fprintf(stderr, "%s: the log %s is in use by another forest in this folder (%s); running without a log\n",
                     escape_text(program_name()).c_str(),
                     escape_text(std::filesystem::path(m_path).filename().string()).c_str(), folder_of(m_path).c_str());
        m_failed = true;
        return false;
    }
    // When fd is negative, m_file stays null because close ran above, so give_up reports the
    // reason open_log_descriptor left.
    if (fd >= 0) m_file = log_stream(fd, empty_it, &reason);
    if (!m_file) {
        give_up(reason.c_str());
        return false;
    }
    std::fputs("<-> NEW SESSION\n", m_file);
    finish_write();
    // finish_write may call give_up, so a failed first write also makes start return false.
    return !m_failed;
}

void logger::give_up(const char* reason) {
    // The notice is printed once per start; later failures only keep m_failed set.
    if (!m_failed)
        std::fprintf(stderr, "%s: cannot write the log %s in %s (%s); running without a log\n",
                     escape_text(program_name()).c_str(),
                     escape_text(std::filesystem::path(m_path).filename().string()).c_str(), folder_of(m_path).c_str(),
                     reason);
    m_failed = true;
}

bool logger::open_for_append() {
    if (m_failed || m_path.empty()) return false;
    std::string reason;
    m_file = open_log_file(m_path, &reason);
    if (!m_file) give_up(reason.c_str());
    return m_file != nullptr;
}

void logger::finish_write() {
    // ferror must be read before fclose, because the stream is gone afterwards. A write error or a
    // failed final flush in fclose both give up the log.
    const bool failed = std::ferror(m_file) != 0;
    const bool closed = std::fclose(m_file) == 0;
    m_file = nullptr;
    if (failed || !closed) give_up(std::strerror(errno));
}

void logger::info(const char* format, ...) {
    // Returns before formatting, so a logger without a log spends nothing on info.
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
    // Echoed whether or not the log was written, and flushed so the line shows at once.
    std::fprintf(stdout, "<!> %s\n", text.c_str());
    std::fflush(stdout);
}

void logger::newline() {
    if (!open_for_append()) return;
    std::fputs("\n", m_file);
    finish_write();
}

void logger::close() {
    // This is normally null, because every write closes its own stream.
    if (m_file) std::fclose(m_file);
    m_file = nullptr;
}
