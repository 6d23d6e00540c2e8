/*
 * Looks up embedded files by exact path and decompresses them on request. The index holds views
 * and pointers into the given file list, so that list must outlive the table.
 */
#include "context/assets.h"

#include <brotli/decode.h>

namespace context {

AssetTable::AssetTable(std::span<const EmbeddedFile> files) : files_(files) {
    by_path_.reserve(files.size());
    for (const auto& file : files) {
        // emplace keeps the first entry when two files share a path.
        by_path_.emplace(file.path, &file);
    }
}

std::optional<std::string> AssetTable::get(std::string_view path) const {
    const auto it = by_path_.find(path);
    if (it == by_path_.end()) {
        return std::nullopt;
    }
    return brotli_decompress(it->second->brotli, it->second->size);
}

std::optional<std::string> brotli_decompress(std::span<const unsigned char> compressed, std::size_t size) {
    // One spare byte tells a stream that is longer than recorded from one of the exact size.
    std::string out(size + 1, '\0');
    // Holds the buffer's capacity going in and the bytes written coming out. For a recorded size
    // of 10 the capacity is 11: an 11-byte result fails the size comparison, and a longer one does
    // not fit.
    std::size_t decoded = out.size();
    const auto result = BrotliDecoderDecompress(compressed.size(), compressed.data(), &decoded,
                                                reinterpret_cast<std::uint8_t*>(out.data()));
    if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != size) {
        return std::nullopt;
    }
    out.resize(size);
    return out;
}

}  // namespace context
