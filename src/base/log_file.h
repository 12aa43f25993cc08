#pragma once
// The system's part of the log (log_file_posix.cpp, log_file_win32.cpp).
#include <cstdio>
#include <string>

// The log at path, opened for appending (on Windows in text mode, so that
// each line ends in CR LF) and emptied first when asked; null with the reason
// when it cannot be the log. The log is only ever a regular file of its own:
// a link, a FIFO, a device, a directory or a file with other names (hard
// links) in its place is left alone, looked at but never opened.
std::FILE* open_log_file(const std::string& path, bool empty_it, std::string* reason);

// The program's name as its messages begin ("forest").
const char* program_name();
