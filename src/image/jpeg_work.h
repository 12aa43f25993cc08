#pragma once
// What decoding a JPEG costs, in the steps of picture_work, counted as
// libjpeg works. Each scan goes over every block it covers and, for each
// coefficient of its band, does what its coding and its pass ask: a
// coefficient coded for the first time (a one-scan file's, a first pass of
// successive approximation) costs far more than a refinement by one bit, and
// an arithmetic decoder, which takes one decision at a time, far more than a
// Huffman one. The output pass (inverse DCT, upsampling, colour conversion)
// costs the same for every file.
//
//   steps                  a block of a scan   a coefficient coded   refined
//   Huffman                        48                  24                8
//   arithmetic                    256                 256               32
//   the output pass               128 a block of the picture
//
// A step is about a nanosecond at most here: each figure is the costliest
// decoding time measured for its kind on a 2-core machine, with a margin
// (benchmarks/jpeg_work_bench.cpp measures what a step takes). They come
// from files of noise at quality 100 with libjpeg's scan scripts and with
// successive approximation down every bit, and from files of chosen
// coefficients no encoder makes from pixels (every one the largest, or a
// random 15-bit value: about thirty decisions of an arithmetic decoder
// each). A smooth picture decodes in a seventh of its count or less, an
// arithmetic-coded one in about a tenth: nothing cheaper can be told of a
// file before its data is decoded (an arithmetic decoder's decisions are
// its own, and after a marker it is fed zeros without reading a byte). So
// the count bounds each picture, and the folder's pictures together are
// bounded by the time their decoding really takes (picture_budget.h).
//
// A picture may take about twice what libjpeg's costliest scan script (its
// progression) takes for the picture's coding, a block of the whole picture:
//   Huffman      2968 a block (one scan: 1712)      at most  6144
//   arithmetic  22112 a block (one scan: 16768)     at most 45056
// A file past it is refused when the scan that would pass it starts.

// Steps a byte of the file weighs as the marker walk (jpeg_extent.h) scans
// it, in runs (0.13 ns a byte on a 2-core machine), and as libjpeg reads it
// through our source manager: a byte at a time where it looks for the next
// marker past bytes that belong to no segment, the costliest reading there
// is (0.75 to 1 ns a byte; coded data, read a few bytes a coefficient, is
// paid for by its blocks as well). A byte skipped unread, a segment libjpeg
// passes over, is a step.
constexpr unsigned long long k_jpeg_walk_steps_per_byte = 1;
constexpr unsigned long long k_jpeg_source_steps_per_byte = 2;

// The steps of a scan over `blocks` blocks whose band holds `band`
// coefficients (1 to 64), coded for the first time or refined.
unsigned long long jpeg_scan_steps(bool arithmetic, unsigned long long blocks, int band, bool refinement);

// The steps of the output pass of a picture of `blocks` blocks.
unsigned long long jpeg_output_steps(unsigned long long blocks);

// The most steps a picture of `blocks` blocks may take, output included.
unsigned long long jpeg_work_bound(bool arithmetic, unsigned long long blocks);

// The most a block may take, of an arithmetic-coded picture.
constexpr unsigned long long k_jpeg_most_steps_per_block = 45056;
