/*
 * Builds image files in memory and loads the committed ones from disk. make_image() and
 * solid_image() give tightly packed RGB pixels, which the stb writers turn into PNG, JPEG or BMP
 * and libjpeg into a many-scan JPEG. raw_png() and png_header_only() put PNG bytes together by
 * hand: put_u32(), crc32() and append_chunk() frame the chunks, so bit depths and colour types
 * that an RgbImage cannot express are possible too. Nothing is shared between calls.
 */
#include "support/image_fixtures.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <jpeglib.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

namespace test_support {

namespace {

// stb may hand over a file in several pieces, so each is appended; `context` is the output string
// given to the writer.
void append_to(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                               static_cast<std::size_t>(size));
}

int stride(const lighting::palette::RgbImage& image) {
    return static_cast<int>(image.width * 3);
}

// Big-endian, as PNG lengths, sizes and checksums are: 0x01020304 goes out as 01 02 03 04.
void put_u32(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<char>((value >> shift) & 0xFFU));
    }
}

// The reflected CRC-32 that PNG chunks carry, worked out bit by bit without a table; empty input
// gives 0.
std::uint32_t crc32(std::string_view bytes) {
    std::uint32_t crc = 0xFFFFFFFFU;
    for (const char c : bytes) {
        crc ^= static_cast<std::uint8_t>(c);
        for (int bit = 0; bit < 8; ++bit) {
            // The subtraction makes a mask, all ones when the low bit is set and 0 otherwise, so
            // the polynomial is applied without a branch.
            crc = (crc >> 1U) ^ (0xEDB88320U & (0U - (crc & 1U)));
        }
    }
    return ~crc;
}

// The checksum that ends a zlib stream. For "a" (97), low and high both become 98, giving
// 0x00620062; empty input gives 1.
std::uint32_t adler32(std::string_view bytes) {
    std::uint32_t low = 1;
    std::uint32_t high = 0;
    for (const char c : bytes) {
        low = (low + static_cast<std::uint8_t>(c)) % 65521U;
        high = (high + low) % 65521U;
    }
    return (high << 16U) | low;
}

// The length counts `data` alone, while the CRC covers the type and the data, hence the joined
// copy.
void append_chunk(std::string& out, std::string_view type, std::string_view data) {
    const std::string typed = std::string(type) + std::string(data);
    put_u32(out, static_cast<std::uint32_t>(data.size()));
    out += typed;
    put_u32(out, crc32(typed));
}

std::string png_signature_and_header(std::uint32_t width, std::uint32_t height, int bit_depth,
                                     int color_type) {
    std::string out("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    put_u32(header, width);
    put_u32(header, height);
    header += static_cast<char>(bit_depth);
    header += static_cast<char>(color_type);
    header += std::string(3, '\0');  // deflate, no filter, no interlace
    append_chunk(out, "IHDR", header);
    return out;
}

}  // namespace

lighting::palette::RgbImage make_image(
    std::uint32_t width, std::uint32_t height,
    const std::function<lighting::Rgb(std::uint32_t, std::uint32_t)>& color_at) {
    lighting::palette::RgbImage image{width, height, {}};
    // Widened before multiplying, so that a large size does not wrap in 32 bits.
    image.pixels.reserve(static_cast<std::size_t>(width) * height * 3);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const auto color = color_at(x, y);
            image.pixels.insert(image.pixels.end(), {color.red, color.green, color.blue});
        }
    }
    return image;
}

lighting::palette::RgbImage solid_image(std::uint32_t width, std::uint32_t height, lighting::Rgb color) {
    return make_image(width, height, [color](std::uint32_t, std::uint32_t) { return color; });
}

std::string png_file(const lighting::palette::RgbImage& image) {
    std::string out;
    stbi_write_png_to_func(append_to, &out, static_cast<int>(image.width), static_cast<int>(image.height), 3,
                           image.pixels.data(), stride(image));
    return out;
}

std::string jpeg_file(const lighting::palette::RgbImage& image, int quality) {
    std::string out;
    stbi_write_jpg_to_func(append_to, &out, static_cast<int>(image.width), static_cast<int>(image.height), 3,
                           image.pixels.data(), quality);
    return out;
}

std::string bmp_file(const lighting::palette::RgbImage& image) {
    std::string out;
    stbi_write_bmp_to_func(append_to, &out, static_cast<int>(image.width), static_cast<int>(image.height), 3,
                           image.pixels.data());
    return out;
}

std::string png_header_only(std::uint32_t width, std::uint32_t height) {
    return png_signature_and_header(width, height, 8, 2);
}

std::string raw_png(std::uint32_t width, std::uint32_t height, int bit_depth, int color_type,
                    const std::vector<std::string>& rows, std::string_view palette) {
    std::string out = png_signature_and_header(width, height, bit_depth, color_type);
    if (!palette.empty()) {
        append_chunk(out, "PLTE", palette);
    }
    // A zlib stream of stored blocks: no compression, so the rows (each after filter type 0) appear as they
    // are.
    std::string filtered;
    for (const auto& row : rows) {
        filtered += '\0';
        filtered += row;
    }
    std::string zlib("\x78\x01", 2);
    std::size_t at = 0;
    // A stored block holds at most 65535 bytes: 70000 become a block of 65535 and a final one of
    // 4465. The body runs before the test, so a picture without rows still gets its final, empty
    // block.
    do {
        const std::size_t length = std::min<std::size_t>(filtered.size() - at, 0xFFFF);
        zlib += static_cast<char>(at + length == filtered.size() ? 1 : 0);
        // The length and then its complement, both little-endian: 3 goes out as 03 00 FC FF.
        for (const std::size_t half : {length, ~length & 0xFFFFU}) {
            zlib += static_cast<char>(half & 0xFFU);
            zlib += static_cast<char>((half >> 8U) & 0xFFU);
        }
        zlib += filtered.substr(at, length);
        at += length;
    } while (at < filtered.size());
    // Taken over the unpacked bytes, not the blocks, and big-endian unlike the block lengths.
    put_u32(zlib, adler32(filtered));
    append_chunk(out, "IDAT", zlib);
    append_chunk(out, "IEND", "");
    return out;
}

std::string progressive_jpeg(const lighting::palette::RgbImage& image, int passes) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = image.width;
    info.image_height = image.height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    // One DC scan, then every AC coefficient of every component alone, first with its low `passes` - 1 bits
    // left out and then refined one bit a scan.
    std::vector<jpeg_scan_info> scans{{3, {0, 1, 2, 0}, 0, 0, 0, 0}};
    for (int component = 0; component < 3; ++component) {
        for (int k = 1; k < 64; ++k) {
            for (int low = passes - 1; low >= 0; --low) {
                // A first pass gives 0 as its previous bit position, a refinement the one above
                // its own: with 3 passes, (previous, current) runs (0, 2), (2, 1), (1, 0).
                scans.push_back({1, {component, 0, 0, 0}, k, k, low == passes - 1 ? 0 : low + 1, low});
            }
        }
    }
    // libjpeg keeps only the pointer, so `scans` has to outlive the compression.
    info.scan_info = scans.data();
    info.num_scans = static_cast<int>(scans.size());
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        auto* row =
            const_cast<JSAMPLE*>(image.pixels.data() + std::size_t{info.next_scanline} * image.width * 3);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // jpeg_mem_dest() allocated the buffer with malloc and leaves it to the caller even after the
    // destroy, so it is copied and then freed here.
    std::string out(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    return out;
}

std::string image_fixture(std::string_view name) {
    // This file lives in tests/support; the fixtures beside it in tests/fixtures.
    std::ifstream file(
        std::filesystem::path(__FILE__).parent_path().parent_path() / "fixtures" / "images" / name,
        std::ios::binary);
    // A file that cannot be opened gives an empty string, not an error.
    std::stringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

}  // namespace test_support
