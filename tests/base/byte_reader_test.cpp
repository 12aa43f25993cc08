// The bounded little-endian reader that the picture and model readers
// share: values, a sticky failure past the end, bytes taken in place.
#include "base/byte_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using bytes = std::vector<uint8_t>;

TEST(ByteReader, ReadsLittleEndianValues) {
    const bytes data = {0x01, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0xFE, 0xFF, 0x00, 0x00, 0x80, 0x3F};
    byte_reader in(data.data(), data.size());
    EXPECT_EQ(in.u8(), 0x01);
    EXPECT_EQ(in.u16(), 0x1234);
    EXPECT_EQ(in.u32(), 0x12345678u);
    EXPECT_EQ(in.i16(), -2);
    EXPECT_EQ(in.f32(), 1.0f);
    EXPECT_TRUE(in.ok());
    EXPECT_EQ(in.remaining(), 0u);
}

TEST(ByteReader, FailureIsStickyAndReadsPastTheEndGiveZero) {
    const bytes data = {1, 2, 3};
    byte_reader in(data.data(), data.size());
    EXPECT_EQ(in.u16(), 0x0201);
    EXPECT_EQ(in.u32(), 0u);  // only one byte left
    EXPECT_TRUE(in.failed());
    EXPECT_EQ(in.u8(), 0);  // the position went to the end
    EXPECT_FALSE(in.ok());

    byte_reader blocks(data.data(), data.size());
    unsigned char out[4] = {9, 9, 9, 9};
    EXPECT_FALSE(blocks.bytes(out, 4));
    EXPECT_EQ(bytes(out, out + 4), bytes(4, 0));
    byte_reader seeking(data.data(), data.size());
    EXPECT_TRUE(seeking.seek(3));
    EXPECT_EQ(seeking.take(0), data.data() + 3);
    EXPECT_EQ(seeking.take(1), nullptr);
    EXPECT_FALSE(seeking.seek(4));
    EXPECT_TRUE(seeking.failed());
}

TEST(ByteReader, TakesBytesInPlace) {
    const bytes data = {1, 2, 3, 4, 5};
    byte_reader in(data.data(), data.size());
    in.skip(1);
    const unsigned char* p = in.take(3);
    ASSERT_EQ(p, data.data() + 1);
    EXPECT_EQ(in.tell(), 4u);
    EXPECT_TRUE(in.has(1));
    EXPECT_FALSE(in.has(2));
}

}  // namespace
