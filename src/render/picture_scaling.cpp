#include "render/picture_scaling.h"

#include "base/loading_observer.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace {

// Output rows scaled between two questions whether to stop: a few
// milliseconds of work for the widest picture.
const int k_rows_between_questions = 16;

// One source pixel's share of an output texel along one side.
struct share {
    int from;      // the source pixel
    float weight;  // the part of it the texel's span covers
};

// For each of out output positions along a side of in pixels, the source
// pixels its span [i in / out, (i + 1) in / out) covers and their shares.
// first[i] is the index in shares of position i's first share.
void spans(int in, int out, std::vector<share>* shares, std::vector<size_t>* first) {
    const double scale = static_cast<double>(in) / out;
    shares->clear();
    first->assign(static_cast<size_t>(out) + 1, 0);
    for (int i = 0; i < out; ++i) {
        (*first)[static_cast<size_t>(i)] = shares->size();
        const double low = i * scale, high = (i + 1) * scale;
        for (int p = static_cast<int>(low); p < in && p < high; ++p) {
            const double covered = std::min<double>(p + 1, high) - std::max<double>(p, low);
            if (covered > 0) shares->push_back({p, static_cast<float>(covered)});
        }
    }
    (*first)[static_cast<size_t>(out)] = shares->size();
}

}  // namespace

bool scale_picture(const unsigned char* pixels, int width, int height, int bytes_per_pixel, int row_alignment,
                   unsigned char* out, int out_width, int out_height) {
    const size_t channels = static_cast<size_t>(bytes_per_pixel);
    const size_t row_bytes = static_cast<size_t>(width) * channels;
    const size_t stride = row_alignment == 4 ? (row_bytes + 3) / 4 * 4 : row_bytes;
    std::vector<share> across, down;
    std::vector<size_t> first_across, first_down;
    spans(width, out_width, &across, &first_across);
    spans(height, out_height, &down, &first_down);
    // Each texel is the sum of what it covers over the area of its span,
    // rounded to the nearest value.
    const float area = static_cast<float>(width) / out_width * (static_cast<float>(height) / out_height);
    std::vector<float> row(row_bytes);  // the source rows an output row covers, weighed
    for (int y = 0; y < out_height; ++y) {
        if (y % k_rows_between_questions == 0 && stop_requested()) return false;
        std::fill(row.begin(), row.end(), 0.0f);
        for (size_t d = first_down[static_cast<size_t>(y)]; d < first_down[static_cast<size_t>(y) + 1]; ++d) {
            const unsigned char* source = pixels + static_cast<size_t>(down[d].from) * stride;
            const float w = down[d].weight;
            for (size_t i = 0; i < row_bytes; ++i) row[i] += w * source[i];
        }
        unsigned char* target = out + static_cast<size_t>(y) * static_cast<size_t>(out_width) * channels;
        for (int x = 0; x < out_width; ++x) {
            float sum[4] = {0, 0, 0, 0};
            for (size_t a = first_across[static_cast<size_t>(x)]; a < first_across[static_cast<size_t>(x) + 1]; ++a) {
                const float* p = &row[static_cast<size_t>(across[a].from) * channels];
                for (size_t c = 0; c < channels; ++c) sum[c] += across[a].weight * p[c];
            }
            for (size_t c = 0; c < channels; ++c)
                target[static_cast<size_t>(x) * channels + c] =
                    static_cast<unsigned char>(std::min(255.0f, sum[c] / area + 0.5f));
        }
    }
    return true;
}
