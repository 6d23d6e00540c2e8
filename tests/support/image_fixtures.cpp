#include "support/image_fixtures.h"

#include <array>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

namespace test_support {

namespace {

void append_to(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                               static_cast<std::size_t>(size));
}

int stride(const lighting::palette::RgbImage& image) {
    return static_cast<int>(image.width * 3);
}

void put_u32(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<char>((value >> shift) & 0xFFU));
    }
}

std::uint32_t crc32(std::string_view bytes) {
    std::uint32_t crc = 0xFFFFFFFFU;
    for (const char c : bytes) {
        crc ^= static_cast<std::uint8_t>(c);
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc >> 1U) ^ (0xEDB88320U & (0U - (crc & 1U)));
        }
    }
    return ~crc;
}

}  // namespace

lighting::palette::RgbImage make_image(
    std::uint32_t width, std::uint32_t height,
    const std::function<lighting::Rgb(std::uint32_t, std::uint32_t)>& color_at) {
    lighting::palette::RgbImage image{width, height, {}};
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
    std::string out("\x89PNG\r\n\x1a\n", 8);
    std::string chunk = "IHDR";
    put_u32(chunk, width);
    put_u32(chunk, height);
    chunk += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no filter, no interlace
    put_u32(out, 13);
    out += chunk;
    put_u32(out, crc32(chunk));
    return out;
}

}  // namespace test_support
