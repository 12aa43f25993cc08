#pragma once
// The system's part of the log (log_file_posix.cpp, log_file_win32.cpp). The
// log is only ever a regular file of its own: a link, a FIFO, a device, a
// directory or a file with other names (hard links) in its place is left
// alone, looked at but never opened.
#include <cstdio>
#include <string>

// Opens for appending the regular file at path, which has no other name, or
// creates it: a descriptor, or -1 with the reason.
int open_log_descriptor(const std::string& path, std::string* reason);

// The stream for appending to the log open as fd (on Windows in text mode,
// so that each line ends in CR LF), emptied first when asked; null with the
// reason (fd closed) when it cannot be written.
std::FILE* log_stream(int fd, bool empty_it, std::string* reason);

// Whether this process may write the log open as fd: it holds the log's
// lock already, takes it now (base/file_lock.h), or the file system keeps no
// locks (and so cannot tell). False when another process holds it.
bool hold_log_lock(int fd);

// Closes a descriptor of open_log_descriptor.
void close_log_descriptor(int fd);

// The program's name as its messages begin ("forest").
const char* program_name();
