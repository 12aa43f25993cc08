#pragma once
#include "base/printf_format.h"

#include <cstdio>
#include <string>

// The program's diagnostic log, "log.txt" in the working directory.
// Every message opens the file, appends one line and closes it again, so each
// line is on disk as soon as the call returns. Errors are also echoed to
// standard output. Text that a message's arguments bring in (names read from
// files, paths) is written as unambiguous plain text (see log_text.h), so a
// line is always one line and reads as what it is.
//
// The log is only ever a regular file of its own: a symbolic link, a FIFO, a
// device, a directory or a file with other names (hard links) in its place is
// left alone, looked at but never opened. When the log cannot be written for
// any reason, the program says so once on standard error and runs on without
// it (errors still reach standard output).
class logger {
public:
    // Empties the initial log path ("log.txt", see set_initial_path) and
    // writes "NEW SESSION" there; does nothing when that path is null.
    logger();
    ~logger();

    void info(const char* format, ...) FOREST_PRINTF_FORMAT(2, 3);
    void error(const char* format, ...) FOREST_PRINTF_FORMAT(2, 3);
    void newline();
    // Closes a stream still held (every message closes its own).
    void close();

    // Moves the log to path: empties it (unless empty_it is false, when the
    // session is added to what is there) and writes "NEW SESSION" there.
    // Returns false (after saying so) when it cannot be written.
    //
    // Emptying takes the log's lock first (base/file_lock.h), which the
    // process then holds until it ends: a log that another process holds
    // (a second copy of the program in the same folder) is neither emptied
    // nor written, and this logger says so on standard error and runs
    // without a log. Adding a session takes no lock: it is for a process
    // that writes the log in turns with its holder (a tool's flights, each a
    // child process of the tool).
    bool start(const char* path, bool empty_it = true);

    // Where a logger constructed from now on starts: "log.txt" unless changed.
    // g_log is constructed before main; a program that must not touch the
    // working directory's log.txt sets null from a constructor function that
    // runs earlier (__attribute__((constructor(101))), see forest-bench) and
    // calls g_log.start itself.
    static void set_initial_path(const char* path);

private:
    bool open_for_append();
    void finish_write();
    void give_up(const char* reason);

    std::FILE* m_file;
    std::string m_path;  // empty: no log
    bool m_failed;
};

// The single logger, constructed before main runs and closed at process exit.
extern logger g_log;
