#pragma once
// What the readers of the data folder's files have done on this thread: the
// files they opened, the bytes they read and the bytes they passed over
// without reading, each counted where it happens, by the code that opens,
// reads or skips; and, counted apart where the work is charged, the bytes
// the readers paid for and the steps of work charged in all (for those bytes
// and for what was made of them). A reader that scans bytes without paying
// for them shows as the difference: the fuzzers check every input for it.
struct input_file_tally {
    unsigned long long opened = 0;         // files (and pictures in memory) opened
    unsigned long long bytes_read = 0;     // bytes copied from them
    unsigned long long bytes_skipped = 0;  // bytes passed over unread
    unsigned long long bytes_paid = 0;     // bytes read or skipped that were charged for
    unsigned long long steps_charged = 0;  // work charged, those bytes included
};

// The calling thread's tally.
inline input_file_tally& reading_tally() {
    static thread_local input_file_tally tally;
    return tally;
}

// Bytes a reader may scan for each file it opens without paying for them:
// the first bytes of a picture, which tell its format.
constexpr unsigned long long k_unpaid_bytes_per_open = 256;

// True when every byte read or skipped was paid for.
inline bool bytes_paid_for(const input_file_tally& t) {
    return t.bytes_read + t.bytes_skipped <= t.bytes_paid + k_unpaid_bytes_per_open * t.opened;
}
