#ifndef VELMORA_TESTS_PNG_IMAGE_H_
#define VELMORA_TESTS_PNG_IMAGE_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

/// An 8-bit RGBA image, as rsvg-convert writes PNG files (RGB ones made opaque RGBA).
struct RgbaImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;  ///< row by row, four bytes a pixel

    const std::uint8_t* at(std::uint32_t x, std::uint32_t y) const {
        return &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
    }
};

/// Decodes a non-interlaced 8-bit RGBA or RGB PNG file (its own inflate, so that the
/// tests need no image library); nothing for any other kind of file.
std::optional<RgbaImage> decodePng(const std::string& bytes);

}  // namespace testing_support

#endif  // VELMORA_TESTS_PNG_IMAGE_H_
