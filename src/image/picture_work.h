#pragma once
// The work of decoding one picture, counted as the decoder does it, in
// steps: a byte taken from the file, a pixel or palette index made, a JPEG
// coefficient decoded. Each format bounds it by the picture's size before it
// starts, at a small multiple of what an honest file of that size needs
// (the figures are beside each format's bound), whatever the file holds,
// claims or repeats. A decoder whose work would pass its bound gives up with
// one error line, so decoding time follows the picture, not the file.
//
// While it counts, the work asks every so often whether the program wants
// loading stopped (stop_requested); a decoder told to stop gives up without
// a line.

// The most steps any format allows a width x height picture: 24 a pixel,
// with 31 pixels more on each side (a JPEG's blocks of up to 32 x 32 pixels
// at their edges).
unsigned long long most_work(int width, int height);

class picture_work {
public:
    // Starts counting the decoding of the picture of that name.
    void start(const char* name);
    // The bound of a width x height picture, set from its header before
    // anything is decoded.
    void limit(int width, int height, unsigned long long bound);
    // True when units more steps stay within the bound; otherwise logs the
    // one error line and returns false (for work a header announces).
    bool allows(unsigned long long units);
    // Counts units steps done. False when they pass the bound (after the one
    // error line) or when loading is to stop (without a line).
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
    unsigned long long m_next_question = 0;
    bool m_stopped = false;
};
