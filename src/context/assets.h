#pragma once
// The page's files compiled into the program: Brotli streams keyed by request path ("/index.html"). The
// table itself is generated at build time from dist/ (tools/embed-dist); this is its lookup.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

namespace context {

struct EmbeddedFile {
    std::string_view path;                  // "/" + the path relative to dist/, '/' separated
    std::span<const unsigned char> brotli;  // the compressed bytes
    std::size_t size = 0;                   // bytes after decompression
};

class AssetTable {
  public:
    AssetTable() = default;
    explicit AssetTable(std::span<const EmbeddedFile> files);

    // The decompressed file for an exact path (byte for byte), decompressed anew on every call; nothing for
    // a missing path or a stream that does not decompress to the recorded size.
    [[nodiscard]] std::optional<std::string> get(std::string_view path) const;
    [[nodiscard]] bool contains(std::string_view path) const { return by_path_.contains(path); }
    [[nodiscard]] std::span<const EmbeddedFile> files() const { return files_; }

  private:
    std::span<const EmbeddedFile> files_;
    std::unordered_map<std::string_view, const EmbeddedFile*> by_path_;
};

// Brotli-decodes `compressed` into exactly `size` bytes; nothing when the stream is corrupt or of
// another length.
[[nodiscard]] std::optional<std::string> brotli_decompress(std::span<const unsigned char> compressed,
                                                           std::size_t size);

}  // namespace context
