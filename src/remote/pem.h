#pragma once
// A small line-based PEM reader: it finds the first section with one of the wanted labels and gives its
// decoded bytes. Written here rather than taken from OpenSSL because the stored identity must be read by
// exactly these rules: lines end at "\n" or "\r", sections of other labels are skipped, and a malformed
// section met before the wanted one ends the search. It does not look inside the bytes.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace remote {

struct PemSection {
    std::string label;
    std::vector<std::uint8_t> der;
};

// The first section whose label is one of `labels`; none when there is none, or when a section before it
// (or the section itself) is malformed: a missing or mismatched END line, or a body that is not base64.
[[nodiscard]] std::optional<PemSection> first_pem_section(std::string_view text,
                                                          std::initializer_list<std::string_view> labels);

}  // namespace remote
