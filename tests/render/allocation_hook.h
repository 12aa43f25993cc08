#pragma once
// Replacements of the global array and nothrow allocation functions for this
// test program, so that tests can make nothrow allocations fail and can see
// which buffers were released with delete[]. Outside a failure scope every
// allocation behaves as usual.

namespace allocation_hook {

// While an object of this type lives, every nothrow allocation (scalar and
// array) returns null.
class nothrow_failure {
public:
    nothrow_failure();
    ~nothrow_failure();
    nothrow_failure(const nothrow_failure&) = delete;
    nothrow_failure& operator=(const nothrow_failure&) = delete;
};

// Forgets the buffers released so far.
void forget_releases();
// True when p was released with delete[] since the last forget_releases
// (among the last few hundred releases).
bool was_released(const void* p);

}  // namespace allocation_hook
