// What a JPEG's counted work is worth in time: honest files (libjpeg's scan
// scripts on noise at quality 100, the costliest content, and on a smooth
// picture at quality 90) and files made to be slow (successive
// approximation down every bit, chosen 15-bit coefficients), each decoded
// from memory through decode_image. The counter time_per_step is the
// decoding time of one counted step: the weights of image/jpeg_work.h are
// set so that it stays under a nanosecond for every file on the machine
// they were measured on, so that a picture's bound in steps bounds its
// decoding time. Honest pictures take a fraction of that: the folder's
// budget (image/picture_budget.h) counts the time they really take.
#include "hostile_inputs.h"
#include "image/image_loader.h"
#include "image/picture_work.h"
#include "render/texture.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using hostile::bytes;

const int k_side = 512;

using hostile::jpeg_coding;

jpeg_coding coding(bool arithmetic, bool progressive) {
    if (arithmetic) return progressive ? jpeg_coding::arithmetic_progressive : jpeg_coding::arithmetic;
    return progressive ? jpeg_coding::progressive : jpeg_coding::baseline;
}

bytes noise_jpeg(bool arithmetic, bool progressive) {
    return hostile::jpeg_noise(k_side, k_side, 100, coding(arithmetic, progressive));
}

// Smooth stretches and a little detail, with subsampled chroma: a photograph's share of work.
bytes smooth_jpeg(bool arithmetic, bool progressive) {
    return hostile::jpeg_photograph(k_side, k_side, 0, coding(arithmetic, progressive));
}

void decode(benchmark::State& state, const bytes& file) {
    texture t;
    picture_work work;
    for (auto _ : state) {
        if (!decode_image(file.data(), file.size(), "bench.jpg", &t, &work)) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(t.m_data);
    }
    const double steps = static_cast<double>(work.done());
    state.counters["steps"] = steps;
    state.counters["time_per_step"] =
        benchmark::Counter(steps, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_JpegWorkNoiseBaseline(benchmark::State& s) { decode(s, noise_jpeg(false, false)); }
void BM_JpegWorkNoiseProgressive(benchmark::State& s) { decode(s, noise_jpeg(false, true)); }
void BM_JpegWorkNoiseArithmetic(benchmark::State& s) { decode(s, noise_jpeg(true, false)); }
void BM_JpegWorkNoiseArithmeticProgressive(benchmark::State& s) { decode(s, noise_jpeg(true, true)); }
void BM_JpegWorkNoiseRefinedEveryBit(benchmark::State& s) {
    decode(s, hostile::jpeg_refined_noise(k_side, k_side, 100));
}
void BM_JpegWorkSmoothBaseline(benchmark::State& s) { decode(s, smooth_jpeg(false, false)); }
void BM_JpegWorkSmoothProgressive(benchmark::State& s) { decode(s, smooth_jpeg(false, true)); }
void BM_JpegWorkSmoothArithmeticProgressive(benchmark::State& s) { decode(s, smooth_jpeg(true, true)); }
void BM_JpegWorkGrainArithmeticProgressive(benchmark::State& s) {
    decode(s, hostile::jpeg_photograph(k_side, k_side, 12, jpeg_coding::arithmetic_progressive));
}
void BM_JpegWorkCostlyHuffman(benchmark::State& s) {
    decode(s, hostile::jpeg_costly_coefficients(k_side, k_side, jpeg_coding::baseline));
}
void BM_JpegWorkCostlyArithmetic(benchmark::State& s) {
    decode(s, hostile::jpeg_costly_coefficients(k_side, k_side, jpeg_coding::arithmetic));
}
void BM_JpegWorkCostlyArithmeticProgressive(benchmark::State& s) {
    decode(s, hostile::jpeg_costly_coefficients(k_side, k_side, jpeg_coding::arithmetic_progressive));
}
BENCHMARK(BM_JpegWorkNoiseBaseline);
BENCHMARK(BM_JpegWorkNoiseProgressive);
BENCHMARK(BM_JpegWorkNoiseArithmetic);
BENCHMARK(BM_JpegWorkNoiseArithmeticProgressive);
BENCHMARK(BM_JpegWorkNoiseRefinedEveryBit);
BENCHMARK(BM_JpegWorkSmoothBaseline);
BENCHMARK(BM_JpegWorkSmoothProgressive);
BENCHMARK(BM_JpegWorkSmoothArithmeticProgressive);
BENCHMARK(BM_JpegWorkGrainArithmeticProgressive);
BENCHMARK(BM_JpegWorkCostlyHuffman);
BENCHMARK(BM_JpegWorkCostlyArithmetic);
BENCHMARK(BM_JpegWorkCostlyArithmeticProgressive);

}  // namespace
