/*
 * Tests the image loaders on fuzz input: each input is written to a file and loaded, then decoded
 * again from its bytes in memory. The two results must match in outcome, pixels and counted steps.
 * check_result, check_work and the reading checks run after each load. The reading tally feeds
 * time_allowed and check_bytes_paid. Every failed check prints its figures and aborts, so the
 * fuzzer keeps the input.
 */
#include "fuzz_file.h"

#include "image/image_loader.h"
#include "image/image_util.h"
#include "image/picture_work.h"
#include "render/texture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

void write_input(const char* name, const uint8_t* data, size_t size) {
    std::FILE* f = std::fopen(name, "wb");
    // fwrite is skipped for an empty input. A failed fclose also aborts, since buffered bytes may
    // not have reached the file.
    if (!f || (size && std::fwrite(data, 1, size, f) != size) || std::fclose(f) != 0) {
        std::fprintf(stderr, "cannot write the fuzz input %s\n", name);
        std::abort();
    }
}

void check_result(bool loaded, const texture& picture) {
    if (!loaded) {
        if (picture.m_data) {
            std::fprintf(stderr, "a refused picture kept its pixels\n");
            std::abort();
        }
        return;
    }
    const bool sizes_ok = picture.m_width >= 1 && picture.m_width <= k_max_image_size && picture.m_height >= 1 &&
                          picture.m_height <= k_max_image_size;
    // Only two depths are coherent: 24 bits with format 0, or 32 bits with format 1.
    const bool depth_ok = (picture.m_bpp == 24 && picture.m_format == 0) || (picture.m_bpp == 32 && picture.m_format == 1);
    if (!picture.m_data || !sizes_ok || !depth_ok) {
        std::fprintf(stderr, "an accepted picture is incoherent: %d x %d, %d bits, format %d, data %p\n",
                     picture.m_width, picture.m_height, picture.m_bpp, picture.m_format,
                     static_cast<const void*>(picture.m_data));
        std::abort();
    }
    // Touch the first and last byte so that ASan sees a buffer too small for the sizes.
    volatile unsigned char sink = picture.m_data[0];
    // The last byte is the stride times (height - 1) plus one row's bytes, minus one. For a 2 x 2
    // picture of 24 bits with a stride of 8, that is 8 + 6 - 1 = 13.
    sink = picture.m_data[row_stride(&picture) * (picture.m_height - 1) + picture.m_width * picture.m_bpp / 8 - 1];
    (void)sink;
}

namespace {

[[noreturn]] void fault(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

// The work stays within the bound its format set, and that bound within what
// any picture of its size may take; the reading within what its readers may
// scan of its file.
void check_work(const picture_work& work) {
    // The work done must fit its bound, the bound must fit what the picture's size allows, and the
    // bytes scanned must fit the read bound.
    if (work.done() > work.bound()) fault("a decoder worked past its bound");
    if (work.bound() > most_work(work.width(), work.height()))
        fault("a decoder's bound is more than its picture's size allows");
    if (work.read_steps() > work.read_bound()) fault("a reader scanned past its bound");
}

bool same_picture(const texture& a, const texture& b) {
    if (a.m_width != b.m_width || a.m_height != b.m_height || a.m_bpp != b.m_bpp || a.m_format != b.m_format ||
        a.m_row_alignment != b.m_row_alignment || !a.m_data != !b.m_data)
        return false;
    // Two pictures without pixels are equal. Otherwise stride times height bytes are compared, row
    // padding included.
    return !a.m_data || std::memcmp(a.m_data, b.m_data, row_stride(&a) * static_cast<size_t>(a.m_height)) == 0;
}

}  // namespace

unsigned long long time_allowed(unsigned long long free_ns) {
    const input_file_tally& t = reading_tally();
    // For example, 1000 steps charged and one file opened allow 32 x 51000 + 2000000 = 3632000 ns,
    // before free_ns.
    return k_ns_per_charged_step * (t.steps_charged + k_steps_per_open * t.opened) + k_free_ns + free_ns;
}

void check_bytes_paid() {
    const input_file_tally& t = reading_tally();
    if (bytes_paid_for(t)) return;
    std::fprintf(stderr, "%llu bytes read and %llu skipped, %llu paid for, %llu files opened\n", t.bytes_read,
                 t.bytes_skipped, t.bytes_paid, t.opened);
    fault("bytes were read or skipped that nothing paid for");
}

void time_fault(unsigned long long ns, unsigned long long allowed) {
    const input_file_tally& t = reading_tally();
    std::fprintf(stderr, "%llu ns of processor time, %llu steps charged, %llu files opened: %llu ns allowed\n", ns,
                 t.steps_charged, t.opened, allowed);
    fault("reading took more processor time than it was charged for, three times");
}

bool load_and_check(const char* name, const uint8_t* data, size_t size, texture* picture) {
    write_input(name, data, size);
    picture_work work;
    bool loaded = false;
    check_reading([&] { loaded = load_image(name, picture, &work); });
    check_result(loaded, *picture);
    check_work(work);
    texture from_memory;
    picture_work memory_work;
    bool decoded = false;
    check_reading([&] { decoded = decode_image(data, size, name, &from_memory, &memory_work); });
    // The memory path must agree with the file path in outcome, in pixels and in the number of
    // steps done.
    if (decoded != loaded || !same_picture(*picture, from_memory) || memory_work.done() != work.done())
        fault("the file and its bytes in memory decode differently");
    return loaded;
}
