// Feeds arbitrary bytes to the image decoder that game art goes through (libjpeg-turbo and libpng behind
// decode_rgb). Besides crashes and sanitizer reports it checks the decoder's promises: a picture within the
// limits, three bytes a pixel.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "lighting/palette/decode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (const auto image = lighting::palette::decode_rgb(bytes)) {
        const std::uint64_t pixels = std::uint64_t{image->width} * image->height;
        if (image->width == 0 || image->height == 0 || image->width > lighting::palette::kMaxDecodedSide ||
            image->height > lighting::palette::kMaxDecodedSide ||
            pixels > lighting::palette::kMaxDecodedPixels || image->pixels.size() != pixels * 3) {
            std::abort();
        }
    }
    return 0;
}
