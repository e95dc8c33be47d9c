#pragma once
// The DDS reader behind TGAClass: reads the DirectDraw surface file (magic "DDS ", a 124-byte header,
// the top level, then the smaller mip levels), decodes its top level to 32-bit pixels and hands it out as
// a TGA image. Decodes the DXT1, DXT3 and DXT5 block formats and uncompressed 8/16/24/32-bit pixels
// described by bit masks; DXT2 and DXT4 (premultiplied alpha) pass the checks but decode to zero pixels.

#include "foundation/TGAClass.h"

#include <cstddef>
#include <cstdint>

enum PixFormat {
    PF_ARGB = 0,
    PF_RGB = 1,
    PF_DXT1 = 2,
    PF_DXT2 = 3,
    PF_DXT3 = 4,
    PF_DXT4 = 5,
    PF_DXT5 = 6,
    PF_UNKNOWN = 7
};

constexpr uint32_t DDS_MAGIC = 0x20534444;  // "DDS " read as one little-endian value
constexpr uint32_t DDS_HEADER_SIZE = 124;
constexpr uint32_t DDS_FILE_HEADER_SIZE = 4 + DDS_HEADER_SIZE;
constexpr uint32_t DDSD_LINEARSIZE = 0x00080000;
// The held image is also a TGA image, whose header has 16 bits for each side.
constexpr uint32_t DDS_MAX_SIDE = 0xFFFF;

// The pixel format inside the DDS header, in file order.
struct DDS_PIXELFORMAT {
    uint32_t dwSize = 0;
    uint32_t dwFlags = 0;
    uint32_t dwFourCC = 0;
    uint32_t dwRGBBitCount = 0;
    uint32_t dwRBitMask = 0;
    uint32_t dwGBitMask = 0;
    uint32_t dwBBitMask = 0;
    uint32_t dwRGBAlphaBitMask = 0;
};

// The 124 header bytes after the magic, in file order (the file form of DirectDraw's surface description,
// whose in-memory form holds a pointer and so cannot be read as it stands).
struct DDS_HEADER {
    uint32_t dwSize = 0;
    uint32_t dwFlags = 0;
    uint32_t dwHeight = 0;
    uint32_t dwWidth = 0;
    uint32_t dwPitchOrLinearSize = 0;
    uint32_t dwDepth = 0;
    uint32_t dwMipMapCount = 0;
    uint32_t dwReserved1[11] = {};
    DDS_PIXELFORMAT ddspf;
    uint32_t dwCaps = 0;
    uint32_t dwCaps2 = 0;
    uint32_t dwCaps3 = 0;
    uint32_t dwCaps4 = 0;
    uint32_t dwReserved2 = 0;
};

// Block records, filled from 8 little-endian bytes each.
struct DXTColBlock {
    uint16_t col0 = 0;  // 5-6-5 red, green, blue from the high bits down
    uint16_t col1 = 0;
    uint8_t row[4] = {};  // one per texel row; 2-bit indices, leftmost texel in the lowest bits
};
struct DXTAlphaBlockExplicit {
    uint16_t row[4] = {};  // one per texel row; 4-bit alphas, leftmost texel in the lowest nibble
};
struct DXTAlphaBlock3BitLinear {
    uint8_t alpha0 = 0;
    uint8_t alpha1 = 0;
    uint8_t stuff[6] = {};  // two 24-bit little-endian groups of eight 3-bit indices, lowest bits first
};
// A decoded pixel: bytes red, green, blue, alpha in this order in memory.
struct Color8888 {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 0;
};

class Image_DXTC {
public:
    Image_DXTC();
    virtual ~Image_DXTC();
    Image_DXTC(const Image_DXTC&) = delete;
    Image_DXTC& operator=(const Image_DXTC&) = delete;

    // Reads a DDS file through the file layer and fills *tga_h_ptr with the equivalent TGA header (24 bits
    // for PF_RGB and PF_DXT1, else 32 bits with 8 alpha bits; bit 5 set, rows top row first). Unless
    // load_only_header is non-zero, also sets data_ptr to a new[] buffer of TGA-ordered pixels that the
    // caller owns. 1 ok; 0 failed (not a DDS, unknown format, a side above 65535, data shorter than the
    // top level, no memory), with *tga_h_ptr, data_ptr and the object's own image untouched: a load is
    // built aside and replaces what the object held only when it succeeds.
    unsigned char LoadFromFileAsTGA(const char* filename, TGAHeaderStruct* tga_h_ptr, unsigned char*& data_ptr,
                                    unsigned char load_only_header);
    // The same over a file's bytes in memory.
    unsigned char LoadFromMemoryAsTGA(const unsigned char* bytes, size_t size, TGAHeaderStruct* tga_h_ptr,
                                      unsigned char*& data_ptr, unsigned char load_only_header);

    // The header checks and the data read of LoadFromFileAsTGA without decoding. 1 ok, 0 failed (the
    // object then keeps the image it held).
    unsigned char LoadFromFile(const char* filename);
    unsigned char LoadFromMemory(const unsigned char* bytes, size_t size);

    // Sets m_CompFormat from the pixel format and writes its name (at most 255 characters and the
    // terminator) to strPixelFormat.
    void DecodePixelFormat(char* strPixelFormat, const DDS_PIXELFORMAT* pddpf);

    // Releases and reallocates m_pDecompBytes as width x height x 4 zero bytes (null when no memory);
    // the level is not used.
    void AllocateDecompBytes(int mipmap_level);
    // Decodes mip level mipmap_level (1 = the top level) of the held format into m_pDecompBytes.
    void Decompress(int mipmap_level);
    // Decode level mipmap_level into m_pDecompBytes at that level's size (rows of that width). Each does
    // nothing when the data held is shorter than the levels it reads or no output buffer is held.
    void DecompressDXT1(int mipmap_level);
    void DecompressDXT2(int mipmap_level);
    void DecompressDXT3(int mipmap_level);
    void DecompressDXT4(int mipmap_level);
    void DecompressDXT5(int mipmap_level);

    // Writes the 16 alphas of a DXT5 block into a 4 x 4 area of pixels whose rows are width pixels apart,
    // keeping the bytes of each pixel that alphazero (0x00FFFFFF) masks. Pixels are values
    // r | g << 8 | b << 16 | a << 24.
    static void DecodeAlpha3BitLinear(uint32_t* pImPos, const DXTAlphaBlock3BitLinear* pAlphaBlock, int width,
                                      uint32_t alphazero);
    static unsigned short GetNumberOfBits(uint32_t dwMask);

    unsigned char* m_pCompBytes = nullptr;    // the file's data after the header, owned
    size_t m_nCompBytes = 0;                  // bytes held in m_pCompBytes
    unsigned char* m_pDecompBytes = nullptr;  // m_nWidth x m_nHeight Color8888 pixels, owned
    int m_nCompSize = 0;                      // informative: set only without DDSD_LINEARSIZE
    int m_nCompLineSz = 0;                    // informative: bytes of one uncompressed row
    char m_strFormat[256] = {};
    PixFormat m_CompFormat = PF_UNKNOWN;
    DDS_HEADER m_DDSD;
    unsigned char m_bMipTexture = 0;
    int m_nWidth = 0;
    int m_nHeight = 0;

private:
    bool ReadHeader(const unsigned char* bytes, size_t size);
    bool ReadData(const unsigned char* bytes, size_t size);
    TGAHeaderStruct MakeTGAHeader() const;
    unsigned char* MakeTGAPixels() const;
    size_t LevelBytes(uint32_t width, uint32_t height) const;
    bool FindLevel(int mipmap_level, size_t& offset, int& width, int& height) const;
    void DecompressBlocks(int mipmap_level);
    void DecompressUncompressed(int mipmap_level);
    void FreeBuffers();
    void TakeFrom(Image_DXTC& staged);
};
