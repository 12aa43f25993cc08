#pragma once
// Counts the bytes the process holds on the heap (malloc, new, and what
// libraries such as libjpeg allocate), with the peak since a given moment,
// so that tests can check what a load costs in memory rather than time.
// Linked only into the test programs that measure (see tests/CMakeLists.txt).
#include <cstddef>

namespace heap_meter {

// Bytes in use now.
long long in_use();
// Starts a measurement: the peak is set to what is in use now.
void start();
// The most bytes in use since start, minus what was in use at start.
long long peak_growth();

}  // namespace heap_meter
