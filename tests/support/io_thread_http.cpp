// An HTTP client as an owner that a test's io thread ends with: its thread completes requests onto their
// callers' contexts.
#include "runtime/http/http_client.h"
#include "support/io_thread.h"

namespace test_support {

IoThread::Reach::Reach(runtime::HttpClient& http) : join([&http] { http.stop(); }) {}

}  // namespace test_support
