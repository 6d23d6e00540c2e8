#pragma once
// A secret text (an API key, a token, a private key). It prints as a placeholder, so a secret that reaches a
// stream, a test failure or a log by mistake shows nothing; only reveal() gives the text.

#include <compare>
#include <cstddef>
#include <iosfwd>
#include <string>

namespace runtime {

class Secret {
  public:
    Secret() = default;
    explicit Secret(std::string text) : text_(std::move(text)) {}
    Secret(const Secret&) = default;
    Secret(Secret&&) noexcept = default;
    Secret& operator=(const Secret& other);
    Secret& operator=(Secret&& other) noexcept;
    // Overwrites the text before the memory goes back (best effort: copies made by the caller stay theirs).
    ~Secret();

    [[nodiscard]] const std::string& reveal() const { return text_; }
    [[nodiscard]] std::size_t size() const { return text_.size(); }
    [[nodiscard]] bool empty() const { return text_.empty(); }

    friend bool operator==(const Secret&, const Secret&) = default;

  private:
    void wipe() noexcept;

    std::string text_;
};

// Writes "<secret>", never the text.
std::ostream& operator<<(std::ostream& stream, const Secret& secret);

}  // namespace runtime
