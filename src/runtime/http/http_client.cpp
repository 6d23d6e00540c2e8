/*
 * Bridges coroutines to the transfer engine. send and send_streaming both go through
 * await_transfer, which packs the request, the chunk callback and a completion into a Transfer and
 * submits it to Impl. The completion posts the result back to the awaiting coroutine's executor,
 * and a cancellation travels the other way by transfer id.
 */
#include "runtime/http/http_client.h"

#include <boost/asio/associated_cancellation_slot.hpp>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/execution/outstanding_work.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/prefer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "runtime/http/http_engine.h"

namespace runtime {

namespace asio = boost::asio;

namespace {

// Nothing is sent until the awaitable is awaited. The client is held by reference and must outlive
// the wait.
asio::awaitable<HttpResult> await_transfer(HttpClient::Impl& impl, HttpRequest request,
                                           HttpChunkCallback on_chunk) {
    // Capturing by reference works because the parameters live in this coroutine's frame, which
    // stays suspended until the result arrives.
    auto initiate = [&impl, &request, &on_chunk](auto handler) {
        // The awaiting coroutine's executor receives the result; tracked work keeps its io_context running
        // while the request is out.
        auto executor =
            asio::prefer(asio::get_associated_executor(handler), asio::execution::outstanding_work.tracked);
        // The slot and the executor are read from the handler before it is moved into the
        // completion below.
        auto slot = asio::get_associated_cancellation_slot(handler);
        const std::uint64_t id = impl.next_transfer_id();
        if (slot.is_connected()) {
            // A stopped caller ends its request at once instead of at the request's time limit. The handler
            // runs on the caller's executor, as the completion below does, so the two never overlap.
            slot.assign([route = impl.cancel_route(), id](asio::cancellation_type type) {
                // A request for total cancellation alone is ignored, because a request that is
                // already out cannot promise to have had no effect.
                if ((type & (asio::cancellation_type::terminal | asio::cancellation_type::partial)) !=
                    asio::cancellation_type::none) {
                    route->cancel(id);
                }
            });
        }
        auto complete = [handler = std::move(handler), executor, slot](HttpResult result) mutable {
            // Posting keeps the caller's code off the thread that finishes the transfer.
            asio::post(executor, [handler = std::move(handler), slot, result = std::move(result)]() mutable {
                // The request is over: the caller's later cancellations are no longer its concern.
                if (slot.is_connected()) {
                    // Must come before the handler resumes the coroutine, whose next operation may
                    // install its own cancellation in the same slot.
                    slot.clear();
                }
                std::move(handler)(std::move(result));
            });
        };
        // Submitting comes last, with cancellation already in place, since the transfer may finish
        // at any moment from here on.
        impl.submit(std::make_unique<http::Transfer>(id, std::move(request), std::move(on_chunk),
                                                     std::move(complete)));
    };
    co_return co_await asio::async_initiate<decltype(asio::use_awaitable), void(HttpResult)>(
        std::move(initiate), asio::use_awaitable);
}

}  // namespace

std::string_view http_error_code(HttpError error) {
    switch (error) {
        case HttpError::timeout:
            return "timeout";
        case HttpError::connect:
            return "connect";
        case HttpError::tls:
            return "tls";
        case HttpError::redirect:
            return "redirect";
        case HttpError::aborted:
            return "aborted";
        case HttpError::cancelled:
            return "cancelled";
        case HttpError::other:
            return "other";
    }
    // Reached only by a value outside the enum. Leaving out a default lets the compiler warn about
    // a new enumerator without a case.
    return "other";
}

// Compares exactly, so a name with capitals finds nothing among the lower-cased ones. The view
// points into this response's headers and must not outlive them.
std::optional<std::string_view> HttpResponse::header(std::string_view lower_name) const {
    for (const auto& [name, value] : headers) {
        if (name == lower_name) {
            return value;
        }
    }
    return std::nullopt;
}

HttpClient::HttpClient(HttpClientOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}

// Stopping comes first, while impl_ is still whole.
HttpClient::~HttpClient() {
    stop();
}

void HttpClient::stop() {
    impl_->stop();
}

asio::awaitable<HttpResult> HttpClient::send(HttpRequest request) {
    // The empty callback selects the collected body.
    return await_transfer(*impl_, std::move(request), {});
}

asio::awaitable<HttpResult> HttpClient::send_streaming(HttpRequest request, HttpChunkCallback on_chunk) {
    return await_transfer(*impl_, std::move(request), std::move(on_chunk));
}

}  // namespace runtime
