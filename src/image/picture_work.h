#pragma once
// The work of decoding one picture, counted as the decoder does it, in
// steps of about a nanosecond of decoding at most on a 2-core machine (a
// little more for a run-length TGA of one-pixel packets, whose pixels'
// memory keeps them few): a byte taken from the file, a pixel or palette
// index made, and
// for a JPEG each block and coefficient of a scan weighed by what its coding
// and pass cost (image/jpeg_work.h). Each format bounds it by the picture's
// size before it starts, at a small multiple of what an honest file of that
// size needs (the figures are beside each format's bound), whatever the file
// holds, claims or repeats; and all the pictures of the data folder share
// one budget of steps (picture_budget.h). A decoder whose work would pass
// either gives up with one error line, so decoding time follows the
// pictures, not the files.
//
// While it counts, the work asks every so often whether the program wants
// loading stopped (stop_requested); a decoder told to stop gives up without
// a line.

// The most steps any format allows a pixel: a JPEG's three full-resolution
// components at the most an arithmetic-coded block may take (45056 steps
// for 64 pixels, each of three components).
constexpr unsigned long long k_most_steps_per_pixel = 2112;

// The most steps any format allows a width x height picture, with 31 pixels
// more on each side (a JPEG's blocks of up to 32 x 32 pixels at its edges).
unsigned long long most_work(int width, int height);

class picture_work {
public:
    // Starts counting the decoding of the picture of that name.
    void start(const char* name);
    // The bound of a width x height picture, set from its header before
    // anything is decoded.
    void limit(int width, int height, unsigned long long bound);
    // True when units more steps stay within the picture's bound and what
    // the folder's pictures may still take; otherwise logs the one error line
    // (which names the bound) and returns false (for work a header announces).
    bool allows(unsigned long long units);
    // Counts units steps done, taking them from the folder's budget. False
    // when they pass a bound (after the one error line) or when loading is to
    // stop (without a line).
    bool add(unsigned long long units);

    bool stopped() const { return m_stopped; }
    unsigned long long done() const { return m_done; }
    unsigned long long bound() const { return m_bound; }
    int width() const { return m_width; }
    int height() const { return m_height; }

private:
    const char* m_name = "";
    int m_width = 0;
    int m_height = 0;
    unsigned long long m_done = 0;
    unsigned long long m_bound = 0;
    unsigned long long m_folder_left = 0;  // of the folder's budget, when the picture started
    unsigned long long m_folder_steps = 0;  // the folder's whole budget
    unsigned long long m_next_question = 0;
    bool m_stopped = false;
};
