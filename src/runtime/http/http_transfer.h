#pragma once
// One request inside the HTTP client: its curl easy handle, the reply being collected, and the completion
// that hands the result back to the waiting caller. Used only on the client's thread once submitted.

#include <cstdint>
#include <functional>
#include <memory>

#include "runtime/http/curl_handles.h"
#include "runtime/http/http_client.h"

namespace runtime::http {

class Transfer {
  public:
    using Completion = std::move_only_function<void(HttpResult)>;

    // `id` names the transfer to the client for a cancellation (see HttpClient::Impl::cancel).
    Transfer(std::uint64_t id, HttpRequest request, HttpChunkCallback on_chunk, Completion complete);

    [[nodiscard]] std::uint64_t id() const { return id_; }

    // Sets up the easy handle with the client's policy (time limit, redirects, TLS, proxy, user agent),
    // reusing `reuse` (a handle that curl_easy_reset has cleared) when given. Returns false when curl refuses
    // an option; the transfer is then completed with HttpError::other.
    [[nodiscard]] bool prepare(const HttpClientOptions& options, CURLSH* share, curl::Easy reuse);
    [[nodiscard]] CURL* easy() const { return easy_.get(); }
    // Hands the easy handle back for reuse, already reset; the transfer must be out of the multi handle.
    [[nodiscard]] curl::Easy take_easy();

    // Delivers the outcome of curl's run of this transfer. Call once.
    void finish(CURLcode code);
    void fail(HttpError error);
    // Whether a final (non-1xx) reply head has been read completely, and its status.
    [[nodiscard]] std::uint16_t head_status() const { return head_status_; }

    // Maps curl's result to the client's error kinds; the transfer's own abort wins over a write error.
    [[nodiscard]] static HttpError classify(CURLcode code, bool aborted_by_callback, long redirects);

  private:
    static std::size_t on_header(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t on_body(char* data, std::size_t size, std::size_t count, void* self);
    void refresh_status();

    std::uint64_t id_;
    HttpRequest request_;
    HttpChunkCallback on_chunk_;
    Completion complete_;
    curl::Easy easy_;
    curl::Slist header_list_;
    HttpResponse response_;
    bool aborted_ = false;
    std::uint16_t head_status_ = 0;
};

}  // namespace runtime::http
