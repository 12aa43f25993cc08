// The B, G, R to R, G, B swap of a 512 x 512 picture (what a 24-bit TGA or
// BMP load does to every pixel, from the file's bytes into the picture):
// bgr_to_rgb, which takes SSSE3's byte shuffle where the processor has it,
// against the plain loop it falls back to. The SSSE3 path stays only while
// it is clearly faster. (In place, which no loader does, it is slower: its
// overlapping 16-byte stores wait on one another.)
#include "image/image_util.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr size_t k_pixels = 512 * 512;

std::vector<unsigned char> picture() {
    std::vector<unsigned char> bytes(3 * k_pixels);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i * 29 + 3);
    return bytes;
}

// From the file's bytes into the picture, as the loaders call it.
template <void (*swap)(const unsigned char*, unsigned char*, size_t)>
void BM_Swizzle(benchmark::State& state) {
    const std::vector<unsigned char> file = picture();
    std::vector<unsigned char> pixels(file.size());
    for (auto _ : state) {
        swap(file.data(), pixels.data(), k_pixels);
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(pixels.size()));
}

}  // namespace

BENCHMARK_TEMPLATE(BM_Swizzle, bgr_to_rgb)->Name("BM_SwizzleBgrToRgb");
BENCHMARK_TEMPLATE(BM_Swizzle, bgr_to_rgb_plain)->Name("BM_SwizzleBgrToRgbPlain");
