// PNG through libpng. libpng reports an error by calling the error function, which must not return: it
// jumps back to the setjmp of the step that called into the library. Each such step keeps only trivially
// destructible locals, so the jump skips no destructor; what outlives a step lives in the caller's PngRead.

#include <csetjmp>
#include <cstring>
#include <vector>

#include <png.h>

#include "lighting/palette/decode.h"
#include "lighting/palette/readers.h"

namespace lighting::palette {

namespace {

struct Source {
    std::string_view bytes;
    std::size_t at = 0;
};

[[noreturn]] void jump_back(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

void ignore_warning(png_structp, png_const_charp) {}

// Running out of bytes is an error like any other: the file was cut short.
void read_source(png_structp png, png_bytep out, std::size_t length) {
    auto& source = *static_cast<Source*>(png_get_io_ptr(png));
    if (length > source.bytes.size() - source.at) {
        png_error(png, "truncated");
    }
    std::memcpy(out, source.bytes.data() + source.at, length);
    source.at += length;
}

struct PngRead {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, jump_back, ignore_warning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    Source source;

    explicit PngRead(std::string_view bytes) : source{bytes} {}
    PngRead(const PngRead&) = delete;
    PngRead& operator=(const PngRead&) = delete;
    ~PngRead() { png_destroy_read_struct(&png, &info, nullptr); }
};

// Reads the chunks up to the pixel data and asks for 8-bit RGB: palettes and low-depth grey expanded, the
// low byte of 16-bit samples dropped, alpha dropped without compositing, grey spread to three channels.
bool read_header(PngRead& r) {
    if (setjmp(png_jmpbuf(r.png)) != 0) {
        return false;
    }
    png_set_read_fn(r.png, &r.source, read_source);
    png_set_user_limits(r.png, kMaxDecodedSide, kMaxDecodedSide);
    png_read_info(r.png, r.info);
    if (!within_decode_limits(png_get_image_width(r.png, r.info), png_get_image_height(r.png, r.info))) {
        return false;
    }
    png_set_palette_to_rgb(r.png);
    png_set_expand_gray_1_2_4_to_8(r.png);
    png_set_strip_16(r.png);
    png_set_strip_alpha(r.png);
    png_set_gray_to_rgb(r.png);
    png_set_interlace_handling(r.png);
    png_read_update_info(r.png, r.info);
    return png_get_channels(r.png, r.info) == 3 && png_get_bit_depth(r.png, r.info) == 8 &&
           png_get_rowbytes(r.png, r.info) == std::size_t{png_get_image_width(r.png, r.info)} * 3;
}

bool read_rows(PngRead& r, png_bytepp rows) {
    if (setjmp(png_jmpbuf(r.png)) != 0) {
        return false;
    }
    png_read_image(r.png, rows);
    png_read_end(r.png, nullptr);
    return true;
}

}  // namespace

std::optional<RgbImage> read_png(std::string_view bytes) {
    PngRead r(bytes);
    if (r.info == nullptr || !read_header(r)) {
        return std::nullopt;
    }
    RgbImage image{png_get_image_width(r.png, r.info), png_get_image_height(r.png, r.info), {}};
    image.pixels.resize(static_cast<std::size_t>(image.width) * image.height * 3);
    std::vector<png_bytep> rows(image.height);
    for (std::size_t y = 0; y < rows.size(); ++y) {
        rows[y] = image.pixels.data() + y * image.width * 3;
    }
    if (!read_rows(r, rows.data())) {
        return std::nullopt;
    }
    return image;
}

}  // namespace lighting::palette
