/*
 * Records and compares the frames of two flights along the same path. frame_recorder appends each
 * frame's raw RGB bytes to one file. flight_comparison reads exactly one frame's bytes back from
 * such a file for each frame added, so frame n of one flight meets frame n of the other. For each
 * pair it keeps the difference figures, the extra change against the previous pair, and copies of
 * the worst frame and the popping pair, which save_pictures writes as PNG files once the flight is
 * over.
 */
#include "flight_comparison.h"

#include "png_writer.h"
#include "read_back.h"

bool write_frame_png(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb) {
    // The rows are flipped because the read-back starts with the bottom row. An empty encoding
    // counts as failure before anything is written.
    const file_writers::bytes file = file_writers::png(width, height, 3, flip_rows(rgb, width, height, 3));
    return !file.empty() && file_writers::write_file(path, file);
}

frame_recorder::frame_recorder(const std::string& path, size_t frame_bytes)
    : m_file(std::fopen(path.c_str(), "wb")), m_frame_bytes(frame_bytes) {}

frame_recorder::~frame_recorder() {
    if (m_file) std::fclose(m_file);
}

bool frame_recorder::add(const std::vector<uint8_t>& rgb) {
    // A frame of the wrong size is refused, so the file always holds whole frames in order.
    return m_file && rgb.size() == m_frame_bytes && std::fwrite(rgb.data(), 1, rgb.size(), m_file) == rgb.size();
}

flight_comparison::flight_comparison(const std::string& reference, int width, int height, const std::string& pictures)
    : m_file(std::fopen(reference.c_str(), "rb")),
      m_width(width),
      m_height(height),
      m_pixels(size_t(width) * height),
      m_pictures(pictures) {}

flight_comparison::~flight_comparison() {
    if (m_file) std::fclose(m_file);
}

bool flight_comparison::add(std::vector<uint8_t> rgb) {
    // The picture must be 3 bytes per pixel of the size given at construction.
    if (!m_file || rgb.size() != 3 * m_pixels) return false;
    std::vector<uint8_t> reference(rgb.size());
    // A short read means the reference flight has fewer frames than this one.
    if (std::fread(reference.data(), 1, reference.size(), m_file) != reference.size()) return false;

    const picture_difference d = compare_pictures(rgb.data(), reference.data(), m_pixels);
    // The first frame has no previous pair, so its extra change is 0 and it cannot be the popping
    // frame.
    const bool first = m_mean_abs.empty();
    const double extra =
        first ? 0
              : extra_change(m_previous.data(), rgb.data(), m_reference_previous.data(), reference.data(), m_pixels);
    // The frame's number is the count of frames compared before it.
    const int frame = int(m_mean_abs.size());
    const bool save = !m_pictures.empty();
    // The comparison is strict, so the earliest of equally bad frames stays the worst; -1 marks
    // that none has been chosen yet, before the index is used.
    if (m_worst_frame < 0 || d.mean_abs > m_mean_abs[size_t(m_worst_frame)]) {
        m_worst_frame = frame;
        if (save) {
            m_worst = rgb;
            m_worst_reference = reference;
        }
    }
    // The popping frame is chosen in the same way from the extra change; m_previous still holds
    // the frame before, which is copied as the before picture.
    if (!first && (m_popping_frame < 0 || extra > m_extra_change[size_t(m_popping_frame)])) {
        m_popping_frame = frame;
        if (save) {
            m_pop_before = m_previous;
            m_pop_after = rgb;
        }
    }
    m_mean_abs.push_back(d.mean_abs);
    m_psnr_db.push_back(d.psnr_db);
    m_share_over.push_back(d.share_over);
    m_extra_change.push_back(extra);
    // The frame becomes the previous one only after the copies above are taken.
    m_previous = std::move(rgb);
    m_reference_previous = std::move(reference);
    return true;
}

bool flight_comparison::save_pictures() const {
    // Without a prefix no picture was kept, so there is nothing to write.
    if (m_pictures.empty()) return true;
    // The difference is four times as bright as it is, so that small
    // differences show.
    const std::vector<uint8_t> difference =
        m_worst.empty() ? std::vector<uint8_t>()
                        : difference_picture(m_worst.data(), m_worst_reference.data(), m_pixels, 4);
    // The entries refer to the members and do not copy the pictures.
    const struct {
        const char* name;
        const std::vector<uint8_t>& rgb;
    } pictures[] = {
        {"-worst-impostors.png", m_worst},     {"-worst-meshes.png", m_worst_reference},
        {"-worst-difference.png", difference}, {"-popping-before.png", m_pop_before},
        {"-popping-after.png", m_pop_after},
    };
    bool ok = true;
    for (const auto& p : pictures) {
        if (p.rgb.empty()) continue;  // a flight of one frame has no popping pair
        const std::string path = m_pictures + p.name;
        if (!write_frame_png(path, m_width, m_height, p.rgb)) {
            std::fprintf(stderr, "forest-bench: could not write %s\n", path.c_str());
            ok = false;
        }
    }
    return ok;
}
