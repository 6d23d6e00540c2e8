/*
 * Turns setting texts into typed values or a yes/no answer, without touching the database or
 * keeping state. The number parsers share one scheme: drop a single leading plus, run
 * std::from_chars, then require that it used up the whole text. The list parsers are all or
 * nothing, so one bad entry refuses the whole text. The machine-name checks work on trimmed text,
 * so outer white space never counts towards the length.
 */
#include "settings/rules.h"

#include <charconv>
#include <system_error>

#include <nlohmann/json.hpp>

#include "runtime/text/json.h"
#include "runtime/text/unicode.h"
#include "settings/background_value.h"

namespace settings {

namespace {

constexpr std::size_t kMachineNameLimit = 64;

// Number of code points in valid UTF-8 (continuation bytes are not counted).
std::size_t count_code_points(std::string_view utf8) {
    std::size_t count = 0;
    for (const char c : utf8) {
        // A two-byte character such as 0xC3 0xA9 counts once: the first byte is counted and the
        // second is a continuation byte.
        if (!runtime::unicode::is_continuation_byte(c)) {
            ++count;
        }
    }
    return count;
}

// std::from_chars takes no leading "+", so one is dropped here; a sign after it stays an error.
std::string_view without_plus(std::string_view text, bool& ok) {
    ok = true;
    if (text.starts_with('+')) {
        text.remove_prefix(1);
        // Without this test "+-5" would become "-5" and be read as minus five.
        ok = !text.starts_with('-') && !text.starts_with('+');
    }
    return text;
}

}  // namespace

std::optional<bool> parse_opt_bool(const std::optional<std::string>& text) {
    // An absent text equals neither literal, so it falls through to the empty result.
    if (text == "1") {
        return true;
    }
    if (text == "0") {
        return false;
    }
    return std::nullopt;
}

std::optional<std::int64_t> parse_opt_i64(const std::optional<std::string>& text) {
    if (!text) {
        return std::nullopt;
    }
    bool ok = false;
    const std::string_view digits = without_plus(*text, ok);
    if (!ok || digits.empty()) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // "12x" converts to 12 but stops at the "x", so the end test refuses it; a number too large
    // for 64 bits sets ec instead.
    if (ec != std::errc() || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<double> parse_overlay_opacity(std::string_view text) {
    bool ok = false;
    const std::string_view number = without_plus(text, ok);
    if (!ok || number.empty()) {
        return std::nullopt;
    }
    double value = 0;
    // The general format takes plain and exponent notation, so "2.5e-1" reads as 0.25.
    const auto [end, ec] =
        std::from_chars(number.data(), number.data() + number.size(), value, std::chars_format::general);
    if (ec != std::errc() || end != number.data() + number.size()) {
        return std::nullopt;
    }
    if (!(value >= 0.0 && value <= 1.0)) {  // also refuses not-a-number
        return std::nullopt;
    }
    return value;
}

bool is_valid_theme_background(std::string_view text) {
    return text == "default" || custom_background_name(text).has_value();
}

std::optional<lighting::Theme> parse_theme(std::string_view text) {
    auto theme = lighting::theme_from_json_text(text);
    if (!theme || !lighting::theme_is_valid(*theme)) {
        return std::nullopt;
    }
    return std::move(*theme);
}

std::optional<std::vector<std::string>> parse_string_list(std::string_view text) {
    const auto value = runtime::json::parse(text, runtime::json::Duplicates::refuse);
    if (!value || !value->is_array()) {
        return std::nullopt;
    }
    std::vector<std::string> list;
    for (const auto& entry : *value) {
        if (!entry.is_string()) {
            // A single entry of another type discards what was collected: ["a",1] gives none,
            // while [] gives an empty list.
            return std::nullopt;
        }
        list.push_back(entry.get<std::string>());
    }
    return list;
}

std::optional<std::vector<std::string>> parse_lighting_sources(std::string_view text) {
    auto list = parse_string_list(text);
    if (!list) {
        return std::nullopt;
    }
    for (const auto& entry : *list) {
        if (!lighting::source_from_name(entry)) {
            return std::nullopt;
        }
    }
    return list;
}

bool is_valid_store_region(std::string_view text) {
    // The size test comes first so that both index accesses stay within the text.
    return text.size() == 2 && text[0] >= 'A' && text[0] <= 'Z' && text[1] >= 'A' && text[1] <= 'Z';
}

std::optional<std::string> trimmed_machine_name(std::string_view stored) {
    const std::string_view trimmed = runtime::unicode::trim(stored);
    if (trimmed.empty()) {
        return std::nullopt;
    }
    return std::string(trimmed);
}

bool is_valid_machine_name(std::string_view value) {
    // Decoding first gives count_code_points the valid UTF-8 it relies on.
    const std::string decoded = runtime::unicode::decode_lossy(value);
    return count_code_points(runtime::unicode::trim(decoded)) <= kMachineNameLimit;
}

std::string machine_name_from_host(std::string_view node_name) {
    const std::string decoded = runtime::unicode::decode_lossy(node_name);
    // Trimming before cutting keeps leading spaces from using up the 64 characters. The view
    // points into decoded, so the result is copied out on return.
    const std::string_view name =
        runtime::unicode::first_characters(runtime::unicode::trim(decoded), kMachineNameLimit);
    return name.empty() ? std::string("This computer") : std::string(name);
}

}  // namespace settings
