#pragma once
// URL helpers shared by every caller of outside services: joining a base address and a path, building query
// strings, and telling loopback origins (the only ones that may be overridden or reached over plain http)
// from everything else.

#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace runtime::url {

// base + "/" + path with exactly one "/" between them, whatever slashes either side brings.
[[nodiscard]] std::string join(std::string_view base, std::string_view path);

using QueryParam = std::pair<std::string_view, std::string_view>;
// The URL with "key=value" pairs appended in the given order, keys and values encoded as URL components.
[[nodiscard]] std::string with_query(std::string_view url, std::span<const QueryParam> params);

// A host as it appears in a URL: localhost, a name under .localhost, 127.0.0.0/8 or [::1].
[[nodiscard]] bool is_loopback_host(std::string_view host);

// True for an absolute http or https URL whose host is a loopback host. Userinfo and other tricks that make
// a URL merely look like it points at loopback do not count.
[[nodiscard]] bool is_loopback_origin(std::string_view url);

// A loopback origin with at most a path after it: no userinfo, query or fragment. What a base address
// override must look like.
[[nodiscard]] bool is_loopback_base(std::string_view url);

}  // namespace runtime::url
