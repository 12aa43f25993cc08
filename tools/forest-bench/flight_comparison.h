#pragma once
#include "picture_compare.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Writes a frame as it was read back (R, G, B, bottom row first) as a PNG
// file; false when it cannot be written.
bool write_frame_png(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb);

// The pictures of one flight against those of another flight along the same
// path, frame for frame. The reference flight (meshes) writes its frames to a
// file as it flies; the compared flight (impostors) reads them back one by
// one, so neither keeps more than a few frames in memory.
class frame_recorder {
public:
    frame_recorder(const std::string& path, size_t frame_bytes);
    ~frame_recorder();
    bool ok() const { return m_file != nullptr; }
    bool add(const std::vector<uint8_t>& rgb);

private:
    std::FILE* m_file;
    size_t m_frame_bytes;
};

class flight_comparison {
public:
    // reference: the file a frame_recorder wrote; pictures: where to save the
    // worst frame and the popping pair ("PREFIX-worst-impostors.png" ...), or
    // empty for none.
    flight_comparison(const std::string& reference, int width, int height, const std::string& pictures);
    ~flight_comparison();
    bool ok() const { return m_file != nullptr; }

    // Compares the flight's next frame (RGB, bottom row first) with the
    // reference's frame of the same number. False when the reference has no
    // such frame.
    bool add(std::vector<uint8_t> rgb);

    // Writes the saved pictures; false (after saying which) when one cannot be written.
    bool save_pictures() const;

    // Per frame: the difference to the reference, and the change from the
    // previous frame that the reference does not have (0 for the first frame).
    std::vector<double> m_mean_abs, m_psnr_db, m_share_over, m_extra_change;
    int m_worst_frame = -1, m_popping_frame = -1;

private:
    std::FILE* m_file;
    int m_width, m_height;
    size_t m_pixels;
    std::string m_pictures;
    std::vector<uint8_t> m_previous, m_reference_previous;
    // The worst frame (the largest mean difference) of both flights, and the
    // frame pair of the largest extra change.
    std::vector<uint8_t> m_worst, m_worst_reference, m_pop_before, m_pop_after;
};
