// Small files that must be refused cleanly and cheaply: inputs found while
// fuzzing and hardening the loaders. Each is made here from a valid picture.
#include "image_fixtures.h"

#include "image/image_loader.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

using namespace fixtures;
using test_support::bytes;

namespace {

// Peak resident memory of this process so far, in MiB.
long peak_rss_mib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

// A valid 16 x 16 JPEG whose frame header then claims width x height.
bytes jpeg_claiming(int width, int height) {
    bytes samples(16 * 16 * 3);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<uint8_t>(i * 7);
    bytes b = encode_jpeg(16, 16, JCS_RGB, 3, samples);
    for (size_t i = 2; i + 9 < b.size();) {
        const unsigned marker = b[i + 1];
        const size_t length = (static_cast<size_t>(b[i + 2]) << 8) | b[i + 3];
        if (marker == 0xC0) {
            b[i + 5] = static_cast<uint8_t>(height >> 8);
            b[i + 6] = static_cast<uint8_t>(height);
            b[i + 7] = static_cast<uint8_t>(width >> 8);
            b[i + 8] = static_cast<uint8_t>(width);
            return b;
        }
        i += 2 + length;
    }
    ADD_FAILURE() << "no frame header in the encoded JPEG";
    return b;
}

}  // namespace

TEST(HostileFiles, JpegClaimingAHugePictureIsRefusedWithoutTouchingItsSize) {
    // A few hundred bytes claiming the largest size accepted (768 MiB of
    // pixels): refused for its missing data once the first rows run out,
    // without the whole picture ever being filled in memory.
    const bytes file = jpeg_claiming(16384, 16384);
    ASSERT_LT(file.size(), 2000u);
    write("huge.jpg", file);
    const long before = peak_rss_mib();
    texture t;
    test_support::clear_log();
    EXPECT_TRUE(refused_cleanly(load_image("huge.jpg", &t), t));
    EXPECT_NE(std::string::npos, last_error().find("is not a readable JPEG file")) << last_error();
    EXPECT_LT(peak_rss_mib() - before, 256) << "peak memory grew from " << before << " MiB";
}
