#include "runtime/http/http_transfer.h"

#include <algorithm>
#include <string>
#include <vector>

#include "runtime/http/url.h"
#include "runtime/text/unicode.h"

namespace runtime::http {

namespace {

constexpr long kMaxRedirects = 10;

std::string_view trim_header_space(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

}  // namespace

Transfer::Transfer(std::uint64_t id, HttpRequest request, HttpChunkCallback on_chunk, Completion complete)
    : id_(id), request_(std::move(request)), on_chunk_(std::move(on_chunk)), complete_(std::move(complete)) {}

bool Transfer::prepare(const HttpClientOptions& options, CURLSH* share, curl::Easy reuse) {
    easy_ = reuse ? std::move(reuse) : curl::Easy(curl_easy_init());
    CURL* e = easy_.get();
    if (e == nullptr) {
        return false;
    }
    const bool loopback = url::is_loopback_origin(request_.url);
    const auto limit = std::max<long long>(request_.timeout.value_or(options.timeout).count(), 1);

    bool ok = true;
    const auto set = [&](CURLoption option, auto value) {
        ok = ok && curl_easy_setopt(e, option, value) == CURLE_OK;
    };
    set(CURLOPT_URL, request_.url.c_str());
    set(CURLOPT_PRIVATE, static_cast<void*>(this));
    set(CURLOPT_NOSIGNAL, 1L);
    // A name lookup runs on a thread of curl's own. A transfer that ends while its lookup still waits on a
    // name server (its time limit, a cancellation, the client's end) would have curl join that thread, for
    // as long as the system resolver keeps trying, inside the call that ended it, with the client's lock
    // held: every other request would wait with it. This lets curl leave the thread behind instead; the
    // thread owns what it uses and frees it when its lookup returns, and lookups stay the system's own (the
    // hosts file first).
    set(CURLOPT_QUICK_EXIT, 1L);
    set(CURLOPT_USERAGENT, options.user_agent.c_str());
    set(CURLOPT_TIMEOUT_MS, static_cast<long>(limit));
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    set(CURLOPT_FOLLOWLOCATION, 1L);
    set(CURLOPT_MAXREDIRS, kMaxRedirects);
    // Plain http is for test peers on this machine only; redirects out of the internet stay on TLS.
    set(CURLOPT_REDIR_PROTOCOLS_STR, loopback ? "http,https" : "https");
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
    if (request_.url.starts_with("https:")) {
        // Wait for a TLS connection being set up to the same host to learn whether it multiplexes (HTTP/2)
        // instead of opening a second one. Plain http cannot multiplex here (no h2c), and there waiting would
        // hold every request behind the first reply.
        set(CURLOPT_PIPEWAIT, 1L);
    }
    set(CURLOPT_ACCEPT_ENCODING, "");
    set(CURLOPT_SHARE, share);
    if (loopback) {
        // A proxy from the environment must never see (or break) traffic to this machine.
        set(CURLOPT_NOPROXY, "*");
    }
    set(CURLOPT_HEADERFUNCTION, &Transfer::on_header);
    set(CURLOPT_HEADERDATA, static_cast<void*>(this));
    set(CURLOPT_WRITEFUNCTION, &Transfer::on_body);
    set(CURLOPT_WRITEDATA, static_cast<void*>(this));

    if (request_.method == "GET") {
        set(CURLOPT_HTTPGET, 1L);
    } else if (request_.method == "HEAD") {
        set(CURLOPT_NOBODY, 1L);
    } else {
        set(CURLOPT_CUSTOMREQUEST, request_.method.c_str());
    }
    if (!request_.body.empty() || request_.method == "POST") {
        set(CURLOPT_POSTFIELDS, request_.body.data());
        set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request_.body.size()));
    }

    // No "Expect: 100-continue" round trip for larger bodies.
    std::vector<std::string> lines{"Expect:"};
    for (const auto& [name, value] : request_.headers) {
        // curl's spelling of a header with an empty value is "Name;".
        std::string line = name;
        line += value.empty() ? ";" : ": ";
        line += value;
        lines.push_back(std::move(line));
    }
    // curl drops a header that it would add itself when the list names it with nothing after the colon.
    for (const auto& name : request_.suppressed_headers) {
        lines.push_back(name + ":");
    }
    curl::Slist list;
    for (const std::string& line : lines) {
        // A failed append leaves the list as it was (and `list` frees it); a good one gives its head, which
        // is new only for the first line.
        curl_slist* grown = curl_slist_append(list.get(), line.c_str());
        if (grown == nullptr) {
            return false;
        }
        static_cast<void>(list.release());
        list.reset(grown);
    }
    header_list_ = std::move(list);
    set(CURLOPT_HTTPHEADER, header_list_.get());
    return ok;
}

std::size_t Transfer::on_header(char* data, std::size_t size, std::size_t count, void* self) {
    auto& t = *static_cast<Transfer*>(self);
    const std::string_view line(data, size * count);
    if (line.starts_with("HTTP/")) {
        // A new reply begins (after a redirect or an interim 1xx): only the final one is kept.
        t.response_.status = 0;
        t.response_.headers.clear();
        t.response_.body.clear();
        t.head_status_ = 0;
        return size * count;
    }
    if (line == "\r\n" || line == "\n") {
        // The blank line ends a head; an interim 1xx head is followed by another one.
        t.refresh_status();
        if (t.response_.status >= 200) {
            t.head_status_ = t.response_.status;
        }
        return size * count;
    }
    const auto colon = line.find(':');
    if (colon != std::string_view::npos && colon > 0) {
        t.response_.headers.emplace_back(unicode::to_lower_ascii(trim_header_space(line.substr(0, colon))),
                                         std::string(trim_header_space(line.substr(colon + 1))));
    }
    return size * count;
}

std::size_t Transfer::on_body(char* data, std::size_t size, std::size_t count, void* self) {
    auto& t = *static_cast<Transfer*>(self);
    const std::string_view bytes(data, size * count);
    if (!t.on_chunk_) {
        t.response_.body.append(bytes);
        return bytes.size();
    }
    t.refresh_status();
    bool go_on = false;
    try {
        go_on = t.on_chunk_(HttpChunk{t.response_.status, t.response_.headers, bytes});
    } catch (...) {
        // An exception must not cross curl's C frames; a throwing callback stops the transfer like a refusal.
        go_on = false;
    }
    if (!go_on) {
        t.aborted_ = true;
        return CURL_WRITEFUNC_ERROR;
    }
    return bytes.size();
}

void Transfer::refresh_status() {
    long code = 0;
    if (curl_easy_getinfo(easy_.get(), CURLINFO_RESPONSE_CODE, &code) == CURLE_OK && code > 0 &&
        code < 65536) {
        response_.status = static_cast<std::uint16_t>(code);
    }
}

HttpError Transfer::classify(CURLcode code, bool aborted_by_callback, long redirects) {
    switch (code) {
        case CURLE_OPERATION_TIMEDOUT:
            return HttpError::timeout;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_CONNECT:
            return HttpError::connect;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_SSL_CRL_BADFILE:
        case CURLE_SSL_ENGINE_NOTFOUND:
        case CURLE_SSL_ENGINE_SETFAILED:
        case CURLE_SSL_ENGINE_INITFAILED:
        case CURLE_SSL_SHUTDOWN_FAILED:
        case CURLE_USE_SSL_FAILED:
            return HttpError::tls;
        case CURLE_TOO_MANY_REDIRECTS:
            return HttpError::redirect;
        case CURLE_UNSUPPORTED_PROTOCOL:
            return redirects > 0 ? HttpError::redirect : HttpError::other;
        case CURLE_WRITE_ERROR:
            return aborted_by_callback ? HttpError::aborted : HttpError::other;
        default:
            return HttpError::other;
    }
}

void Transfer::finish(CURLcode code) {
    if (code != CURLE_OK) {
        long redirects = 0;
        curl_easy_getinfo(easy_.get(), CURLINFO_REDIRECT_COUNT, &redirects);
        fail(classify(code, aborted_, redirects));
        return;
    }
    refresh_status();
    complete_(HttpResult(std::move(response_)));
}

curl::Easy Transfer::take_easy() {
    if (easy_) {
        curl_easy_reset(easy_.get());
    }
    return std::move(easy_);
}

void Transfer::fail(HttpError error) {
    complete_(std::unexpected(HttpFailure(error, head_status_)));
}

}  // namespace runtime::http
