// A runtime as an owner that a test's io thread ends with; apart from io_thread.cpp, which builds without the
// runtime's headers.
#include "runtime/async/async.h"
#include "support/io_thread.h"

namespace test_support {

IoThread::Reach::Reach(runtime::Runtime& runtime)
    : join([&runtime] {
          runtime.stop();
          runtime.join();
      }),
      shutdown([&runtime] { runtime.shutdown(); }) {}

}  // namespace test_support
