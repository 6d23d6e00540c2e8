#pragma once
// A reader for Valve's text KeyValues (the Steam client's .vdf and .acf files). Our own, because the format
// is small, has no library here, and our callers need its leniency pinned down exactly:
//  - tokens: "quoted" strings with the escapes \\ \" \n \t (any other backslash stays as written), bare
//    words, braces, // comments to the end of the line; LF or CRLF; a leading UTF-8 byte-order mark;
//  - a file is a sequence of key/value pairs, a value being a string or a braced sequence of pairs;
//  - the whole file fails on invalid UTF-8, an unterminated string, unbalanced braces, a key without a
//    value, or nesting deeper than kMaxDepth.
// Lookups are case-sensitive and the first of repeated keys wins.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace steam_local::keyvalues {

inline constexpr std::size_t kMaxDepth = 64;

enum class ParseError { invalid_utf8, unterminated_string, unbalanced_braces, missing_value, too_deep };

[[nodiscard]] std::string_view to_string(ParseError error);

struct Entry;

class Value {
  public:
    [[nodiscard]] static Value text(std::string text);
    [[nodiscard]] static Value object(std::vector<Entry> entries);

    [[nodiscard]] bool is_object() const { return is_object_; }
    // Null unless the value is of that kind.
    [[nodiscard]] const std::string* as_text() const { return is_object_ ? nullptr : &text_; }
    [[nodiscard]] const std::vector<Entry>* as_object() const { return is_object_ ? &entries_ : nullptr; }

    // The first entry of this object named `key`; null when absent or when this is not an object.
    [[nodiscard]] const Value* find(std::string_view key) const;
    [[nodiscard]] const std::string* find_text(std::string_view key) const;
    [[nodiscard]] const Value* find_object(std::string_view key) const;

  private:
    bool is_object_ = false;
    std::string text_;
    std::vector<Entry> entries_;
};

struct Entry {
    std::string key;
    Value value;
};

// The top-level pairs of a file in file order, or the error that stopped the reader. Not std::expected:
// the fuzz harness builds this unit with clang 14, whose concepts level libstdc++ 12's <expected> refuses.
struct ParseResult {
    std::optional<ParseError> error;
    std::vector<Entry> entries;  // empty on error

    [[nodiscard]] bool ok() const { return !error.has_value(); }
};

[[nodiscard]] ParseResult parse(std::string_view text);

// Receives a file's pairs in file order as the reader meets them, for callers that keep only a few values
// and need no tree. Keys and texts are views that live until the call returns. Top-level pairs have depth 0.
class Visitor {
  public:
    virtual ~Visitor() = default;
    virtual void text(std::size_t depth, std::string_view key, std::string_view value) = 0;
    // An object value begins; its pairs follow at depth + 1 until close(depth).
    virtual void open(std::size_t depth, std::string_view key) = 0;
    virtual void close(std::size_t depth) = 0;
};

// Reads the whole text by parse's rules, handing each pair to `visitor`; the error that stopped it, if
// any (the visitor has then seen the pairs before the fault, and must drop them).
[[nodiscard]] std::optional<ParseError> walk(std::string_view text, Visitor& visitor);

// The object value of the first top-level pair, whatever its name ("AppState", "libraryfolders", ...);
// null when the file is empty or starts with a string value.
[[nodiscard]] const Value* root_object(const std::vector<Entry>& top);

}  // namespace steam_local::keyvalues
