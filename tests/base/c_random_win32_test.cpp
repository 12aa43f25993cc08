// The Windows build draws glibc's rand() sequence, so that its world is the
// Linux build's: the figures below are glibc's (Debian 12).
#include "base/c_random.h"

#include <gtest/gtest.h>

#include <vector>

TEST(WindowsRandom, TheSequenceIsGlibcsUnseededAndSeeded) {
    const std::vector<int> first = {1804289383, 846930886, 1681692777, 1714636915, 1957747793,
                                    424238335,  719885386, 1649760492, 596516649,  1189641421};
    std::vector<int> drawn;
    for (size_t i = 0; i < first.size(); ++i) drawn.push_back(forest_rand());
    EXPECT_EQ(first, drawn) << "a program that never seeds";

    forest_srand(11);
    int value = 0;
    for (int i = 0; i < 100000; ++i) value = forest_rand();
    EXPECT_EQ(785148834, value) << "the 100000th after srand(11)";

    forest_srand(0);  // as srand(1)
    EXPECT_EQ(1804289383, forest_rand());
}
