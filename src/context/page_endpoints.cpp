/*
 * Carries the configured Steam addresses into the page, as a script that defines a frozen global
 * and as an extra image source in the HTML's policy.
 */
#include "context/page_endpoints.h"

#include <nlohmann/json.hpp>

namespace context {

// The dump is compact and pure ASCII, and bytes that are not valid UTF-8 are replaced instead of
// making it throw.
std::string page_endpoints_script(const runtime::Endpoints& endpoints) {
    nlohmann::ordered_json bases;
    bases["steamMedia"] = endpoints.base(runtime::Endpoint::steam_media);
    bases["steamStore"] = endpoints.base(runtime::Endpoint::steam_store);
    bases["steamCommunity"] = endpoints.base(runtime::Endpoint::steam_community);
    // dump() escapes quotes, backslashes and control characters, so no value can end its literal.
    return "Object.defineProperty(window, '__LUMENHAVEN_ENDPOINTS__', {value: Object.freeze(" +
           bases.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace) +
           "), writable: false, configurable: false, enumerable: false});\n";
}

std::string with_image_source(std::string html, const runtime::Endpoints& endpoints) {
    constexpr std::string_view kPlain = "http://";
    constexpr std::string_view kImages = "img-src ";
    const std::string_view base = endpoints.base(runtime::Endpoint::steam_media);
    if (!base.starts_with(kPlain)) {
        return html;
    }
    const std::string_view origin = base.substr(0, base.find('/', kPlain.size()));
    const auto at = html.find(kImages);
    // Only the first "img-src " is extended; HTML without one is returned unchanged.
    if (at != std::string::npos) {
        html.insert(at + kImages.size(), std::string(origin) + " ");
    }
    return html;
}

}  // namespace context
