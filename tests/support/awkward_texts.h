#pragma once
// Texts that a hand-written JSON writer most easily gets wrong: every escape, control bytes, text beyond
// ASCII and bytes that are not UTF-8 at all (names come from outside: Steam and the Steam client's files).

#include <string>
#include <vector>

namespace test_support {

inline const std::vector<std::string>& awkward_texts() {
    static const std::vector<std::string> kTexts = {
        "",
        "Portal 2",
        "say \"hi\" \\ back/slash",
        std::string("tab\tnew\nline\rret\bbs\fff\x01\x1f") + std::string(1, '\0') + "nul",
        "caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x8E\xAE \x7F",
        "bad \xFF byte",
        "cut \xE2\x80",
        "\xC3",
    };
    return kTexts;
}

}  // namespace test_support
