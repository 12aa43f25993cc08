#pragma once
#include <cstdio>

// The program's diagnostic log, "log.txt" in the working directory.
// Every message opens the file, appends one line and closes it again, so each
// line is on disk as soon as the call returns. Errors are also echoed to
// standard output. When the file cannot be opened, messages are dropped
// silently (the echo too).
class logger {
public:
    // Empties "log.txt" and writes "NEW SESSION".
    logger();
    ~logger();

    void info(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void error(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void newline();
    bool close();

private:
    std::FILE* m_file;
};

// The single logger, constructed before main runs and closed at process exit.
extern logger g_log;
