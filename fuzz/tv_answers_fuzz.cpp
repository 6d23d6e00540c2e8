// Feeds arbitrary bytes to the readers of a television's answers (device-info and the apps list) and to the
// address reader of remote_tv_send. Besides crashes and sanitizer reports it checks that a tag's text is
// never empty, and that an address read back prints as exactly the text it came from.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "remote/tv/networks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    for (const std::string_view tag : {"user-device-name", "friendly-device-name", "model-name"}) {
        if (const auto text = remote::tv::xml_tag_text(body, tag); text && text->empty()) {
            std::abort();
        }
    }
    (void)remote::tv::has_channel(body);
    const std::string text(body.substr(0, 32));
    if (const auto address = remote::tv::parse_ipv4(text);
        address && remote::tv::ipv4_text(*address) != text) {
        std::abort();
    }
    return 0;
}
