#pragma once
// The work of decoding one picture, counted as the decoder does it, in
// steps of about a nanosecond of decoding at most on a 2-core machine (a
// little more for a run-length TGA of one-pixel packets, whose pixels'
// memory keeps them few): a byte taken from the file, a pixel or palette
// index made, and for a JPEG each block and coefficient of a scan weighed by
// what its coding and pass cost (image/jpeg_work.h). Each format bounds it
// by the picture's size before it starts, at a small multiple of what an
// honest file of that size needs (the figures are beside each format's
// bound), whatever the file holds, claims or repeats; a decoder whose work
// would pass it gives up with one error line. The bound is known before
// decoding and the same on every machine.
//
// Reading is paid for as well, wherever it happens: every byte a reader
// scans or passes over before the picture's plan is known (a JPEG's marker
// walk, and libjpeg reading through our source manager, header and segments
// it skips included) is a reading step, or a few where scanning a byte costs
// more. Each reader passes over a byte of the file at most once, so that is
// their bound; what they take counts towards the folder's time as the
// decoding does.
//
// A step is weighed by the costliest files of its kind; most files take far
// less (a smooth arithmetic-coded JPEG a tenth of a nanosecond a step), so
// the folder's budget (picture_budget.h) is not counted in steps but in the
// processor time the decoding takes, read from the thread's clock at the
// picture's start and end, when a header announces work, and whenever the
// work asks whether to stop: every 2^20 steps, about a millisecond (or after
// a larger count: a JPEG counts a row of its blocks at a time). A picture
// that passes what the folder has left is refused with one error line as
// soon as it is seen to.
//
// While it counts, the work asks every so often whether the program wants
// loading stopped (stop_requested); a decoder told to stop gives up without
// a line.

// The most steps any format allows a pixel: a JPEG's three full-resolution
// components at the most an arithmetic-coded block may take (45056 steps
// for 64 pixels, each of three components).
constexpr unsigned long long k_most_steps_per_pixel = 2112;

// The most steps a byte read or skipped may weigh: libjpeg's search for the
// next marker, a byte at a time, is the costliest scan (image/jpeg_work.h).
constexpr unsigned long long k_most_steps_per_byte_read = 2;

// The most steps any format allows a width x height picture, with 31 pixels
// more on each side (a JPEG's blocks of up to 32 x 32 pixels at its edges).
unsigned long long most_work(int width, int height);

class picture_work {
public:
    // Starts counting the decoding of the picture of that name, whose file
    // holds file_size bytes, and its time.
    void start(const char* name, unsigned long long file_size);
    // The bound of a width x height picture, set from its header before
    // anything is decoded.
    void limit(int width, int height, unsigned long long bound);
    // True when units more steps stay within the picture's bound and its
    // time so far within what the folder's pictures have left; otherwise
    // logs the one error line (which names the bound) and returns false (for
    // work a header announces: a picture that starts when the folder's time
    // is spent goes no further than its header).
    bool allows(unsigned long long units);
    // Counts units steps done. False when they pass the picture's bound or
    // its decoding passes the time the folder's pictures have left (after
    // the one error line), or when loading is to stop (without a line).
    bool add(unsigned long long units);
    // Counts bytes of the file read or skipped before the picture's plan is
    // known, steps_per_byte steps each (what scanning them costs). False,
    // as add, when they pass the most the picture's readers may scan, when
    // its decoding passes the time the folder's pictures have left, or when
    // loading is to stop.
    bool read(unsigned long long bytes, unsigned long long steps_per_byte = 1);
    // Counts bytes of the picture's plan read, a step each of its work, as
    // add does.
    bool add_bytes(unsigned long long bytes);
    // Ends the picture, whose decoder succeeded or not, and charges its time
    // to the folder's budget. False when it failed, or when its time passed
    // what the folder had left (after the one error line).
    bool finish(bool decoded);

    bool stopped() const { return m_stopped; }
    // Steps of decoding done, and of reading.
    unsigned long long done() const { return m_done; }
    unsigned long long read_steps() const { return m_read; }
    // The most reading steps the picture's readers may take.
    unsigned long long read_bound() const { return m_read_bound; }
    unsigned long long bound() const { return m_bound; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    // Processor time the decoding took, in nanoseconds, as last read.
    unsigned long long nanoseconds() const { return m_ns; }

private:
    // True when units more steps stay within the picture's bound; otherwise
    // logs the one error line.
    bool within_bound(unsigned long long units);
    // Reads the clock; false (after the one error line) when the picture's
    // time passes what the folder's pictures had left when it started.
    bool in_time();
    // Asks about the time and whether to stop once enough steps are done.
    bool ask_when_due();

    const char* m_name = "";
    int m_width = 0;
    int m_height = 0;
    unsigned long long m_done = 0;
    unsigned long long m_bound = 0;
    unsigned long long m_read = 0;
    unsigned long long m_read_bound = 0;
    unsigned long long m_next_question = 0;
    unsigned long long m_started = 0;  // the thread's clock at the start
    unsigned long long m_ns = 0;
    bool m_timed = false;  // a folder's budget is open
    unsigned long long m_folder_taken = 0;  // of it, before the picture started
    unsigned long long m_folder_budget = 0;
    bool m_out_of_time = false;
    bool m_stopped = false;
};
