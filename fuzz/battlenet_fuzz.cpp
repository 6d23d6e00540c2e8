// Feeds arbitrary bytes to the install-database decoder and the version-table reader. Besides crashes and
// sanitizer reports it checks that every decoded text is valid UTF-8 and that a table answer is a real
// value of the input (never empty).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "battlenet/product_db.h"
#include "battlenet/version_table.h"
#include "runtime/text/unicode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (const auto& install : battlenet::decode_product_db(bytes)) {
        for (const auto* text : {&install.uid, &install.product_code, &install.install_path, &install.region,
                                 &install.subfolder, &install.version, &install.build_config}) {
            if (!runtime::unicode::is_valid_utf8(*text)) {
                std::abort();
            }
        }
    }
    // The first line picks the region, the rest is the table.
    const auto split = bytes.find('\n');
    const auto region = bytes.substr(0, split == std::string_view::npos ? 0 : split);
    const auto table = split == std::string_view::npos ? bytes : bytes.substr(split + 1);
    if (const auto latest = battlenet::latest_build_config(table, region);
        latest && (latest->empty() || table.find(*latest) == std::string_view::npos)) {
        std::abort();
    }
    return 0;
}
