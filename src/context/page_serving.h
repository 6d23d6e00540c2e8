#pragma once
// Answers the window's requests on the application scheme from the embedded table, and names content
// types for it and for the asset protocol.

#include <optional>
#include <string>
#include <string_view>

#include "context/assets.h"

namespace context {

struct PageResponse {
    std::string path;  // the table entry that answered
    std::string body;
    std::string content_type;
};

// `request_path` is the URL's path still percent-encoded (a query or fragment is ignored). One trailing
// "/" is removed, the rest decoded; then the path, path + ".html", path + "/index.html" and "/index.html"
// are tried in turn, and the first entry that decompresses answers. Nothing only when none does.
[[nodiscard]] std::optional<PageResponse> serve_page(const AssetTable& table, std::string_view request_path);

// The content type: a known file signature decides first (skipped for ".svg"), then the extension.
[[nodiscard]] std::string_view content_type(std::string_view path, std::string_view content);

}  // namespace context
