#include "platform/quit_signals.h"

#include "base/logger.h"

#include <csignal>

namespace {

// The signal that asked the program to end; 0 until one did. A handler may
// only write a variable of this type.
volatile std::sig_atomic_t s_caught = 0;
bool s_installed = false;
bool s_reported = false;

const int k_quit_signals[] = {SIGTERM, SIGINT, SIGHUP};

extern "C" void note_quit_signal(int number) {
    if (s_caught == 0) s_caught = number;
}

const char* signal_name(int number) {
    switch (number) {
        case SIGTERM: return "SIGTERM";
        case SIGINT: return "SIGINT";
        case SIGHUP: return "SIGHUP";
        default: return "a signal";
    }
}

}  // namespace

void catch_quit_signals() {
    if (s_installed) return;
    s_installed = true;
    struct sigaction action = {};
    action.sa_handler = note_quit_signal;
    sigemptyset(&action.sa_mask);
    // Reads and writes in progress (the loaders' files, the log) go on; a
    // wait for the window's events (poll) ends early all the same.
    action.sa_flags = SA_RESTART;
    for (int number : k_quit_signals) sigaction(number, &action, nullptr);
}

bool quit_signal_caught() {
    const int number = s_caught;
    if (number == 0) return false;
    if (!s_reported) g_log.info("quit requested by %s", signal_name(number));
    s_reported = true;
    return true;
}
