// The requests to end the program that Windows sends a console program:
// Ctrl+C, Ctrl+Break, the console's close, logoff and shutdown
// (SetConsoleCtrlHandler). forest.exe, a windowed program, has a console
// only when it was given one.
#include "platform/quit_signals.h"

#include "base/logger.h"

#include <atomic>

#include <windows.h>

namespace {

// The event that asked the program to end, plus one; 0 until one did.
std::atomic<unsigned long> s_caught{0};
bool s_installed = false;
bool s_reported = false;

// How long the handler of the console's close, a logoff or a shutdown holds
// on: Windows ends the process as soon as the handler returns (and after 5 s
// in any case), while the program, asked to quit, ends itself within a frame
// (its exit ends this thread too).
const DWORD k_hold_ms = 4500;

const char* event_name(unsigned long event) {
    switch (event) {
        case CTRL_C_EVENT: return "Ctrl+C";
        case CTRL_BREAK_EVENT: return "Ctrl+Break";
        case CTRL_CLOSE_EVENT: return "the console's close";
        case CTRL_LOGOFF_EVENT: return "the user's logoff";
        case CTRL_SHUTDOWN_EVENT: return "the system's shutdown";
        default: return "the console";
    }
}

// Runs on a thread of its own that Windows starts for the event.
BOOL WINAPI note_console_event(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT: {
            unsigned long none = 0;
            s_caught.compare_exchange_strong(none, event + 1);
            if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) Sleep(k_hold_ms);
            return TRUE;
        }
        default:
            return FALSE;
    }
}

}  // namespace

void catch_quit_signals() {
    if (s_installed) return;
    s_installed = true;
    SetConsoleCtrlHandler(note_console_event, TRUE);
}

bool quit_signal_caught() {
    const unsigned long caught = s_caught;
    if (caught == 0) return false;
    if (!s_reported) g_log.info("quit requested by %s", event_name(caught - 1));
    s_reported = true;
    return true;
}
