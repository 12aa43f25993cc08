/*
 * Encodes pictures to JPEG bytes in memory with libjpeg, from sample rows pulled one at a time or
 * from DCT coefficients written straight into the coder. Each entry point builds a
 * memory_compressor with the defaults for the picture's size and colours. apply then overrides
 * quality, coding, scan script and sampling, and it must run before compression starts. finish
 * copies the output buffer into bytes before the destructor frees it.
 */
#include "jpeg_writer.h"

#include <cstdlib>
#include <cstring>

namespace file_writers {

namespace {

// Runs after jpeg_set_defaults, whose tables and sampling it overwrites. The scan script is
// pointed to, not copied, so options.scans must stay alive until finish(). Factors of 1 keep every
// component at full resolution.
void apply(const jpeg_options& options, jpeg_compress_struct& c) {
    jpeg_set_quality(&c, options.quality, TRUE);
    c.arith_code = options.arithmetic ? TRUE : FALSE;
    if (options.progressive) jpeg_simple_progression(&c);
    if (!options.scans.empty()) {
        c.scan_info = options.scans.data();
        c.num_scans = static_cast<int>(options.scans.size());
    }
    if (!options.subsample_chroma) {
        for (int i = 0; i < c.num_components; ++i) c.comp_info[i].h_samp_factor = c.comp_info[i].v_samp_factor = 1;
    }
}

// A compressor writing into memory, its picture's size and colours set and
// its defaults applied; finish() ends the file and returns its bytes.
class memory_compressor {
public:
    memory_compressor(int width, int height, J_COLOR_SPACE space, int components) {
        c.err = jpeg_std_error(&err);
        jpeg_create_compress(&c);
        jpeg_mem_dest(&c, &out, &size);
        c.image_width = static_cast<JDIMENSION>(width);
        c.image_height = static_cast<JDIMENSION>(height);
        c.input_components = components;
        c.in_color_space = space;
        jpeg_set_defaults(&c);
    }
    // out was allocated by libjpeg's memory destination, hence std::free; finish() returned a
    // copy, so its bytes survive this.
    ~memory_compressor() {
        jpeg_destroy_compress(&c);
        std::free(out);
    }
    // libjpeg holds the addresses of err, out and size, so a copy would share them and free out
    // twice.
    memory_compressor(const memory_compressor&) = delete;
    memory_compressor& operator=(const memory_compressor&) = delete;

    bytes finish() {
        jpeg_finish_compress(&c);
        return bytes(out, out + size);
    }

    jpeg_compress_struct c;

private:
    jpeg_error_mgr err;
    unsigned char* out = nullptr;
    unsigned long size = 0;
};

}  // namespace

bytes jpeg_from_rows(int width, int height, J_COLOR_SPACE space, int components, const jpeg_row_source& fill_row,
                     const jpeg_options& options) {
    memory_compressor compressor(width, height, space, components);
    jpeg_compress_struct& c = compressor.c;
    apply(options, c);
    jpeg_start_compress(&c, TRUE);
    // One reused buffer of width x components samples, which fill_row overwrites for each
    // scanline, top first.
    std::vector<JSAMPLE> row(static_cast<size_t>(width) * components);
    while (c.next_scanline < c.image_height) {
        fill_row(static_cast<int>(c.next_scanline), row.data());
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&c, rows, 1);
    }
    return compressor.finish();
}

bytes jpeg_from_coefficients(int width, int height, const jpeg_coefficient_source& coefficient,
                             const jpeg_options& options) {
    memory_compressor compressor(width, height, JCS_RGB, 3);
    jpeg_compress_struct& c = compressor.c;
    jpeg_options coded = options;
    coded.quality = 100;  // every quantisation step 1: the values are stored as given
    coded.subsample_chroma = false;
    apply(coded, c);
    // Block counts round up: a width of 20 needs 3 columns of 8 x 8 blocks.
    const int columns = (width + 7) / 8, rows = (height + 7) / 8;
    jvirt_barray_ptr arrays[3];
    for (jvirt_barray_ptr& a : arrays)
        a = (*c.mem->request_virt_barray)(reinterpret_cast<j_common_ptr>(&c), JPOOL_IMAGE, FALSE,
                                          static_cast<JDIMENSION>(columns), static_cast<JDIMENSION>(rows), 1);
    (*c.mem->realize_virt_arrays)(reinterpret_cast<j_common_ptr>(&c));
    // With every sampling factor 1, each component has columns x rows blocks, filled a block row
    // at a time; the arrays had to be realized first.
    for (int component = 0; component < 3; ++component)
        for (int by = 0; by < rows; ++by) {
            JBLOCKARRAY row = (*c.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&c), arrays[component],
                                                           static_cast<JDIMENSION>(by), 1, TRUE);
            for (int bx = 0; bx < columns; ++bx)
                for (int k = 0; k < DCTSIZE2; ++k)
                    row[0][bx][k] = static_cast<JCOEF>(coefficient(component, bx, by, k));
        }
    // This starts compression itself, so jpeg_start_compress is not called here.
    jpeg_write_coefficients(&c, arrays);
    return compressor.finish();
}

bytes jpeg(int width, int height, J_COLOR_SPACE space, int components, const bytes& samples,
           const jpeg_options& options) {
    const size_t stride = static_cast<size_t>(width) * components;
    // samples must hold height x stride bytes, since row y is copied from offset y x stride.
    return jpeg_from_rows(
        width, height, space, components,
        [&](int y, JSAMPLE* row) { std::memcpy(row, samples.data() + static_cast<size_t>(y) * stride, stride); },
        options);
}

}  // namespace file_writers
