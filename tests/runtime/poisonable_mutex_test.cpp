#include "runtime/async/poisonable_mutex.h"

#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

namespace {

using runtime::PoisonableMutex;

TEST(PoisonableMutex, OnlyAnExceptionLeavingTheLockedScopePoisons) {
    PoisonableMutex normal_exit;
    { PoisonableMutex::Guard guard(normal_exit); }
    EXPECT_FALSE(normal_exit.poisoned());

    PoisonableMutex caught_inside;
    {
        PoisonableMutex::Guard guard(caught_inside);
        try {
            throw std::runtime_error("handled while locked");
        } catch (const std::exception&) {
        }
    }
    EXPECT_FALSE(caught_inside.poisoned());

    PoisonableMutex escaped;
    try {
        PoisonableMutex::Guard guard(escaped);
        throw std::runtime_error("escapes the locked scope");
    } catch (const std::exception&) {
    }
    EXPECT_TRUE(escaped.poisoned());
    PoisonableMutex::Guard later(escaped);
    EXPECT_TRUE(later.poisoned());
}

// A lock taken and released normally inside a destructor that runs during unwinding did not see the
// exception start: it must not poison.
TEST(PoisonableMutex, LockTakenDuringUnrelatedUnwindingStaysClean) {
    PoisonableMutex mutex;
    struct LocksOnDestruction {
        PoisonableMutex& mutex;
        ~LocksOnDestruction() { PoisonableMutex::Guard guard(mutex); }
    };
    try {
        LocksOnDestruction locker{mutex};
        throw std::runtime_error("unrelated");
    } catch (const std::exception&) {
    }
    EXPECT_FALSE(mutex.poisoned());
}

TEST(PoisonableMutex, PoisonIsSeenByOtherThreadsAndLockIsReleased) {
    PoisonableMutex mutex;
    std::thread([&] {
        try {
            PoisonableMutex::Guard guard(mutex);
            throw std::runtime_error("thread fails while locked");
        } catch (const std::exception&) {
        }
    }).join();
    // The lock was released on the way out, so this does not block.
    PoisonableMutex::Guard guard(mutex);
    EXPECT_TRUE(guard.poisoned());
}

}  // namespace
