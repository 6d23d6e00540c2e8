#pragma once
// The HTTP client's thread: it owns the curl multi handle (the connection pool) and every running transfer.
// Other threads only hand it new transfers through a locked queue and wake it through the poller.
//
// The thread drives curl's socket interface from its own poller: curl says which descriptors it waits on
// and when its next timer is due, and the thread reports back only the descriptors that became ready, so the
// cost of one event does not grow with the number of requests in flight.

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/poller.h"
#include "runtime/curl_handles.h"
#include "runtime/http_client.h"
#include "runtime/http_transfer.h"

namespace runtime {

class HttpClient::Impl {
  public:
    explicit Impl(HttpClientOptions options);
    ~Impl();
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    // Any thread. After stop began the transfer completes at once with HttpError::cancelled.
    void submit(std::unique_ptr<http::Transfer> transfer);

  private:
    static int on_socket(CURL* easy, curl_socket_t socket, int what, void* self, void* socket_data);
    static int on_timer(CURLM* multi, long timeout_ms, void* self);

    void run();
    void wait_and_dispatch();
    void start_queued(std::vector<std::unique_ptr<http::Transfer>> incoming);
    void collect_finished();
    void cancel_all(std::vector<std::unique_ptr<http::Transfer>> queued);

    const HttpClientOptions options_;
    // Woken by submit() and the destructor from other threads; otherwise touched only by the client's thread.
    platform::Poller poller_;
    // Declared before multi_ so that the pool (and its connections) goes first at destruction.
    curl::Share share_;
    curl::Multi multi_;

    std::mutex mutex_;  // guards queue_ and stopping_
    std::vector<std::unique_ptr<http::Transfer>> queue_;
    bool stopping_ = false;

    // Touched only by the client's thread.
    std::unordered_map<CURL*, std::unique_ptr<http::Transfer>> running_;
    // Finished easy handles kept for reuse: a fresh handle costs several allocations and a 16 KiB buffer.
    std::vector<curl::Easy> idle_;
    // When curl's timer is due; none while curl has no timer.
    std::optional<std::chrono::steady_clock::time_point> timer_due_;

    std::thread thread_;  // last: starts after everything above exists
};

}  // namespace runtime
