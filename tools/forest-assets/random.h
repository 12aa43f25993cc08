#pragma once
#include <cstdint>

// A small deterministic generator (splitmix64), so that the assets come out
// byte for byte the same on every machine and run.
class random_stream {
public:
    explicit random_stream(uint64_t seed) : m_state(seed) {}

    uint64_t next() {
        uint64_t z = (m_state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    // Uniform in [0, 1).
    double uniform() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }
    // Uniform in [lo, hi).
    double range(double lo, double hi) { return lo + (hi - lo) * uniform(); }
    // Whole number in [0, n).
    int below(int n) { return static_cast<int>(uniform() * n); }

private:
    uint64_t m_state;
};
