#pragma once
// A system that cannot start one more thread, for the paths that must survive it.

#include <cstddef>

#include <gtest/gtest.h>
#include <pthread.h>

namespace test_support {

// While it lives, no new thread of this process can start: the default stack of a new thread is larger
// than any address space, so its start fails as it does when the system runs out of threads or memory.
class NoNewThreads {
  public:
    NoNewThreads() {
        EXPECT_EQ(pthread_getattr_default_np(&saved_), 0);
        pthread_attr_t huge;
        pthread_attr_init(&huge);
        EXPECT_EQ(pthread_attr_setstacksize(&huge, std::size_t{1} << 60), 0);
        EXPECT_EQ(pthread_setattr_default_np(&huge), 0);
        pthread_attr_destroy(&huge);
    }
    ~NoNewThreads() {
        EXPECT_EQ(pthread_setattr_default_np(&saved_), 0);
        pthread_attr_destroy(&saved_);
    }
    NoNewThreads(const NoNewThreads&) = delete;
    NoNewThreads& operator=(const NoNewThreads&) = delete;

  private:
    pthread_attr_t saved_{};
};

}  // namespace test_support
