/*
 * Picks the JPEG or PNG reader by the leading bytes, not by a file name; other data, empty input
 * included, gives none.
 */
#include "lighting/palette/decode.h"

#include <new>

#include "lighting/palette/readers.h"

namespace lighting::palette {

namespace {

constexpr std::string_view kJpegStart{"\xFF\xD8", 2};
constexpr std::string_view kPngSignature{"\x89PNG\r\n\x1A\n", 8};

}  // namespace

// The sides are tested before the product: 2^32 by 2^32 would wrap to 0 in 64 bits and pass the
// pixel limit alone.
bool within_decode_limits(std::uint64_t width, std::uint64_t height) {
    return width > 0 && height > 0 && width <= kMaxDecodedSide && height <= kMaxDecodedSide &&
           width * height <= kMaxDecodedPixels;
}

std::optional<RgbImage> decode_rgb(std::string_view bytes) {
    try {
        if (bytes.starts_with(kJpegStart)) {
            return read_jpeg(bytes);
        }
        if (bytes.starts_with(kPngSignature)) {
            return read_png(bytes);
        }
    } catch (const std::bad_alloc&) {
        // A picture within the limits can still need more memory than there is.
    }
    return std::nullopt;
}

}  // namespace lighting::palette
