/*
 * Reads Steam's nested key and value text, either as a stream of visitor calls or as a tree. walk
 * checks the encoding, then walk_pairs pulls tokens from a Lexer and reports each pair to the
 * Visitor, calling itself for each nested object. parse is walk with a TreeBuilder as the visitor,
 * and the Value lookups work on the tree it leaves. Strings reach the visitor as views that the
 * next pair may overwrite, so a visitor must copy what it keeps.
 */
#include "steam_local/keyvalues.h"

#include <utility>

#include "runtime/text/unicode.h"

namespace steam_local::keyvalues {
namespace {

enum class TokenKind { string, open, close, end };

// A string token is a view into the file's text, or into `unescaped` when it held escapes.
struct Token {
    // Tells an empty quoted string from the end of the text: both leave `text` empty, but only the
    // first is a string.
    TokenKind kind;
    std::string_view text;
    // `text` may point into this member, so copying or moving a token can leave the view on the
    // wrong buffer; walk_pairs fills its tokens in place.
    std::string unescaped;
};

// Cuts the text into tokens in one forward pass. It holds only a view, so the text must outlive
// the lexer and any token taken from it.
class Lexer {
  public:
    explicit Lexer(std::string_view text) : s_(text) {
        // A UTF-8 byte order mark would otherwise become part of the first bare key.
        if (s_.starts_with("\xEF\xBB\xBF")) {
            pos_ = 3;
        }
    }

    // Fills `token`; on a malformed string sets `error` and returns false.
    bool next(Token& token, ParseError& error) {
        skip_space_and_comments();
        token.text = {};
        if (pos_ >= s_.size()) {
            token.kind = TokenKind::end;
            return true;
        }
        const char c = s_[pos_];
        if (c == '{' || c == '}') {
            ++pos_;
            token.kind = c == '{' ? TokenKind::open : TokenKind::close;
            return true;
        }
        token.kind = TokenKind::string;
        if (c == '"') {
            if (!quoted(token)) {
                error = ParseError::unterminated_string;
                return false;
            }
            return true;
        }
        // What is left starts with neither a space, a quote, a brace nor "//", so bare() takes at
        // least one character and the lexer moves on.
        token.text = bare();
        return true;
    }

  private:
    static bool is_space(char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
    }

    void skip_space_and_comments() {
        while (pos_ < s_.size()) {
            if (is_space(s_[pos_])) {
                // A single slash is no comment; compare clamps its length at the end of the text,
                // so a last lone "/" is simply unequal.
                ++pos_;
            } else if (s_.compare(pos_, 2, "//") == 0) {
                const auto eol = s_.find('\n', pos_);
                pos_ = eol == std::string_view::npos ? s_.size() : eol + 1;
            } else {
                return;
            }
        }
    }

    bool quoted(Token& token) {
        ++pos_;  // opening quote
        // Nearly every string holds no backslash and is handed out as it stands in the text.
        const auto stop = s_.find_first_of("\"\\", pos_);
        if (stop == std::string_view::npos) {
            pos_ = s_.size();
            return false;
        }
        if (s_[stop] == '"') {
            token.text = s_.substr(pos_, stop - pos_);
            pos_ = stop + 1;
            return true;
        }
        // From the first backslash on, the string is built in the token's own buffer: the plain
        // part is copied at once, then the loop takes one character at a time. For the file text
        // "C:\\Games" the copy holds C: and the loop adds one backslash and Games.
        std::string& out = token.unescaped;
        out.assign(s_.substr(pos_, stop - pos_));
        pos_ = stop;
        while (pos_ < s_.size()) {
            const char c = s_[pos_++];
            if (c == '"') {
                token.text = out;
                return true;
            }
            // A backslash that is the last character of the text has nothing to escape; it is kept
            // and the string then fails as unterminated.
            if (c == '\\' && pos_ < s_.size()) {
                const char e = s_[pos_];
                switch (e) {
                    case '\\':
                        out.push_back('\\');
                        ++pos_;
                        // Continues the while loop, past the push_back below that would add the
                        // backslash as well.
                        continue;
                    case '"':
                        out.push_back('"');
                        ++pos_;
                        continue;
                    case 'n':
                        out.push_back('\n');
                        ++pos_;
                        continue;
                    case 't':
                        out.push_back('\t');
                        ++pos_;
                        continue;
                    default:
                        break;  // an unknown escape keeps its backslash
                }
            }
            out.push_back(c);
        }
        return false;
    }

    std::string_view bare() {
        const std::size_t start = pos_;
        while (pos_ < s_.size()) {
            const char c = s_[pos_];
            if (is_space(c) || c == '"' || c == '{' || c == '}') {
                break;
            }
            // A comment may follow a bare word without a space: abc//note gives abc, while a/b
            // stays one word.
            if (s_.compare(pos_, 2, "//") == 0) {
                break;
            }
            ++pos_;
        }
        return s_.substr(start, pos_ - start);
    }

    std::string_view s_;
    std::size_t pos_ = 0;
};

// Reads pairs until a closing brace (inside an object) or the end of the text (at top level).
bool walk_pairs(Lexer& lexer, std::size_t depth, Visitor& visitor, ParseError& error) {
    // Bounds the recursion, and with it the call stack, on deeply nested input. The visitor has by
    // then been told of the object that is one level too deep.
    if (depth > kMaxDepth) {
        error = ParseError::too_deep;
        return false;
    }
    const bool top_level = depth == 0;
    // Two tokens, since the key's view has to stay valid while the value is read. Each level of
    // recursion has its own pair, and the loop reuses their buffers.
    Token key;
    Token value;
    while (true) {
        if (!lexer.next(key, error)) {
            return false;
        }
        switch (key.kind) {
            case TokenKind::end:
                if (!top_level) {
                    error = ParseError::unbalanced_braces;
                }
                return top_level;
            case TokenKind::close:
                if (top_level) {
                    error = ParseError::unbalanced_braces;
                }
                return !top_level;
            case TokenKind::open:
                // An object where a key belongs.
                error = ParseError::missing_value;
                return false;
            case TokenKind::string:
                break;
        }
        if (!lexer.next(value, error)) {
            return false;
        }
        switch (value.kind) {
            case TokenKind::string:
                // For the text "a" { "b" "1" } the visitor sees open(0, a), text(1, b, 1),
                // close(0): an object is reported at the depth of its key, its pairs one deeper.
                visitor.text(depth, key.text, value.text);
                break;
            case TokenKind::open:
                visitor.open(depth, key.text);
                // On failure the matching close is never sent, so a visitor can be left with
                // objects still open.
                if (!walk_pairs(lexer, depth + 1, visitor, error)) {
                    return false;
                }
                visitor.close(depth);
                break;
            case TokenKind::close:
            case TokenKind::end:
                error = ParseError::missing_value;
                return false;
        }
    }
}

// Builds the tree of parse(): each open object collects its pairs until it closes.
class TreeBuilder final : public Visitor {
  public:
    explicit TreeBuilder(std::vector<Entry>& top) : top_(top) {}

    void text(std::size_t, std::string_view key, std::string_view value) override {
        entries().push_back(Entry{std::string(key), Value::text(std::string(value))});
    }
    void open(std::size_t, std::string_view key) override { open_.push_back(Open{std::string(key), {}}); }
    void close(std::size_t) override {
        // The finished object has to leave the stack before entries() is called, which then names
        // its parent's list, or the top one. Without the pop first, the object would be added to
        // itself.
        Open done = std::move(open_.back());
        open_.pop_back();
        entries().push_back(Entry{std::move(done.key), Value::object(std::move(done.entries))});
    }

  private:
    struct Open {
        std::string key;
        std::vector<Entry> entries;
    };
    std::vector<Entry>& entries() { return open_.empty() ? top_ : open_.back().entries; }

    std::vector<Entry>& top_;
    std::vector<Open> open_;
};

}  // namespace

std::string_view to_string(ParseError error) {
    switch (error) {
        case ParseError::invalid_utf8:
            return "invalid UTF-8";
        case ParseError::unterminated_string:
            return "unterminated string";
        case ParseError::unbalanced_braces:
            return "unbalanced braces";
        case ParseError::missing_value:
            return "key without a value";
        case ParseError::too_deep:
            return "nesting too deep";
    }
    return "unknown";
}

Value Value::text(std::string text) {
    Value v;
    v.text_ = std::move(text);
    return v;
}

Value Value::object(std::vector<Entry> entries) {
    Value v;
    v.is_object_ = true;
    v.entries_ = std::move(entries);
    return v;
}

const Value* Value::find(std::string_view key) const {
    if (!is_object_) {
        return nullptr;
    }
    // The first entry with exactly this key wins, case included; later duplicates are not seen.
    // The pointer leads into this value's entries and lasts no longer than they do.
    for (const Entry& e : entries_) {
        if (e.key == key) {
            return &e.value;
        }
    }
    return nullptr;
}

const std::string* Value::find_text(std::string_view key) const {
    const Value* v = find(key);
    return v == nullptr ? nullptr : v->as_text();
}

const Value* Value::find_object(std::string_view key) const {
    const Value* v = find(key);
    // Only the first match is considered: a text entry hides an object of the same key behind it.
    return v != nullptr && v->is_object() ? v : nullptr;
}

std::optional<ParseError> walk(std::string_view text, Visitor& visitor) {
    // Checked up front so that every key and value handed out is valid UTF-8 for the JSON writer.
    if (!runtime::unicode::is_valid_utf8(text)) {
        return ParseError::invalid_utf8;
    }
    Lexer lexer(text);
    // The starting value is never returned, as walk_pairs sets an error wherever it returns false.
    ParseError error{};
    if (!walk_pairs(lexer, 0, visitor, error)) {
        return error;
    }
    return std::nullopt;
}

ParseResult parse(std::string_view text) {
    ParseResult result;
    TreeBuilder builder(result.entries);
    result.error = walk(text, builder);
    if (result.error) {
        // Pairs completed before the error are already in the list; clearing it keeps callers from
        // taking half a file for a whole one.
        result.entries.clear();
    }
    return result;
}

const Value* root_object(const std::vector<Entry>& top) {
    // Only the first top-level entry counts, whatever its key; entries after it are ignored.
    if (top.empty() || !top.front().value.is_object()) {
        return nullptr;
    }
    return &top.front().value;
}

}  // namespace steam_local::keyvalues
