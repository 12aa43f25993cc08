#include "jpeg_writer.h"

#include <cstdlib>
#include <cstring>

namespace file_writers {

namespace {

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

}  // namespace

bytes jpeg_from_rows(int width, int height, J_COLOR_SPACE space, int components, const jpeg_row_source& fill_row,
                     const jpeg_options& options) {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = static_cast<JDIMENSION>(width);
    c.image_height = static_cast<JDIMENSION>(height);
    c.input_components = components;
    c.in_color_space = space;
    jpeg_set_defaults(&c);
    apply(options, c);
    jpeg_start_compress(&c, TRUE);
    std::vector<JSAMPLE> row(static_cast<size_t>(width) * components);
    while (c.next_scanline < c.image_height) {
        fill_row(static_cast<int>(c.next_scanline), row.data());
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&c, rows, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    bytes result(out, out + size);
    std::free(out);
    return result;
}

bytes jpeg(int width, int height, J_COLOR_SPACE space, int components, const bytes& samples,
           const jpeg_options& options) {
    const size_t stride = static_cast<size_t>(width) * components;
    return jpeg_from_rows(
        width, height, space, components,
        [&](int y, JSAMPLE* row) { std::memcpy(row, samples.data() + static_cast<size_t>(y) * stride, stride); },
        options);
}

}  // namespace file_writers
