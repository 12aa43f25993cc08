/*
 * Passes straight through to the C library's rand and srand.
 */
#include "base/c_random.h"

#include <cstdlib>

int forest_rand() { return std::rand(); }

void forest_srand(unsigned seed) { std::srand(seed); }
