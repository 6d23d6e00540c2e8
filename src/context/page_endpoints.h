#pragma once
// The outside addresses the page builds links and image addresses from, taken from the endpoints table so
// that an override (a test's loopback fake) reaches the page too: a script that defines them before the
// page's own code runs, and the image source the page's policy must admit for them.

#include <string>
#include <string_view>

#include "runtime/http/endpoints.h"

namespace context {

// Defines the read-only global window.__LUMENHAVEN_ENDPOINTS__ with steamMedia (the image CDN),
// steamStore and steamCommunity, each a base address without a trailing "/".
[[nodiscard]] std::string page_endpoints_script(const runtime::Endpoints& endpoints);

// The page's HTML with the image CDN's origin added to its policy's image sources when that origin is plain
// http (an override on this machine); an https one is among the sources already, and the HTML stays as is.
[[nodiscard]] std::string with_image_source(std::string html, const runtime::Endpoints& endpoints);

}  // namespace context
