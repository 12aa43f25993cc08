/*
 * Keeps the memory and decoding-time budget that pictures draw from. A live
 * shared_picture_allowance publishes its state through g_allowance, and the free functions read
 * that global; with none open they find no time budget and a fresh whole allowance.
 * check_picture_budget tests a claim's cost in order against the per-picture ceiling, the folder
 * total, and the fixed allowance plus the file's share. A claim that passes all three is charged
 * to the allowance.
 */
#include "image/picture_budget.h"

#include "base/logger.h"
#include "image/picture_source.h"

#include <algorithm>
#include <cstdio>
#include <set>

struct shared_picture_allowance::state {
    unsigned long long left = k_picture_allowance;
    unsigned long long total_left = k_folder_picture_ceiling;
    unsigned long long decoding_ns = k_folder_decoding_ns;
    unsigned long long decoding_ns_taken = 0;
    std::set<file_identity> shared;  // files that have had their share
};

namespace {

// The data folder's allowance while setup_scene loads the world, else null.
shared_picture_allowance::state* g_allowance = nullptr;

const double k_mib = 1024.0 * 1024.0;

}  // namespace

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

shared_picture_allowance::shared_picture_allowance(unsigned long long decoding_ns) {
    if (g_allowance) {
        g_log.error("a second picture allowance was opened while the first is open; it has no effect");
        // m_state stays null, so this object's getters read the allowance already open, and its
        // destructor leaves g_allowance alone.
        return;
    }
    m_state.reset(new state());
    m_state->decoding_ns = decoding_ns;
    g_allowance = m_state.get();
}

shared_picture_allowance::~shared_picture_allowance() {
    // Only the allowance that set g_allowance clears it.
    if (m_state) g_allowance = nullptr;
}

unsigned long long shared_picture_allowance::left() const { return (m_state ? m_state.get() : g_allowance)->left; }

unsigned long long shared_picture_allowance::total_left() const {
    return (m_state ? m_state.get() : g_allowance)->total_left;
}

unsigned long long shared_picture_allowance::decoding_ns_left() const {
    const state& s = m_state ? *m_state : *g_allowance;
    // The min stops the unsigned subtraction from wrapping once the time taken passes the budget,
    // so the result stays at 0.
    return s.decoding_ns - std::min(s.decoding_ns_taken, s.decoding_ns);
}

bool folder_decoding_time(unsigned long long* taken, unsigned long long* budget) {
    if (!g_allowance) return false;
    *taken = g_allowance->decoding_ns_taken;
    *budget = g_allowance->decoding_ns;
    return true;
}

void charge_decoding_time(unsigned long long ns) {
    if (g_allowance) g_allowance->decoding_ns_taken += ns;
}

bool check_picture_budget(const picture_claim& c, const picture_source* source, bool take) {
    shared_picture_allowance::state alone;
    // The local state is new on each call, so anything taken from it is lost when the call
    // returns.
    shared_picture_allowance::state& allowance = g_allowance ? *g_allowance : alone;

    // The bytes the file holds of those the picture is made of, once per file.
    unsigned long long bytes = c.picture_bytes;
    const file_identity* file = source ? source->file() : nullptr;
    if (source) bytes = std::min(bytes, source->stored(0, c.picture_end));
    // A file already charged gets no share again.
    if (file && allowance.shared.count(*file)) bytes = 0;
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
            // Only the cost beyond the share comes from left. With a 10 MiB cost and a 100 KiB
            // file, the share is 6.25 MiB, so left drops by 3.75 MiB while total_left drops by the
            // full 10 MiB.
            allowance.left -= c.cost > share ? c.cost - share : 0;
            allowance.total_left -= c.cost;
            if (file) allowance.shared.insert(*file);
        }
        return true;
    }
    g_log.error(claim_format, c.name, c.width, c.height, c.cost / k_mib, reason);
    return false;
}
