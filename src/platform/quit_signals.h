#pragma once
// The system's requests that the program end, answered as the window's
// close is: on POSIX systems SIGTERM, SIGINT and SIGHUP
// (quit_signals_posix.cpp); on Windows Ctrl+C, Ctrl+Break, the console's
// close, logoff and shutdown (quit_signals_win32.cpp).

// Installs the handlers (once, however often it is called).
void catch_quit_signals();

// Whether such a request has come since the handlers were installed.
bool quit_signal_caught();
