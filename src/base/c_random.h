#pragma once
// The program's random numbers: the C library's rand() sequence, never
// seeded, so the world is the same on every run. On Windows, whose C library
// (msvcrt) has another rand() with another range (RAND_MAX 32767), the
// sequence of glibc's rand() is computed here (c_random_win32.cpp), so that
// the Windows build flies through the forest the Linux build does.

// The next number of the sequence, 0 to 2^31 - 1 (RAND_MAX of glibc).
int forest_rand();

// Starts the sequence again from seed, as srand does (seed 1 is the
// sequence of a program that never seeds).
void forest_srand(unsigned seed);
