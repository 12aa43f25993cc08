// Loading a 512 x 512 picture in each format, against a plain copy of the
// same pixel bytes and, for JPEG, against libjpeg decoding the file alone.
// The files are written into a temporary folder on first use.
#include "bmp_writer.h"
#include "image/image_loader.h"
#include "jpeg_writer.h"
#include "pcx_writer.h"
#include "render/texture.h"
#include "tga_writer.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace {

using file_writers::bytes;

const int k_size = 512;

// A picture with flat stretches and detail: runs of four equal pixels along
// each row, colours changing from run to run.
unsigned char channel(int x, int y, int c) {
    return static_cast<unsigned char>((x / 4) * (7 + c) + (y / 2) * (13 - c) + c * 50);
}

// The picture's pixels as stored in a TGA or BMP: B, G, R (and A), bottom
// row first, or its first channel as the indices of a 256-colour PCX.
bytes bgr_pixels(bool alpha) {
    bytes pixels;
    for (int y = 0; y < k_size; ++y)
        for (int x = 0; x < k_size; ++x) {
            pixels.insert(pixels.end(), {channel(x, y, 2), channel(x, y, 1), channel(x, y, 0)});
            if (alpha) pixels.push_back(static_cast<unsigned char>(x ^ y));
        }
    return pixels;
}

bytes tga_file(int depth, bool run_length) {
    const bytes pixels = bgr_pixels(depth == 32);
    return file_writers::tga_true_colour(run_length ? 10 : 2, k_size, k_size, depth,
                                         run_length ? file_writers::tga_runs(pixels, depth / 8) : pixels);
}

bytes bmp_file() {
    file_writers::bmp_fields s;
    s.width = k_size;
    s.height = k_size;
    s.pixels = bgr_pixels(false);
    return file_writers::bmp(s);
}

bytes pcx_file() {
    bytes indices, palette;
    for (int y = 0; y < k_size; ++y)
        for (int x = 0; x < k_size; ++x) indices.push_back(channel(x, y, 0));
    for (int i = 0; i < 256; ++i)
        palette.insert(palette.end(), {static_cast<unsigned char>(i), static_cast<unsigned char>(255 - i),
                                       static_cast<unsigned char>(i / 2)});
    file_writers::pcx_fields s;
    s.xmax = k_size - 1;
    s.ymax = k_size - 1;
    return file_writers::pcx(s, file_writers::pcx_runs(indices, k_size), palette);
}

bytes jpeg_file() {
    file_writers::jpeg_options options;
    options.quality = 90;
    return file_writers::jpeg_from_rows(
        k_size, k_size, JCS_RGB, 3,
        [](int y, JSAMPLE* row) {
            for (int x = 0; x < k_size; ++x)
                for (int k = 0; k < 3; ++k) row[x * 3 + k] = channel(x, y, k);
        },
        options);
}

struct bench_file {
    std::string name;  // within the benchmark's folder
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
        bench_file f{name, std::move(data)};
        file_writers::write_file(dir + "/" + name, f.data);
        return f;
    }
};

const bench_files& files() {
    static const bench_files instance;
    return instance;
}

// Pictures are read from the data folder, the working directory, as the
// program reads them: the benchmark works in its folder while it loads.
void load_file(benchmark::State& state, const bench_file& file) {
    std::error_code error;
    const std::filesystem::path before = std::filesystem::current_path(error);
    std::filesystem::current_path(files().dir, error);
    if (error) state.SkipWithError("cannot enter the benchmark's folder");
    texture t;
    for (auto _ : state) {
        if (!load_image(file.name.c_str(), &t)) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(t.m_data);
    }
    std::filesystem::current_path(before, error);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * k_size * k_size * (t.m_bpp / 8));
}

void decode_memory(benchmark::State& state, const bench_file& file) {
    texture t;
    for (auto _ : state) {
        if (!decode_image(file.data.data(), file.data.size(), file.name.c_str(), &t))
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
    const std::string path = files().dir + "/" + files().jpg.name;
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
