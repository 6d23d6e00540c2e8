/*
 * Gives each libcurl object a unique_ptr whose deleter calls the matching cleanup function, so it
 * is released on every way out of a scope.
 */
#pragma once
// Owning handles for libcurl objects. Nothing else calls curl's free functions.

#include <memory>

#include <curl/curl.h>

namespace runtime::curl {

struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct MultiDeleter {
    void operator()(CURLM* handle) const { curl_multi_cleanup(handle); }
};
// curl refuses to free a share that an easy handle still uses, so those handles must go first.
struct ShareDeleter {
    void operator()(CURLSH* handle) const { curl_share_cleanup(handle); }
};
// Frees every node from the head. An easy handle does not copy its header list, so the list must
// outlive the transfer.
struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct TextDeleter {
    void operator()(char* text) const { curl_free(text); }
};

using Easy = std::unique_ptr<CURL, EasyDeleter>;
using Multi = std::unique_ptr<CURLM, MultiDeleter>;
using Share = std::unique_ptr<CURLSH, ShareDeleter>;
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;
using Url = std::unique_ptr<CURLU, UrlDeleter>;
using Text = std::unique_ptr<char, TextDeleter>;

}  // namespace runtime::curl
