#pragma once
// Shared by the fuzz targets: each input goes to the real loaders through a
// file in the working directory (fuzz.sh runs every target in a scratch
// directory of its own, where log.txt is a link to /dev/null).
#include "base/input_file_tally.h"
#include "base/thread_clock.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstdint>

class texture;

// Writes the input bytes to name; aborts when the file cannot be written,
// since every later result would be meaningless.
void write_input(const char* name, const uint8_t* data, size_t size);

// Aborts unless a loader's result is coherent: a picture it accepted has
// sizes in range and pixels; a picture it refused holds none.
void check_result(bool loaded, const texture& picture);

// What the readers may take beyond what they charged: every byte read or
// skipped is paid for (bytes_paid_for: a reader that scans bytes without
// paying shows, whatever else it charged), and the processor time a call
// takes stays within k_ns_per_charged_step nanoseconds a step charged, with
// k_steps_per_open for each file it opens and k_free_ns for the call. A
// step is about a nanosecond of work without the sanitizers, which make our
// code up to ten times slower (libjpeg's own work keeps its speed): the
// factor is generous for that and a noisy machine, and tight enough that a
// reader scanning bytes or a decoder working without counting shows.
constexpr unsigned long long k_ns_per_charged_step = 32;
constexpr unsigned long long k_steps_per_open = 50000;
constexpr unsigned long long k_free_ns = 2000000;

// The processor time a run of the readers may take for what it charged.
unsigned long long time_allowed(unsigned long long free_ns);

// Aborts: a run took ns of processor time where allowed were allowed.
[[noreturn]] void time_fault(unsigned long long ns, unsigned long long allowed);

// Aborts, naming the figures, unless every byte the readers read or
// skipped since the tally was cleared was paid for.
void check_bytes_paid();

// Runs call() (the readers at work on one input) with the tally cleared and
// checks what it did: its bytes paid for, its processor time within what it
// charged (free_ns more for work that is bounded otherwise). A run past its
// time is run again, up to three times, before it counts as a fault: a page
// fault storm or the sanitizers' allocator on a loaded machine can take a
// few milliseconds once, a reader that works without counting takes them
// every time. reset() comes before each run again. With FUZZ_TIMES set,
// each run's time and what it was allowed are printed (to measure how far
// honest inputs stay from the bound).
template <class Call, class Reset>
void check_reading(Call call, Reset reset, unsigned long long free_ns = 0) {
    for (int run = 1;; ++run) {
        reading_tally() = input_file_tally();
        const unsigned long long started = thread_cpu_ns();
        call();
        const unsigned long long ns = thread_cpu_ns() - started;
        check_bytes_paid();
        const unsigned long long allowed = time_allowed(free_ns);
        if (std::getenv("FUZZ_TIMES")) std::fprintf(stderr, "time %.2f ms of %.2f allowed\n", ns / 1e6, allowed / 1e6);
        if (ns <= allowed) return;
        if (run == 3) time_fault(ns, allowed);
        reset();
    }
}

template <class Call>
void check_reading(Call call, unsigned long long free_ns = 0) {
    check_reading(call, [] {}, free_ns);
}

// Writes the input to name, loads it with load_image and checks the result.
// Aborts when the decoding took more work than its picture allows (time is
// measured by the decoders' own count, not the clock), or when decoding the
// same bytes from memory gives another result. Returns whether it loaded.
bool load_and_check(const char* name, const uint8_t* data, size_t size, texture* picture);
