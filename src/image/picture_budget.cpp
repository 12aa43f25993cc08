#include "image/picture_budget.h"

#include "base/logger.h"

#include <algorithm>
#include <cstdio>
#include <set>

struct shared_picture_allowance::state {
    unsigned long long left = k_picture_allowance;
    unsigned long long total_left = k_folder_picture_ceiling;
    std::set<file_identity> shared;  // files that have had their share
};

namespace {

shared_picture_allowance* g_allowance = nullptr;
picture_file_scope* g_picture_file = nullptr;

const double k_mib = 1024.0 * 1024.0;

}  // namespace

unsigned long long upload_side(int side) {
    if (side <= 1) return 1;
    unsigned long long power = 1;
    unsigned long long v = static_cast<unsigned long long>(side);
    while (v > 3) {
        v >>= 1;
        power <<= 1;
    }
    return v == 3 ? power * 4 : power * v;
}

unsigned long long upload_bytes(int width, int height, int bytes_per_pixel) {
    const unsigned long long w = upload_side(width), h = upload_side(height);
    const unsigned long long base = w * h;
    // Every level down to 1 x 1 adds a quarter of the one before: 4/3 of the base.
    const unsigned long long driver = base * 4 * 4 / 3 + 4;
    const bool scaled = w != static_cast<unsigned long long>(width) || h != static_cast<unsigned long long>(height);
    // GLU keeps the scaled picture, then each level it makes from the one before.
    const unsigned long long glu = base * static_cast<unsigned long long>(bytes_per_pixel) * (scaled ? 4 : 1) / 3;
    return driver + glu;
}

shared_picture_allowance::shared_picture_allowance() : m_state(nullptr), m_outer(g_allowance) {
    if (m_outer) {
        m_state = m_outer->m_state;
    } else {
        m_own.reset(new state());
        m_state = m_own.get();
    }
    g_allowance = this;
}

shared_picture_allowance::~shared_picture_allowance() { g_allowance = m_outer; }

unsigned long long shared_picture_allowance::left() const { return m_state->left; }

unsigned long long shared_picture_allowance::total_left() const { return m_state->total_left; }

picture_file_scope::picture_file_scope(const input_file& file) : m_identity(file.identity), m_outer(g_picture_file) {
    if (file.stream) m_ranges = stored_ranges(file.stream, file.size);
    g_picture_file = this;
}

picture_file_scope::~picture_file_scope() { g_picture_file = m_outer; }

long long picture_file_scope::stored(long long start, long long end) const {
    return stored_bytes(m_ranges, start, end);
}

bool check_picture_budget(const picture_claim& c, bool take) {
    shared_picture_allowance::state alone;
    shared_picture_allowance::state& allowance = g_allowance ? *g_allowance->m_state : alone;

    // The bytes the file holds of those the picture is made of, once per file.
    unsigned long long bytes = c.picture_bytes;
    const picture_file_scope* file = g_picture_file;
    if (file) {
        const long long stored = file->stored(0, static_cast<long long>(c.picture_end));
        bytes = std::min(bytes, static_cast<unsigned long long>(stored > 0 ? stored : 0));
        if (allowance.shared.count(file->m_identity)) bytes = 0;
    }
    // Past 256 MiB the share no longer matters; capping it keeps the product small.
    bytes = std::min(bytes, k_picture_ceiling);
    const unsigned long long share = k_picture_bytes_per_file_byte * bytes;

    const char* const claim_format = "%s claims %d x %d pixels, which take %.1f MiB to decode and upload; %s";
    char reason[160];
    if (c.cost > k_picture_ceiling) {
        std::snprintf(reason, sizeof reason, "no picture may take more than %.0f MiB", k_picture_ceiling / k_mib);
    } else if (c.cost > allowance.total_left) {
        std::snprintf(reason, sizeof reason, "the pictures loaded may take %.1f MiB more, of %.0f MiB in all",
                      allowance.total_left / k_mib, k_folder_picture_ceiling / k_mib);
    } else if (c.cost > allowance.left + share) {
        std::snprintf(reason, sizeof reason, "%llu bytes of picture data may take at most %.1f MiB", bytes,
                      (allowance.left + share) / k_mib);
    } else {
        if (take) {
            allowance.left -= c.cost > share ? c.cost - share : 0;
            allowance.total_left -= c.cost;
            if (file) allowance.shared.insert(file->m_identity);
        }
        return true;
    }
    g_log.error(claim_format, c.name, c.width, c.height, c.cost / k_mib, reason);
    return false;
}
