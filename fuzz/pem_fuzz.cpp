// Feeds arbitrary text to the PEM reader that reads the remote server's stored identity. Besides crashes and
// sanitizer reports it checks that a section it finds carries one of the labels asked for.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "remote/pem.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto section = remote::first_pem_section(text, {"CERTIFICATE", "PRIVATE KEY"});
        section && section->label != "CERTIFICATE" && section->label != "PRIVATE KEY") {
        std::abort();
    }
    return 0;
}
