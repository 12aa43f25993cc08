#include "core/run_forest.h"
#include "platform/sdl_app.h"

int main(int, char**) { return run_forest(new sdl_app()); }
