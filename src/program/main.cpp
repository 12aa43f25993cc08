/*
 * Runs the whole program on a new SDL application, which run_forest takes over.
 */
#include "platform/sdl_app.h"
#include "program/run_forest.h"

int main(int argc, char** argv) { return run_forest(new sdl_app(), argc, argv); }
