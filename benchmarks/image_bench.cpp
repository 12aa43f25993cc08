// Loading a 512 x 512 picture in each format, against a plain copy of the
// same pixel bytes and, for JPEG, against libjpeg decoding the file alone.
// The files are written into a temporary folder on first use.
#include "image/image_loader.h"
#include "render/texture.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace {

using bytes = std::vector<unsigned char>;

const int k_size = 512;

// A picture with flat stretches and detail: runs of four equal pixels along
// each row, colours changing from run to run.
unsigned char channel(int x, int y, int c) {
    return static_cast<unsigned char>((x / 4) * (7 + c) + (y / 2) * (13 - c) + c * 50);
}

void put16(bytes& b, unsigned v) {
    b.push_back(static_cast<unsigned char>(v));
    b.push_back(static_cast<unsigned char>(v >> 8));
}
void put32(bytes& b, unsigned v) {
    put16(b, v & 0xffff);
    put16(b, v >> 16);
}

bytes tga_file(int depth, bool run_length) {
    bytes b = {0, 0, static_cast<unsigned char>(run_length ? 10 : 2), 0, 0, 0, 0, 0, 0, 0, 0, 0};
    put16(b, k_size);
    put16(b, k_size);
    b.push_back(static_cast<unsigned char>(depth));
    b.push_back(0);
    const int n = depth / 8;
    std::vector<bytes> pixels;
    for (int y = 0; y < k_size; ++y)
        for (int x = 0; x < k_size; ++x) {
            bytes p = {channel(x, y, 2), channel(x, y, 1), channel(x, y, 0)};
            if (n == 4) p.push_back(static_cast<unsigned char>(x ^ y));
            pixels.push_back(p);
        }
    if (!run_length) {
        for (const bytes& p : pixels) b.insert(b.end(), p.begin(), p.end());
        return b;
    }
    // Runs of equal pixels become run packets, the rest raw packets.
    size_t i = 0;
    while (i < pixels.size()) {
        size_t same = 1;
        while (i + same < pixels.size() && same < 128 && pixels[i + same] == pixels[i]) ++same;
        if (same > 1) {
            b.push_back(static_cast<unsigned char>(127 + same));
            b.insert(b.end(), pixels[i].begin(), pixels[i].end());
            i += same;
            continue;
        }
        size_t count = 1;
        while (i + count < pixels.size() && count < 128 &&
               !(i + count + 1 < pixels.size() && pixels[i + count + 1] == pixels[i + count]))
            ++count;
        b.push_back(static_cast<unsigned char>(count - 1));
        for (size_t k = 0; k < count; ++k) b.insert(b.end(), pixels[i + k].begin(), pixels[i + k].end());
        i += count;
    }
    return b;
}

bytes bmp_file() {
    const unsigned row = k_size * 3;
    bytes b = {'B', 'M'};
    put32(b, 54 + row * k_size);
    put32(b, 0);
    put32(b, 54);
    put32(b, 40);
    put32(b, k_size);
    put32(b, k_size);
    put16(b, 1);
    put16(b, 24);
    put32(b, 0);
    put32(b, row * k_size);
    put32(b, 2835);
    put32(b, 2835);
    put32(b, 0);
    put32(b, 0);
    for (int y = 0; y < k_size; ++y)
        for (int x = 0; x < k_size; ++x) b.insert(b.end(), {channel(x, y, 2), channel(x, y, 1), channel(x, y, 0)});
    return b;
}

bytes pcx_file() {
    bytes b = {10, 5, 1, 8};
    put16(b, 0);
    put16(b, 0);
    put16(b, k_size - 1);
    put16(b, k_size - 1);
    b.resize(65, 0);
    b.push_back(1);
    put16(b, k_size);
    b.resize(128, 0);
    for (int y = 0; y < k_size; ++y) {
        for (int x = 0; x < k_size;) {
            const unsigned char v = channel(x, y, 0);
            int run = 1;
            while (x + run < k_size && run < 63 && channel(x + run, y, 0) == v) ++run;
            if (run > 1 || v > 191) {
                b.push_back(static_cast<unsigned char>(0xC0 | run));
                b.push_back(v);
            } else {
                b.push_back(v);
            }
            x += run;
        }
    }
    b.push_back(12);
    for (int i = 0; i < 256; ++i)
        b.insert(b.end(), {static_cast<unsigned char>(i), static_cast<unsigned char>(255 - i),
                           static_cast<unsigned char>(i / 2)});
    return b;
}

bytes jpeg_file() {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = k_size;
    c.image_height = k_size;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 90, TRUE);
    jpeg_start_compress(&c, TRUE);
    bytes row(k_size * 3);
    while (c.next_scanline < c.image_height) {
        for (int x = 0; x < k_size; ++x)
            for (int k = 0; k < 3; ++k) row[x * 3 + k] = channel(x, static_cast<int>(c.next_scanline), k);
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    bytes result(out, out + size);
    std::free(out);
    return result;
}

struct bench_file {
    std::string path;
    bytes data;
};

// The benchmark's files, written once into a temporary folder that is
// removed at exit.
struct bench_files {
    std::string dir;
    bench_file tga24, tga32, tga24_rle, tga32_rle, bmp24, pcx8, jpg;

    bench_files() {
        char pattern[] = "/tmp/forest-image-bench-XXXXXX";
        dir = mkdtemp(pattern) ? pattern : ".";
        tga24 = make("raw24.tga", tga_file(24, false));
        tga32 = make("raw32.tga", tga_file(32, false));
        tga24_rle = make("rle24.tga", tga_file(24, true));
        tga32_rle = make("rle32.tga", tga_file(32, true));
        bmp24 = make("rgb24.bmp", bmp_file());
        pcx8 = make("pal8.pcx", pcx_file());
        jpg = make("photo.jpg", jpeg_file());
    }
    ~bench_files() {
        std::error_code ignored;
        if (dir != ".") std::filesystem::remove_all(dir, ignored);
    }
    bench_file make(const char* name, bytes data) {
        bench_file f{dir + "/" + name, std::move(data)};
        if (std::FILE* out = std::fopen(f.path.c_str(), "wb")) {
            std::fwrite(f.data.data(), 1, f.data.size(), out);
            std::fclose(out);
        }
        return f;
    }
};

const bench_files& files() {
    static const bench_files instance;
    return instance;
}

void load_file(benchmark::State& state, const bench_file& file) {
    texture t;
    for (auto _ : state) {
        if (!load_image(file.path.c_str(), &t)) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(t.m_data);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * k_size * k_size * (t.m_bpp / 8));
}

void decode_memory(benchmark::State& state, const bench_file& file) {
    texture t;
    for (auto _ : state) {
        if (!decode_image(file.data.data(), file.data.size(), file.path.c_str(), &t))
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(t.m_data);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * k_size * k_size * (t.m_bpp / 8));
}

// The floor: copying the picture's pixel bytes once.
void BM_ImageMemcpy(benchmark::State& state) {
    const size_t size = static_cast<size_t>(k_size) * k_size * state.range(0) / 8;
    bytes from(size, 1), to(size);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), size);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}
BENCHMARK(BM_ImageMemcpy)->Arg(24)->Arg(32);

void BM_ImageLoadTga24Raw(benchmark::State& s) { load_file(s, files().tga24); }
void BM_ImageLoadTga32Raw(benchmark::State& s) { load_file(s, files().tga32); }
void BM_ImageLoadTga24Rle(benchmark::State& s) { load_file(s, files().tga24_rle); }
void BM_ImageLoadTga32Rle(benchmark::State& s) { load_file(s, files().tga32_rle); }
void BM_ImageLoadBmp24(benchmark::State& s) { load_file(s, files().bmp24); }
void BM_ImageLoadPcx(benchmark::State& s) { load_file(s, files().pcx8); }
void BM_ImageLoadJpg(benchmark::State& s) { load_file(s, files().jpg); }
BENCHMARK(BM_ImageLoadTga24Raw);
BENCHMARK(BM_ImageLoadTga32Raw);
BENCHMARK(BM_ImageLoadTga24Rle);
BENCHMARK(BM_ImageLoadTga32Rle);
BENCHMARK(BM_ImageLoadBmp24);
BENCHMARK(BM_ImageLoadPcx);
BENCHMARK(BM_ImageLoadJpg);

// The same loads from memory: the one path without the file.
void BM_ImageDecodeTga24Raw(benchmark::State& s) { decode_memory(s, files().tga24); }
void BM_ImageDecodeTga32Raw(benchmark::State& s) { decode_memory(s, files().tga32); }
void BM_ImageDecodeTga24Rle(benchmark::State& s) { decode_memory(s, files().tga24_rle); }
void BM_ImageDecodeTga32Rle(benchmark::State& s) { decode_memory(s, files().tga32_rle); }
void BM_ImageDecodeBmp24(benchmark::State& s) { decode_memory(s, files().bmp24); }
void BM_ImageDecodePcx(benchmark::State& s) { decode_memory(s, files().pcx8); }
BENCHMARK(BM_ImageDecodeTga24Raw);
BENCHMARK(BM_ImageDecodeTga32Raw);
BENCHMARK(BM_ImageDecodeTga24Rle);
BENCHMARK(BM_ImageDecodeTga32Rle);
BENCHMARK(BM_ImageDecodeBmp24);
BENCHMARK(BM_ImageDecodePcx);

// libjpeg alone on the same file: open, decode into a buffer, close.
void BM_ImageLibjpegBare(benchmark::State& state) {
    const std::string& path = files().jpg.path;
    bytes pixels(static_cast<size_t>(k_size) * k_size * 3);
    std::vector<JSAMPROW> rows(k_size);
    for (int i = 0; i < k_size; ++i) rows[i] = pixels.data() + static_cast<size_t>(i) * k_size * 3;
    for (auto _ : state) {
        std::FILE* f = std::fopen(path.c_str(), "rb");
        jpeg_decompress_struct d;
        jpeg_error_mgr err;
        d.err = jpeg_std_error(&err);
        jpeg_create_decompress(&d);
        jpeg_stdio_src(&d, f);
        jpeg_read_header(&d, TRUE);
        jpeg_start_decompress(&d);
        while (d.output_scanline < d.output_height)
            jpeg_read_scanlines(&d, rows.data() + d.output_scanline, d.output_height - d.output_scanline);
        jpeg_destroy_decompress(&d);
        std::fclose(f);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * k_size * k_size * 3);
}
BENCHMARK(BM_ImageLibjpegBare);

}  // namespace
