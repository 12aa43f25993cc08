/*
 * Builds inputs that cost more to decode than their pixels need, plus the ordinary files they are
 * compared with. jpeg() is the base libjpeg encoder. grey_arithmetic fixes a flat grey,
 * arithmetic-coded picture with a given scan script. The repeated-scan builders pass its output to
 * jpeg_with_scans, which splices bare start-of-scan headers in before the end marker. The PCX and
 * bitmap savers start from the fixtures' encoders, cut the result into a head and a tail, and let
 * hostile::save_sparse leave the gap between them unwritten.
 */
#include "costly_pictures.h"

#include "image_fixtures.h"
#include "support/hostile_inputs.h"

#include <cstdlib>

namespace costly {

// Encodes into a buffer that jpeg_mem_dest allocates and fills. With libjpeg's standard error
// manager, an encoder error ends the process instead of returning, so the options must describe a
// picture libjpeg accepts.
bytes jpeg(const jpeg_options& o) {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = static_cast<JDIMENSION>(o.width);
    c.image_height = static_cast<JDIMENSION>(o.height);
    c.input_components = o.components;
    c.in_color_space = o.components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    // jpeg_set_defaults reads in_color_space, so the colour space has to be set first. Quality,
    // coding and sampling are then changed on top of the defaults.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 90, TRUE);
    c.arith_code = o.arithmetic ? TRUE : FALSE;
    // For colour, the defaults sample chroma at 2 x 2. Setting every factor to 1 keeps all three
    // components at full size.
    if (o.components == 3 && !o.subsampled)
        for (int i = 0; i < 3; ++i) c.comp_info[i].h_samp_factor = c.comp_info[i].v_samp_factor = 1;
    if (o.progressive) jpeg_simple_progression(&c);
    // A given script is set after jpeg_simple_progression, so it replaces that one. It points into
    // o.scans, which stays alive until compression ends.
    if (!o.scans.empty()) {
        c.scan_info = o.scans.data();
        c.num_scans = static_cast<int>(o.scans.size());
    }
    jpeg_start_compress(&c, TRUE);
    std::vector<JSAMPLE> row(static_cast<size_t>(o.width) * o.components);
    while (c.next_scanline < c.image_height) {
        for (size_t i = 0; i < row.size(); ++i)
            row[i] = static_cast<JSAMPLE>(o.flat ? 128 : (i * 7 + c.next_scanline * 13) & 255);
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    // Copied out before the buffer allocated by jpeg_mem_dest is freed.
    bytes result(out, out + size);
    std::free(out);
    return result;
}

bytes jpeg_with_scans(bytes file, int count, int ss, int se, int ah, int al) {
    // A start-of-scan header with length 8, one component with id 1, table selector 0, then Ss, Se
    // and Ah/Al packed in one byte; ah = 1, al = 0 gives 0x10.
    const bytes scan = {0xFF, 0xDA, 0, 8, 1, 1, 0, static_cast<uint8_t>(ss), static_cast<uint8_t>(se),
                        static_cast<uint8_t>(ah << 4 | al)};
    file.resize(file.size() - 2);  // the end-of-image marker, put back after the scans
    for (int i = 0; i < count; ++i) file.insert(file.end(), scan.begin(), scan.end());
    file.insert(file.end(), {0xFF, 0xD9});
    return file;
}

namespace {

bytes grey_arithmetic(int width, int height, std::vector<jpeg_scan_info> scans) {
    jpeg_options o;
    o.width = width;
    o.height = height;
    o.components = 1;
    o.arithmetic = true;
    o.flat = true;
    o.scans = std::move(scans);
    return jpeg(o);
}

}  // namespace

bytes jpeg_repeated_refinements(int width, int height, int count) {
    // The script is DC first, then AC 1-63 first pass at Al = 1, then its refinement at Ah = 1, Al
    // = 0. The appended copies repeat that refinement.
    const bytes file = grey_arithmetic(width, height, {{1, {0}, 0, 0, 0, 0}, {1, {0}, 1, 63, 0, 1}, {1, {0}, 1, 63, 1, 0}});
    return jpeg_with_scans(file, count, 1, 63, 1, 0);
}

bytes jpeg_repeated_first_scans(int width, int height, int count) {
    // The AC first pass here is at full precision (Al = 0), the same scan the appended copies
    // repeat.
    const bytes file = grey_arithmetic(width, height, {{1, {0}, 0, 0, 0, 0}, {1, {0}, 1, 63, 0, 0}});
    return jpeg_with_scans(file, count, 1, 63, 0, 0);
}

bytes pcx(int width, int height, int bytes_per_line, const bytes& runs) {
    fixtures::pcx_fields s;
    s.xmax = width - 1;
    s.ymax = height - 1;
    s.bytes_per_line = bytes_per_line;
    return fixtures::pcx(s, runs, fixtures::index_palette());
}

bool save_bitmap_with_gap(const std::string& path, unsigned gap) {
    fixtures::bmp_fields s;
    s.bpp = 8;
    // Entry i of the grey ramp is (i, i, i, 0), so index 5 reads back as grey 5.
    for (int i = 0; i < 256; ++i) s.table.insert(s.table.end(), {uint8_t(i), uint8_t(i), uint8_t(i), 0});
    // One index, then three bytes that pad the row to four.
    s.pixels = {5, 0, 0, 0};
    bytes head = fixtures::bmp(s);
    // Removing the pixels leaves the head ending at the colour table. The offset written at byte
    // 10 then points gap bytes past it.
    head.resize(head.size() - s.pixels.size());
    hostile::set32(head, 10, static_cast<int32_t>(head.size() + gap));  // where the rows start
    return hostile::save_sparse(path, head, gap, s.pixels);
}

bool save_pcx_with_long_rows(const std::string& path, int width, int height, int bytes_per_line) {
    const bytes file = pcx(width, height, bytes_per_line, {});
    const bytes head(file.begin(), file.begin() + 128), palette(file.begin() + 128, file.end());
    // Counts runs of 63 indices, rounded up, at two bytes a run. For example, 100 bytes a line
    // over 2 rows needs (200 + 62) / 63 = 4 runs, so 8 bytes.
    const size_t runs = (static_cast<size_t>(bytes_per_line) * height + 62) / 63 * 2;
    return hostile::save_sparse(path, head, runs, palette);
}

}  // namespace costly
