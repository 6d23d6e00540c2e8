#include "steam_local/keyvalues.h"

#include <utility>

#include "runtime/unicode.h"

namespace steam_local::keyvalues {
namespace {

enum class TokenKind { string, open, close, end };

struct Token {
    TokenKind kind;
    std::string text;
};

class Lexer {
  public:
    explicit Lexer(std::string_view text) : s_(text) {
        if (s_.starts_with("\xEF\xBB\xBF")) {
            pos_ = 3;
        }
    }

    // Fills `token`; on a malformed string sets `error` and returns false.
    bool next(Token& token, ParseError& error) {
        skip_space_and_comments();
        token.text.clear();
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
            if (!quoted(token.text)) {
                error = ParseError::unterminated_string;
                return false;
            }
            return true;
        }
        bare(token.text);
        return true;
    }

  private:
    static bool is_space(char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
    }

    void skip_space_and_comments() {
        while (pos_ < s_.size()) {
            if (is_space(s_[pos_])) {
                ++pos_;
            } else if (s_.compare(pos_, 2, "//") == 0) {
                const auto eol = s_.find('\n', pos_);
                pos_ = eol == std::string_view::npos ? s_.size() : eol + 1;
            } else {
                return;
            }
        }
    }

    bool quoted(std::string& out) {
        ++pos_;  // opening quote
        while (pos_ < s_.size()) {
            const char c = s_[pos_++];
            if (c == '"') {
                return true;
            }
            if (c == '\\' && pos_ < s_.size()) {
                const char e = s_[pos_];
                switch (e) {
                    case '\\':
                        out.push_back('\\');
                        ++pos_;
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

    void bare(std::string& out) {
        const std::size_t start = pos_;
        while (pos_ < s_.size()) {
            const char c = s_[pos_];
            if (is_space(c) || c == '"' || c == '{' || c == '}') {
                break;
            }
            if (s_.compare(pos_, 2, "//") == 0) {
                break;
            }
            ++pos_;
        }
        out.assign(s_.substr(start, pos_ - start));
    }

    std::string_view s_;
    std::size_t pos_ = 0;
};

// Reads pairs until a closing brace (inside an object) or the end of the text (at top level).
bool parse_pairs(Lexer& lexer, std::size_t depth, std::vector<Entry>& entries, ParseError& error) {
    if (depth > kMaxDepth) {
        error = ParseError::too_deep;
        return false;
    }
    const bool top_level = depth == 0;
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
                entries.push_back(Entry{std::move(key.text), Value::text(std::move(value.text))});
                break;
            case TokenKind::open: {
                std::vector<Entry> children;
                if (!parse_pairs(lexer, depth + 1, children, error)) {
                    return false;
                }
                entries.push_back(Entry{std::move(key.text), Value::object(std::move(children))});
                break;
            }
            case TokenKind::close:
            case TokenKind::end:
                error = ParseError::missing_value;
                return false;
        }
    }
}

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
    return v != nullptr && v->is_object() ? v : nullptr;
}

ParseResult parse(std::string_view text) {
    ParseResult result;
    // Checked up front so that every key and value handed out is valid UTF-8 for the JSON writer.
    if (!runtime::unicode::is_valid_utf8(text)) {
        result.error = ParseError::invalid_utf8;
        return result;
    }
    Lexer lexer(text);
    ParseError error{};
    if (!parse_pairs(lexer, 0, result.entries, error)) {
        result.error = error;
        result.entries.clear();
    }
    return result;
}

const Value* root_object(const std::vector<Entry>& top) {
    if (top.empty() || !top.front().value.is_object()) {
        return nullptr;
    }
    return &top.front().value;
}

}  // namespace steam_local::keyvalues
