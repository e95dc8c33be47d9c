#pragma once
// Shared by the image tests: the ImageMagick fixtures and the pixels ImageMagick decodes them to.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace image_test {

inline std::string FixturePath(const std::string& name)
{
    return std::string(BH_FIXTURE_DIR) + "/foundation/TGAClass/" + name;
}

inline std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// ImageMagick's own decoding of a fixture: red, green, blue, alpha per pixel, top row first.
struct Rgba {
    uint8_t r, g, b, a;
};
inline std::vector<Rgba> ReadRgba(const std::string& name)
{
    const std::vector<uint8_t> bytes = ReadBytes(FixturePath(name + ".rgba"));
    std::vector<Rgba> pixels(bytes.size() / 4);
    for (size_t i = 0; i < pixels.size(); i++)
        pixels[i] = {bytes[4 * i], bytes[4 * i + 1], bytes[4 * i + 2], bytes[4 * i + 3]};
    return pixels;
}

}  // namespace image_test
