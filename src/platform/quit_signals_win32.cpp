#include "platform/quit_signals.h"

#include <atomic>

#include <windows.h>

namespace {

std::atomic<bool> g_caught{false};

// How long the handler of the console's close, a logoff or a shutdown holds
// on: Windows ends the process as soon as the handler returns (and after 5 s
// in any case), while the program, asked to quit, ends itself within a frame
// (its exit ends this thread too).
const DWORD k_hold_ms = 4500;

// Runs on a thread of its own that Windows starts for the event.
BOOL WINAPI on_console_event(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
            g_caught = true;
            return TRUE;
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            g_caught = true;
            Sleep(k_hold_ms);
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace

void catch_quit_signals() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    SetConsoleCtrlHandler(on_console_event, TRUE);
}

bool quit_signal_caught() { return g_caught; }
