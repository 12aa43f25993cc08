/*
 * Starts the program on a newly made sdl_app and returns run_forest's exit status.
 */
#include "core/run_forest.h"
#include "platform/sdl_app.h"

int main(int argc, char** argv) { return run_forest(new sdl_app(), argc, argv); }
