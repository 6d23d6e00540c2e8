#pragma once
// libcurl's global state for test programs, set up once before main runs (and so before any thread), as the
// program's own main does. Include this in test files that send HTTP requests.

namespace test_support {

struct CurlGlobal {
    CurlGlobal();
    ~CurlGlobal();
    CurlGlobal(const CurlGlobal&) = delete;
    CurlGlobal& operator=(const CurlGlobal&) = delete;
};

inline const CurlGlobal curl_global;

}  // namespace test_support
