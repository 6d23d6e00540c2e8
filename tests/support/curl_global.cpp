/*
 * Ties libcurl's global set-up and cleanup to one object's lifetime, aborting if set-up fails.
 */
#include "support/curl_global.h"

#include <cstdlib>

#include <curl/curl.h>

namespace test_support {

CurlGlobal::CurlGlobal() {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        std::abort();
    }
}

CurlGlobal::~CurlGlobal() {
    curl_global_cleanup();
}

}  // namespace test_support
