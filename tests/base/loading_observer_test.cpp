// The loading's watch: what the observer is told as files start (a number
// that never goes down, a total given once nothing can add to it, never
// changed after), and its stop question (asked until it says yes, then yes
// without asking until the scope ends). Without an observer nothing counts.
#include "base/loading_observer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Records what it is told; answers yes to the stop question from the
// yes_from-th asking on (never when 0).
struct recording_observer : loading_observer {
    bool stop_wanted() override { return ++asked >= yes_from && yes_from > 0; }
    void file_starts(const char* file, int number, int total) override {
        files.push_back(file);
        told.emplace_back(number, total);
    }
    int yes_from = 0;
    int asked = 0;
    std::vector<std::string> files;
    std::vector<std::pair<int, int>> told;  // number, total (0: not known)
};

using told_list = std::vector<std::pair<int, int>>;

}  // namespace

TEST(LoadingObserver, TheNumberNeverGoesBackAndTheTotalComesOnceNothingCanAddToIt) {
    const struct {
        const char* plan;
        std::function<void()> load;
        told_list told;
    } cases[] = {
        {"the program's: the ground, then a model naming two skins",
         [] {
             loading_expects(2, 1);
             loading_starts("ground");
             loading_starts("model");
             loading_names(2);
             loading_starts("skin 1");
             loading_starts("skin 2");
         },
         {{1, 0}, {2, 0}, {3, 4}, {4, 4}}},
        {"every file known at once",
         [] {
             loading_expects(3);
             for (const char* f : {"a", "b", "c"}) loading_starts(f);
         },
         {{1, 3}, {2, 3}, {3, 3}}},
        {"a model naming no skin",
         [] {
             loading_expects(2, 1);
             loading_starts("ground");
             loading_starts("model");
             loading_names(0);
         },
         {{1, 0}, {2, 0}}},
        {"two files naming others, the total once both have",
         [] {
             loading_expects(2, 2);
             loading_starts("model 1");
             loading_names(1);
             loading_starts("model 2");
             loading_names(1);
             loading_starts("skin 1");
             loading_starts("skin 2");
         },
         {{1, 0}, {2, 0}, {3, 4}, {4, 4}}},
        {"a plan that left files out: no total raised, none after",
         [] {
             loading_expects(1);
             loading_starts("model");
             loading_names(2);  // not announced as naming any
             loading_starts("skin 1");
             loading_expects(5);
             loading_starts("skin 2");
         },
         {{1, 1}, {2, 0}, {3, 0}}},
        {"files started with no plan",
         [] {
             loading_starts("a");
             loading_starts("b");
         },
         {{1, 0}, {2, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plan);
        recording_observer seen;
        {
            const loading_observer_scope scope(&seen);
            c.load();
        }
        EXPECT_EQ(c.told, seen.told);
        // What a title shows from it: the number goes up by one, and a
        // total, once given, stays and is never passed.
        int total = 0;
        for (size_t i = 0; i < seen.told.size(); ++i) {
            EXPECT_EQ(int(i) + 1, seen.told[i].first);
            if (total > 0 && seen.told[i].second > 0) {
                EXPECT_EQ(total, seen.told[i].second);
            }
            if (seen.told[i].second > 0) {
                EXPECT_LE(seen.told[i].first, seen.told[i].second);
                total = seen.told[i].second;
            }
        }
    }
}

TEST(LoadingObserver, WithoutAnObserverNothingCountsAndEachScopeCountsFromNothing) {
    EXPECT_FALSE(stop_requested());
    loading_expects(3, 1);  // told to no one, and not remembered
    loading_starts("unwatched");
    loading_names(4);
    recording_observer first;
    {
        const loading_observer_scope scope(&first);
        loading_expects(2);
        loading_starts("a");
    }
    loading_starts("after the scope");
    recording_observer second;
    {
        const loading_observer_scope scope(&second);
        loading_starts("b");
    }
    EXPECT_EQ((told_list{{1, 2}}), first.told);
    EXPECT_EQ((std::vector<std::string>{"a"}), first.files);
    EXPECT_EQ((told_list{{1, 0}}), second.told);
}

TEST(LoadingObserver, AYesToTheStopQuestionStaysUntilTheScopeEnds) {
    recording_observer watch;
    watch.yes_from = 3;
    {
        const loading_observer_scope scope(&watch);
        EXPECT_FALSE(stop_requested());
        EXPECT_FALSE(stop_requested());
        EXPECT_TRUE(stop_requested());
        for (int i = 0; i < 5; ++i) EXPECT_TRUE(stop_requested());
        EXPECT_EQ(3, watch.asked) << "asked again after its yes";
    }
    EXPECT_FALSE(stop_requested()) << "a yes outlived its scope";
    recording_observer never;
    const loading_observer_scope scope(&never);
    EXPECT_FALSE(stop_requested());
    EXPECT_EQ(1, never.asked);
}
