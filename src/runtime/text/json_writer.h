#pragma once
// Compact JSON written straight into one string, for answers of tens of thousands of records: building them
// as JSON values first costs an allocation per member. The text is byte for byte what json::dump gives for
// the same value (nlohmann's escapes, invalid UTF-8 replaced by U+FFFD), so a reply can switch between the
// two without the page seeing a difference.

#include <algorithm>
#include <charconv>
#include <concepts>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace runtime::json {

class Writer {
  public:
    // `expected_bytes` reserves room up front; a good guess saves the copies of a growing string.
    explicit Writer(std::size_t expected_bytes = 0) { out_.reserve(expected_bytes); }

    void begin_object() { open('{'); }
    void end_object() { close('}'); }
    void begin_array() { open('['); }
    void end_array() { close(']'); }

    // A member's name. Names are the program's own constants: plain ASCII that needs no escape. Written in
    // one step with its comma and quotes: the big answers have hundreds of thousands of members.
    void key(std::string_view name) {
        const std::size_t comma = first_ ? 0 : 1;
        append_with(comma + name.size() + 3, [&](char* at) {
            if (comma != 0) {
                *at++ = ',';
            }
            *at++ = '"';
            at = std::copy(name.begin(), name.end(), at);
            *at++ = '"';
            *at++ = ':';
            return at;
        });
        first_ = true;
    }

    void string(std::string_view text);
    void boolean(bool value) {
        separate();
        out_ += value ? "true" : "false";
    }
    void null() {
        separate();
        out_ += "null";
    }
    template <std::integral T>
        requires(!std::same_as<T, bool>)
    void number(T value) {
        constexpr std::size_t kMostDigits = 21;  // a sign and the 20 digits of a 64-bit value
        const std::size_t comma = first_ ? 0 : 1;
        first_ = false;
        append_with(comma + kMostDigits, [&](char* at) {
            if (comma != 0) {
                *at++ = ',';
            }
            return std::to_chars(at, at + kMostDigits, value).ptr;
        });
    }

    // A value that a Writer wrote before (a text that many records repeat, written once).
    void written(std::string_view json_value) {
        separate();
        out_ += json_value;
    }

    // The value, or null when there is none.
    template <std::integral T>
        requires(!std::same_as<T, bool>)
    void number_or_null(const std::optional<T>& value) {
        value ? number(*value) : null();
    }
    void boolean_or_null(const std::optional<bool>& value) { value ? boolean(*value) : null(); }
    void string_or_null(const std::optional<std::string>& text) { text ? string(*text) : null(); }

    // A member with a plain value: text, a boolean, an integer, or an optional of one of them (null when
    // absent).
    void member(std::string_view name, std::string_view text) {
        key(name);
        string(text);
    }
    void member(std::string_view name, const std::string& text) { member(name, std::string_view(text)); }
    void member(std::string_view name, const std::optional<std::string>& text) {
        key(name);
        string_or_null(text);
    }
    template <class T>
        requires std::same_as<T, bool>
    void member(std::string_view name, T value) {
        key(name);
        boolean(value);
    }
    template <std::integral T>
        requires(!std::same_as<T, bool>)
    void member(std::string_view name, T value) {
        key(name);
        number(value);
    }
    template <std::integral T>
    void member(std::string_view name, const std::optional<T>& value) {
        key(name);
        if constexpr (std::same_as<T, bool>) {
            boolean_or_null(value);
        } else {
            number_or_null(value);
        }
    }

    [[nodiscard]] std::string take() && { return std::move(out_); }

  private:
    // Lets `write(char* at)` fill up to `most` bytes at the end of the text; it returns where it stopped.
    template <class Write>
    void append_with(std::size_t most, Write write) {
        const std::size_t end = out_.size();
        out_.resize_and_overwrite(end + most, [&](char* data, std::size_t) {
            return static_cast<std::size_t>(write(data + end) - data);
        });
    }

    void separate() {
        if (!first_) {
            out_ += ',';
        }
        first_ = false;
    }
    void open(char bracket) {
        separate();
        out_ += bracket;
        first_ = true;
    }
    void close(char bracket) {
        out_ += bracket;
        first_ = false;
    }

    std::string out_;
    // True right after an opening bracket or a key, where no comma goes; at the start, so that a top-level
    // value takes none either.
    bool first_ = true;
};

}  // namespace runtime::json
