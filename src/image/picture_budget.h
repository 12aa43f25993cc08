#pragma once
// What the pictures of the data folder may cost in memory. A picture costs
// its decoded pixels, what its decoder works in (a JPEG of several scans
// keeps the coefficients of the whole picture) and its upload: GLU scales it
// to sides that are powers of two and the driver keeps it as four bytes a
// pixel with every mipmap level. Every picture draws from one allowance:
//
// - a picture may cost 64 times the bytes of the file it is made of (its
//   file share) plus what is left of the folder's fixed allowance of 64 MiB;
//   what it costs beyond its file share is taken from the allowance;
// - a file earns its share once, however often and under whatever names it
//   is loaded;
// - the bytes a picture is made of are those its format reads to make it:
//   padding after the picture's end, the holes of a sparse file, metadata
//   that decoding skips count nothing;
// - no picture may cost more than 256 MiB, and all pictures together no more
//   than 512 MiB, whatever their files.
//
// A header that claims more is refused with one error line before anything
// large is read, allocated or decoded.
//
// The pictures of the folder also share one budget of decoding time: the
// processor time the loading thread spends decoding the ground picture and
// all the skins, every format, together at most k_folder_decoding_ns, so
// that no folder keeps the first frame waiting for more than three seconds
// of decoding. Time, not a count of work, because what a file costs to
// decode cannot be told from outside the decoder without charging honest
// files many times what they take (picture_work.h). A picture is charged
// what it really took and refused as soon as it passes what is left.
#include "render/texture.h"  // upload_side

#include <cstddef>
#include <memory>

constexpr unsigned long long k_picture_allowance = 64ULL << 20;
constexpr unsigned long long k_picture_bytes_per_file_byte = 64;
constexpr unsigned long long k_picture_ceiling = 256ULL << 20;
constexpr unsigned long long k_folder_picture_ceiling = 512ULL << 20;
constexpr unsigned long long k_folder_decoding_ns = 3000000000ULL;  // 3 s
// No file of a picture within the ceiling needs to be larger.
constexpr std::size_t k_max_picture_file_size = static_cast<std::size_t>(k_picture_ceiling);

// Bytes the upload of a width x height picture of bytes_per_pixel bytes
// takes: the driver's copy (power-of-two sides, RGBA, every mipmap level)
// and GLU's working copies while it builds the levels.
unsigned long long upload_bytes(int width, int height, int bytes_per_pixel);

// What a header claims, for the budget.
struct picture_claim {
    const char* name;
    int width;
    int height;
    unsigned long long cost;           // decoding (pixels and working memory) and upload
    unsigned long long picture_bytes;  // bytes of the file the picture is made of
    unsigned long long picture_end;    // where in the file they end
};

class picture_source;

// The nanoseconds of decoding the folder's pictures have taken and the most
// they may take, from the allowance in use. False while none is open: a
// picture alone is bounded by its own work only, so that a tool or a fuzzer
// decodes a file the same way every time.
bool folder_decoding_time(unsigned long long* taken, unsigned long long* budget);
// Charges nanoseconds of decoding to the allowance in use, if one is open.
void charge_decoding_time(unsigned long long ns);

// Logs "<name> claims W x H pixels, ..." and returns false when the claim is
// past its budget. The picture's bytes come from source: only those it holds
// count (not the holes of a sparse file), and a file earns its share once;
// without a source they all count. When take is set and the claim is within
// the budget, the cost is taken from the allowance in use; without take
// nothing changes (a check before the file is read, with picture_bytes the
// most it could be).
bool check_picture_budget(const picture_claim& claim, const picture_source* source = nullptr, bool take = true);

// The allowance the data folder's pictures draw from, the ground picture and
// the model's skins alike. There is one: setup_scene opens it for the time
// of the world's loading, and it is the only place that does (a test or a
// tool that loads like the program opens it likewise). While none is open,
// every picture has a whole allowance to itself. It does not nest: one
// opened while another lives is refused with an error line and stays
// without effect.
class shared_picture_allowance {
public:
    // decoding_ns: the budget of decoding time (a test may open another).
    explicit shared_picture_allowance(unsigned long long decoding_ns = k_folder_decoding_ns);
    ~shared_picture_allowance();
    shared_picture_allowance(const shared_picture_allowance&) = delete;
    shared_picture_allowance& operator=(const shared_picture_allowance&) = delete;

    // Bytes of the fixed allowance not yet taken.
    unsigned long long left() const;
    // Bytes all pictures together may still cost.
    unsigned long long total_left() const;
    // Nanoseconds of decoding all pictures together may still take.
    unsigned long long decoding_ns_left() const;

    struct state;

private:
    friend bool check_picture_budget(const picture_claim& claim, const picture_source* source, bool take);

    std::unique_ptr<state> m_state;  // null when another allowance was open already
};
