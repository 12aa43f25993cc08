#include "base/c_random.h"

#include <cstdint>

namespace {

// glibc's rand(): an additive feedback generator, r[i] = r[i - 31] + r[i - 3]
// (modulo 2^32), its 31 first values made from the seed by the minimal
// standard generator (16807 x modulo 2^31 - 1), the first 310 outputs
// dropped, each output the value shifted right by one.
class glibc_rand {
public:
    glibc_rand() { seed(1); }

    void seed(unsigned s) {
        if (s == 0) s = 1;
        int32_t r[34];
        r[0] = static_cast<int32_t>(s);
        for (int i = 1; i < 31; ++i) {
            // 16807 * r[i - 1] % 2147483647 without overflow (Schrage's method).
            const int32_t hi = r[i - 1] / 127773, lo = r[i - 1] % 127773;
            int32_t word = 16807 * lo - 2836 * hi;
            if (word < 0) word += 2147483647;
            r[i] = word;
        }
        for (int i = 31; i < 34; ++i) r[i] = r[i - 31];
        for (int i = 0; i < 34; ++i) m_r[i] = static_cast<uint32_t>(r[i]);
        m_next = 0;
        for (int i = 34; i < 344; ++i) step();
    }

    int next() { return static_cast<int>(step() >> 1); }

private:
    // r[i] from r[i - 31] and r[i - 3], kept in a ring of the last 34.
    uint32_t step() {
        const uint32_t value = m_r[(m_next + 34 - 31) % 34] + m_r[(m_next + 34 - 3) % 34];
        m_r[m_next] = value;
        m_next = (m_next + 1) % 34;
        return value;
    }

    uint32_t m_r[34];
    int m_next = 0;
};

glibc_rand g_rand;

}  // namespace

int forest_rand() { return g_rand.next(); }

void forest_srand(unsigned seed) { g_rand.seed(seed); }
