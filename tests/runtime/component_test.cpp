// The exit's component list: start in the order added, stop last-added first, and one overall bound that a
// component which never ends uses up without keeping the others from being asked to stop; the ones it made
// late are told apart from those asked only after the bound.
#include "runtime/async/component.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// What the components were asked, in order, and the deadline every join was given.
struct Journal {
    std::mutex mutex;
    std::vector<std::string> calls;
    std::vector<Clock::time_point> deadlines;

    void note(std::string call) {
        std::lock_guard lock(mutex);
        calls.push_back(std::move(call));
    }
};

class FakeComponent final : public runtime::Component {
  public:
    FakeComponent(std::string name, Journal& journal, bool ends)
        : name_(std::move(name)), journal_(journal), ends_(ends) {}

    [[nodiscard]] std::string_view name() const override { return name_; }
    void start() override { journal_.note("start " + name_); }
    void stop() override { journal_.note("stop " + name_); }
    [[nodiscard]] bool join(Clock::time_point deadline) override {
        journal_.note("join " + name_);
        {
            std::lock_guard lock(journal_.mutex);
            journal_.deadlines.push_back(deadline);
        }
        if (!ends_) {
            // Never ends: holds the caller until the deadline, as a stuck thread would.
            std::this_thread::sleep_until(deadline);
        }
        return ends_;
    }

  private:
    std::string name_;
    Journal& journal_;
    bool ends_;
};

TEST(ComponentList, StartsInOrderAndStopsInReverseWithinOneBound) {
    struct Case {
        const char* what;
        std::vector<bool> ends;  // of a, b, c
        std::vector<std::string_view> late;
        std::vector<std::string_view> asked_after_bound;
    };
    const std::vector<Case> cases = {
        {"all end", {true, true, true}, {}, {}},
        {"the middle one never ends", {true, false, true}, {"b"}, {}},
        {"the last added never ends", {true, true, false}, {"c"}, {}},
        // Only c held the exit; b and a were asked once the bound had passed and never waited for.
        {"none ends", {false, false, false}, {"c"}, {"b", "a"}},
    };
    const std::vector<std::string> names = {"a", "b", "c"};
    for (const auto& c : cases) {
        Journal journal;
        runtime::ComponentList list;
        for (std::size_t i = 0; i < names.size(); ++i) {
            list.add(std::make_unique<FakeComponent>(names[i], journal, c.ends[i]));
        }
        list.start();
        constexpr auto kBound = 50ms;
        const auto before = Clock::now();
        const auto left = list.stop(kBound);
        const auto after = Clock::now();

        EXPECT_EQ(left.late, c.late) << c.what;
        EXPECT_EQ(left.asked_after_bound, c.asked_after_bound) << c.what;
        EXPECT_EQ(left.empty(), c.late.empty() && c.asked_after_bound.empty()) << c.what;
        EXPECT_EQ(journal.calls, (std::vector<std::string>{"start a", "start b", "start c", "stop c",
                                                           "join c", "stop b", "join b", "stop a", "join a"}))
            << c.what;
        // One deadline for all: a late component leaves the ones before it only what is left of the bound.
        ASSERT_EQ(journal.deadlines.size(), 3u) << c.what;
        for (const auto deadline : journal.deadlines) {
            EXPECT_EQ(deadline, journal.deadlines.front()) << c.what;
        }
        EXPECT_GE(journal.deadlines.front(), before + kBound) << c.what;
        EXPECT_LE(journal.deadlines.front(), after + kBound) << c.what;
    }
}

TEST(ComponentList, ALaterStartStartsOnlyTheComponentsAddedSince) {
    Journal journal;
    runtime::ComponentList list;
    list.add(std::make_unique<FakeComponent>("a", journal, true));
    list.start();
    auto& added = list.add(std::make_unique<FakeComponent>("b", journal, true));
    EXPECT_EQ(added.name(), "b");
    list.start();
    EXPECT_EQ(journal.calls, (std::vector<std::string>{"start a", "start b"}));
}

}  // namespace
