#pragma once
// The HTTP client's thread: it owns the curl multi handle (the connection pool) and every running transfer.
// Other threads only hand it new transfers through a locked queue and wake it.

#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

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
    void run();
    void start_queued(std::vector<std::unique_ptr<http::Transfer>> incoming);
    void collect_finished();
    void cancel_all(std::vector<std::unique_ptr<http::Transfer>> queued);

    const HttpClientOptions options_;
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

    std::thread thread_;  // last: starts after everything above exists
};

}  // namespace runtime
