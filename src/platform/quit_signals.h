#pragma once
// The requests to end the program that come from outside its window: on
// POSIX systems the signals SIGTERM (a shutdown, kill), SIGINT (Ctrl+C in
// the terminal) and SIGHUP (the terminal closed). The program then ends as
// when its window is closed: the frame loop stops, the world is torn down and
// the log keeps its last lines.

// Installs the handlers, once however often it is called. A handler only
// notes the request (nothing else is safe inside one); the event step asks.
void catch_quit_signals();

// Whether such a request has come. The first time it says so it logs the
// information line naming it ("quit requested by SIGTERM"); from then on it
// keeps saying so.
bool quit_signal_caught();
