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
#include "base/input_file.h"

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

constexpr unsigned long long k_picture_allowance = 64ULL << 20;
constexpr unsigned long long k_picture_bytes_per_file_byte = 64;
constexpr unsigned long long k_picture_ceiling = 256ULL << 20;
constexpr unsigned long long k_folder_picture_ceiling = 512ULL << 20;
// No file of a picture within the ceiling needs to be larger.
constexpr std::size_t k_max_picture_file_size = static_cast<std::size_t>(k_picture_ceiling);

// The side GLU scales a picture's side to: the power of two below it, or
// the one above for sides from 3 x 2^k up.
unsigned long long upload_side(int side);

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

// Logs "<name> claims W x H pixels, ..." and returns false when the claim is
// past its budget. When take is set and the claim is within it, the cost is
// taken from the allowance in use; without take nothing changes (a check
// before the file is read, with picture_bytes the most it could be).
bool check_picture_budget(const picture_claim& claim, bool take = true);

// While one lives, the pictures loaded draw from one allowance (the data
// folder's, or a model's skins). Scopes nest: an inner one draws from the
// allowance of the outermost. Without one, every picture has a whole
// allowance to itself.
class shared_picture_allowance {
public:
    shared_picture_allowance();
    ~shared_picture_allowance();
    shared_picture_allowance(const shared_picture_allowance&) = delete;
    shared_picture_allowance& operator=(const shared_picture_allowance&) = delete;

    // Bytes of the fixed allowance not yet taken.
    unsigned long long left() const;
    // Bytes all pictures together may still cost.
    unsigned long long total_left() const;

    struct state;

private:
    friend bool check_picture_budget(const picture_claim& claim, bool take);

    std::unique_ptr<state> m_own;  // null in an inner scope
    state* m_state;
    shared_picture_allowance* m_outer;
};

// While one lives, the picture being decoded comes from this file: the
// budget counts only the bytes it holds (not the holes of a sparse file) and
// gives the file its share once. Decoding from memory has none.
class picture_file_scope {
public:
    explicit picture_file_scope(const input_file& file);
    ~picture_file_scope();
    picture_file_scope(const picture_file_scope&) = delete;
    picture_file_scope& operator=(const picture_file_scope&) = delete;

    // Bytes of [start, end) that the file holds.
    long long stored(long long start, long long end) const;

    file_identity m_identity;

private:
    std::vector<std::pair<long long, long long>> m_ranges;
    picture_file_scope* m_outer;
};
