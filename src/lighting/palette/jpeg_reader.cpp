// JPEG through libjpeg-turbo's libjpeg API. libjpeg reports a fatal error by calling error_exit, whose
// default ends the process; here it jumps back to the setjmp of the step that called into the library.
// Each such step keeps only trivially destructible locals, so the jump skips no destructor, and everything
// that outlives a step lives in the caller's Decompressor.

#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

#include "lighting/palette/readers.h"

namespace lighting::palette {

namespace {

// A progressive file may hold any number of scans, each a pass over the whole picture: the cap keeps a
// small file from costing minutes (libjpeg-turbo's own tools use the same figure).
constexpr int kMaxScans = 500;

struct Decompressor {
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    jpeg_progress_mgr progress{};
    std::jmp_buf jump{};
    bool ended_early = false;

    Decompressor() = default;
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;
    // Safe on a struct that jpeg_create_decompress never finished: it frees only what was allocated.
    ~Decompressor() { jpeg_destroy_decompress(&info); }
};

Decompressor& owner_of(j_common_ptr info) {
    return *static_cast<Decompressor*>(info->client_data);
}

[[noreturn]] void jump_back(j_common_ptr info) {
    std::longjmp(owner_of(info).jump, 1);
}

// Warnings are corrupt data that the decoder works around; a file that ends before its last scan is still
// a truncated file, refused like any other.
void note_warning(j_common_ptr info, int level) {
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) {
        owner_of(info).ended_early = true;
    }
}

void limit_scans(j_common_ptr info) {
    if (info->is_decompressor != 0 &&
        reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > kMaxScans) {
        jump_back(info);
    }
}

// Adobe's CMYK files store the inks inverted, so each channel times black is the colour (rounded as
// x·y/255).
std::uint8_t times_black(unsigned value, unsigned black) {
    const unsigned t = value * black + 128;
    return static_cast<std::uint8_t>((t + (t >> 8U)) >> 8U);
}

// Reads the header and chooses the output: RGB, or CMYK for four-channel files (libjpeg has no CMYK to RGB
// conversion).
bool read_header(Decompressor& d, std::string_view bytes) {
    if (setjmp(d.jump) != 0) {
        return false;
    }
    d.info.err = jpeg_std_error(&d.errors);
    d.errors.error_exit = jump_back;
    d.errors.emit_message = note_warning;
    d.info.client_data = &d;
    jpeg_create_decompress(&d.info);
    d.progress.progress_monitor = limit_scans;
    d.info.progress = &d.progress;
    jpeg_mem_src(&d.info, reinterpret_cast<const unsigned char*>(bytes.data()),
                 static_cast<unsigned long>(bytes.size()));
    if (jpeg_read_header(&d.info, TRUE) != JPEG_HEADER_OK) {
        return false;
    }
    const bool four_channels = d.info.jpeg_color_space == JCS_CMYK || d.info.jpeg_color_space == JCS_YCCK;
    d.info.out_color_space = four_channels ? JCS_CMYK : JCS_RGB;
    // The accurate integer transform and the smooth chroma upsampling come nearest to the decoder that
    // palettes were first tuned on.
    d.info.dct_method = JDCT_ISLOW;
    d.info.do_fancy_upsampling = TRUE;
    jpeg_calc_output_dimensions(&d.info);
    return true;
}

// Decodes every row into `pixels` (output_width × output_height × 3 bytes); `cmyk_row` holds one row of four
// channels for CMYK files and is unused otherwise.
bool read_rows(Decompressor& d, std::uint8_t* pixels, std::uint8_t* cmyk_row) {
    if (setjmp(d.jump) != 0) {
        return false;
    }
    jpeg_start_decompress(&d.info);
    const std::size_t stride = static_cast<std::size_t>(d.info.output_width) * 3;
    while (d.info.output_scanline < d.info.output_height) {
        std::uint8_t* out = pixels + d.info.output_scanline * stride;
        JSAMPROW row = cmyk_row != nullptr ? cmyk_row : out;
        if (jpeg_read_scanlines(&d.info, &row, 1) != 1) {
            return false;
        }
        for (std::size_t x = 0; cmyk_row != nullptr && x < d.info.output_width; ++x) {
            const std::uint8_t* ink = cmyk_row + x * 4;
            for (std::size_t c = 0; c < 3; ++c) {
                out[x * 3 + c] = times_black(ink[c], ink[3]);
            }
        }
    }
    jpeg_finish_decompress(&d.info);
    return !d.ended_early;
}

}  // namespace

std::optional<RgbImage> read_jpeg(std::string_view bytes) {
    Decompressor d;
    if (!read_header(d, bytes) || !within_decode_limits(d.info.output_width, d.info.output_height) ||
        d.info.output_components != (d.info.out_color_space == JCS_CMYK ? 4 : 3)) {
        return std::nullopt;
    }
    RgbImage image{d.info.output_width, d.info.output_height, {}};
    image.pixels.resize(static_cast<std::size_t>(image.width) * image.height * 3);
    std::vector<std::uint8_t> cmyk_row(d.info.out_color_space == JCS_CMYK ? std::size_t{image.width} * 4 : 0);
    if (!read_rows(d, image.pixels.data(), cmyk_row.empty() ? nullptr : cmyk_row.data())) {
        return std::nullopt;
    }
    return image;
}

}  // namespace lighting::palette
