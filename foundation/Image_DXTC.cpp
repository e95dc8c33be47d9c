/*
 * Loads DDS images and decodes them to 32-bit pixels, or to the header and pixel order of a TGA. A
 * load works on a staged object: ReadHeader checks the header and sets format and sides, then
 * ReadData copies the data that follows, relying on those values. TakeFrom swaps the result in
 * after the last step that can fail, so a failed load keeps the image already held. Decoding needs
 * AllocateDecompBytes before Decompress, which finds the mipmap level in the held data and writes
 * red, green, blue, alpha bytes. The block decoders fill 16 texels at a time, and the caller clips
 * them to the image.
 */
#include "foundation/Image_DXTC.h"

#include "platform/ByteOrder.h"
#include "platform/NumberText.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

namespace {

constexpr size_t DXT1_BLOCK_BYTES = 8;
constexpr size_t DXT_ALPHA_BLOCK_BYTES = 16;  // 8 bytes of alpha, then the colour block
// The largest size_t, so that comparing it with the bytes available fails like a level that is too
// big.
constexpr size_t UNREADABLE = std::numeric_limits<size_t>::max();
// A mask that keeps the three colour bytes of a pixel and clears its alpha.
constexpr uint32_t ALPHA_ZERO = 0x00FFFFFF;
constexpr uint32_t TRANSPARENT_TEXEL = 0x00FFFF00;  // red 0, green 255, blue 255, alpha 0

// The first character goes into the lowest byte, matching a little-endian read of the file: DXT1
// gives 0x31545844. The casts to uint8_t prevent sign extension where char is signed.
constexpr uint32_t FourCC(char a, char b, char c, char d)
{
    return uint32_t(uint8_t(a)) | (uint32_t(uint8_t(b)) << 8) | (uint32_t(uint8_t(c)) << 16) |
           (uint32_t(uint8_t(d)) << 24);
}

// Red sits in the lowest byte, so writing the value little-endian gives the byte order red, green,
// blue, alpha.
uint32_t Pack(uint32_t r, uint32_t g, uint32_t b, uint32_t a)
{
    return r | (g << 8) | (b << 16) | (a << 24);
}
uint32_t Channel(uint32_t pixel, int shift)
{
    return (pixel >> shift) & 0xFF;
}

// The end points widen by a plain shift (31 becomes 248, 63 becomes 252), low bits zero.
uint32_t Widen565(uint16_t c)
{
    return Pack(((c >> 11) & 31u) << 3, ((c >> 5) & 63u) << 2, (c & 31u) << 3, 255);
}

// Weighted mean of each colour channel, rounded down, with alpha set to 255. Channels of 248 and 0
// with weights 2 and 1 give 496 / 3 = 165.
uint32_t Mix(uint32_t c0, uint32_t c1, uint32_t w0, uint32_t w1)
{
    uint32_t out = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8)
        out |= ((w0 * Channel(c0, shift) + w1 * Channel(c1, shift)) / (w0 + w1)) << shift;
    return out;
}

DXTColBlock ReadColBlock(const unsigned char* p)
{
    DXTColBlock block;
    block.col0 = bh::ReadU16LE(p);
    block.col1 = bh::ReadU16LE(p + 2);
    std::memcpy(block.row, p + 4, 4);
    return block;
}

// DXT1 blocks with col0 <= col1 have three colours and a transparent texel; DXT3 and DXT5 never do.
void DecodeColourBlock(const unsigned char* p, bool may_be_transparent, uint32_t texels[16])
{
    const DXTColBlock block = ReadColBlock(p);
    uint32_t colours[4] = {Widen565(block.col0), Widen565(block.col1), 0, 0};
    // The order of the two end points selects the palette: two blends at thirds, or one midpoint
    // plus the transparent entry.
    if (!may_be_transparent || block.col0 > block.col1) {
        colours[2] = Mix(colours[0], colours[1], 2, 1);
        colours[3] = Mix(colours[0], colours[1], 1, 2);
    } else {
        colours[2] = Mix(colours[0], colours[1], 1, 1);
        colours[3] = TRANSPARENT_TEXEL;
    }
    // Each row is one byte with two bits per texel, the leftmost texel in the lowest bits. The
    // byte 0xE4 selects colours 0, 1, 2, 3 from left to right.
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 4; x++) texels[y * 4 + x] = colours[(block.row[y] >> (2 * x)) & 3];
}

void DecodeExplicitAlpha(const unsigned char* p, uint32_t texels[16])
{
    DXTAlphaBlockExplicit block;
    for (int y = 0; y < 4; y++) block.row[y] = bh::ReadU16LE(p + 2 * y);
    for (int y = 0; y < 4; y++) {
        for (int x = 0; x < 4; x++) {
            // Multiplying by 17 spreads 0 to 15 evenly over 0 to 255: 8 becomes 136 and 15 becomes
            // 255.
            const uint32_t alpha = ((block.row[y] >> (4 * x)) & 15u) * 17u;
            texels[y * 4 + x] = (texels[y * 4 + x] & ALPHA_ZERO) | (alpha << 24);
        }
    }
}

DXTAlphaBlock3BitLinear ReadAlphaBlock(const unsigned char* p)
{
    DXTAlphaBlock3BitLinear block;
    block.alpha0 = p[0];
    block.alpha1 = p[1];
    std::memcpy(block.stuff, p + 2, 6);
    return block;
}

// The colour half must be decoded first, because it writes whole pixels with an alpha of its own;
// the alpha decoders then replace just the top byte. In the 16-byte formats the colour block
// follows 8 bytes of alpha.
void DecodeBlock(PixFormat format, const unsigned char* p, uint32_t texels[16])
{
    if (format == PF_DXT1) {
        DecodeColourBlock(p, true, texels);
        return;
    }
    DecodeColourBlock(p + 8, false, texels);
    if (format == PF_DXT3) {
        DecodeExplicitAlpha(p, texels);
    } else {
        const DXTAlphaBlock3BitLinear alpha = ReadAlphaBlock(p);
        Image_DXTC::DecodeAlpha3BitLinear(texels, &alpha, 4, ALPHA_ZERO);
    }
}

// Bytes of one level of a format; UNREADABLE for a format whose pixels cannot be laid out.
size_t FormatLevelBytes(PixFormat format, uint32_t bit_count, uint32_t width, uint32_t height)
{
    // Sides round up to whole blocks: 5 by 3 pixels take 2 by 1 blocks, which is 16 bytes in DXT1.
    const size_t blocks = size_t((width + 3) / 4) * size_t((height + 3) / 4);
    switch (format) {
        case PF_DXT1:
            return blocks * DXT1_BLOCK_BYTES;
        case PF_DXT2:
        case PF_DXT3:
        case PF_DXT4:
        case PF_DXT5:
            return blocks * DXT_ALPHA_BLOCK_BYTES;
        case PF_RGB:
        case PF_ARGB:
            if (bit_count != 8 && bit_count != 16 && bit_count != 24 && bit_count != 32) return UNREADABLE;
            return size_t(width) * height * (bit_count / 8);
        default:
            return UNREADABLE;
    }
}

// A masked channel scaled to 0..255, rounded; an exact 8-bit mask gives the stored byte.
uint32_t MaskedChannel(uint32_t pixel, uint32_t mask)
{
    // A channel without a mask reads as 0, which also keeps top from being 0 in the division.
    if (mask == 0) return 0;
    const int shift = std::countr_zero(mask);
    const uint64_t top = mask >> shift;
    const uint64_t value = (pixel & mask) >> shift;
    // Adding half of top rounds to nearest: a 5-bit value of 16 gives (4080 + 15) / 31 = 132. The
    // product is made in 64 bits because a wide mask times 255 does not fit in 32.
    return uint32_t((value * 255 + top / 2) / top);
}

}  // namespace

Image_DXTC::Image_DXTC() = default;

Image_DXTC::~Image_DXTC()
{
    FreeBuffers();
}

// Pointers and byte count are cleared as well, so calling this again is harmless and FindLevel
// sees that there is no data.
void Image_DXTC::FreeBuffers()
{
    delete[] m_pCompBytes;
    m_pCompBytes = nullptr;
    m_nCompBytes = 0;
    delete[] m_pDecompBytes;
    m_pDecompBytes = nullptr;
}

// The output arguments are written on success alone. The pixel array comes from new[] and passes
// to the caller, who must release it with delete[].
unsigned char Image_DXTC::LoadFromMemoryAsTGA(const unsigned char* bytes, size_t size, TGAHeaderStruct* tga_h_ptr,
                                              unsigned char*& data_ptr, unsigned char load_only_header)
{
    Image_DXTC staged;
    if (!staged.ReadHeader(bytes, size)) return 0;
    const TGAHeaderStruct header = staged.MakeTGAHeader();
    if (load_only_header) {
        // The staged object holds no pixel data at this point, so a header-only load also drops
        // the buffers of the image held before. data_ptr is left untouched.
        TakeFrom(staged);
        *tga_h_ptr = header;
        return 1;
    }
    if (!staged.ReadData(bytes, size)) return 0;
    // The buffer must exist before Decompress, since FindLevel gives up without one and nothing
    // would be decoded.
    staged.AllocateDecompBytes(1);
    if (!staged.m_pDecompBytes) return 0;
    staged.Decompress(1);
    unsigned char* pixels = staged.MakeTGAPixels();
    if (!pixels) return 0;
    TakeFrom(staged);
    *tga_h_ptr = header;
    data_ptr = pixels;
    return 1;
}

unsigned char Image_DXTC::LoadFromFileAsTGA(const char* filename, TGAHeaderStruct* tga_h_ptr, unsigned char*& data_ptr,
                                            unsigned char load_only_header)
{
    if (!filename) return 0;
    // A header-only load asks for just the header bytes; otherwise the limit is the largest
    // size_t, meaning the whole file.
    const size_t wanted = load_only_header ? DDS_FILE_HEADER_SIZE : std::numeric_limits<size_t>::max();
    const ImageFileBytes file = ReadImageFileBytes(filename, wanted);
    if (!file.is_read) return 0;
    return LoadFromMemoryAsTGA(file.data.get(), file.size, tga_h_ptr, data_ptr, load_only_header);
}

unsigned char Image_DXTC::LoadFromFile(const char* filename)
{
    if (!filename) return 0;
    const ImageFileBytes file = ReadImageFileBytes(filename, std::numeric_limits<size_t>::max());
    return file.is_read ? LoadFromMemory(file.data.get(), file.size) : 0;
}

// Keeps the data as stored and decodes nothing. A caller who wants pixels runs AllocateDecompBytes
// and Decompress afterwards.
unsigned char Image_DXTC::LoadFromMemory(const unsigned char* bytes, size_t size)
{
    Image_DXTC staged;
    if (!staged.ReadHeader(bytes, size) || !staged.ReadData(bytes, size)) return 0;
    TakeFrom(staged);
    return 1;
}

// Every field of a load comes from one file: the staged object's image replaces the one held, whose buffers
// go with the staged object.
void Image_DXTC::TakeFrom(Image_DXTC& staged)
{
    // A field missing from this list would keep the old image's value beside the new image's data,
    // so a new member that a load sets belongs here too.
    std::swap(m_pCompBytes, staged.m_pCompBytes);
    std::swap(m_nCompBytes, staged.m_nCompBytes);
    std::swap(m_pDecompBytes, staged.m_pDecompBytes);
    std::swap(m_nCompSize, staged.m_nCompSize);
    std::swap(m_nCompLineSz, staged.m_nCompLineSz);
    std::swap(m_strFormat, staged.m_strFormat);
    std::swap(m_CompFormat, staged.m_CompFormat);
    std::swap(m_DDSD, staged.m_DDSD);
    std::swap(m_bMipTexture, staged.m_bMipTexture);
    std::swap(m_nWidth, staged.m_nWidth);
    std::swap(m_nHeight, staged.m_nHeight);
}

bool Image_DXTC::ReadHeader(const unsigned char* bytes, size_t size)
{
    bh::ByteCursor cursor(bytes, size);
    uint32_t magic = 0;
    // This one length check covers the whole header, which is why the reads below ignore their
    // results.
    if (!cursor.ReadU32(magic) || magic != DDS_MAGIC || cursor.Remaining() < DDS_HEADER_SIZE) return false;
    DDS_HEADER h;
    // The two lists and the reserved words between them follow the order of the fields in the
    // file, so reordering them would put values in the wrong fields.
    uint32_t* const head_words[] = {&h.dwSize,  &h.dwFlags,      &h.dwHeight, &h.dwWidth, &h.dwPitchOrLinearSize,
                                    &h.dwDepth, &h.dwMipMapCount};
    for (uint32_t* word : head_words) cursor.ReadU32(*word);
    for (uint32_t& word : h.dwReserved1) cursor.ReadU32(word);
    DDS_PIXELFORMAT& pf = h.ddspf;
    uint32_t* const tail_words[] = {&pf.dwSize,     &pf.dwFlags,    &pf.dwFourCC,   &pf.dwRGBBitCount,
                                    &pf.dwRBitMask, &pf.dwGBitMask, &pf.dwBBitMask, &pf.dwRGBAlphaBitMask,
                                    &h.dwCaps,      &h.dwCaps2,     &h.dwCaps3,     &h.dwCaps4,
                                    &h.dwReserved2};
    for (uint32_t* word : tail_words) cursor.ReadU32(*word);

    m_bMipTexture = h.dwMipMapCount > 0 ? 1 : 0;
    // Sets m_CompFormat as well as the name, so it has to run before the format and size checks
    // below.
    DecodePixelFormat(m_strFormat, &h.ddspf);
    if (m_CompFormat == PF_UNKNOWN) return false;
    // The limit comes before the size calculation, which adds to and multiplies the sides. A side
    // of 0 is let through.
    if (h.dwWidth > DDS_MAX_SIDE || h.dwHeight > DDS_MAX_SIDE) return false;
    if (FormatLevelBytes(m_CompFormat, pf.dwRGBBitCount, h.dwWidth, h.dwHeight) == UNREADABLE) return false;
    m_DDSD = h;
    m_nHeight = int(h.dwHeight);
    m_nWidth = int(h.dwWidth);
    return true;
}

// Takes the data after the header; the decoders read the whole top level from it, so it must be there.
bool Image_DXTC::ReadData(const unsigned char* bytes, size_t size)
{
    FreeBuffers();
    // Relies on ReadHeader having accepted the same bytes; with a shorter size the subtraction
    // would wrap.
    const size_t data_bytes = size - DDS_FILE_HEADER_SIZE;
    if (data_bytes < LevelBytes(uint32_t(m_nWidth), uint32_t(m_nHeight))) return false;
    m_pCompBytes = new (std::nothrow) unsigned char[data_bytes ? data_bytes : 1];
    if (!m_pCompBytes) return false;
    if (data_bytes) std::memcpy(m_pCompBytes, bytes + DDS_FILE_HEADER_SIZE, data_bytes);
    m_nCompBytes = data_bytes;
    if (!(m_DDSD.dwFlags & DDSD_LINEARSIZE)) {
        // This counts the file including its header, capped at the largest int. Both fields keep
        // their values when the header carries the linear-size flag.
        m_nCompSize = size > size_t(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max() : int(size);
        // Bytes in one row, so 24 bits at a width of 100 give 300. The product is made in 64 bits
        // to avoid overflow.
        m_nCompLineSz = int(uint64_t(m_DDSD.ddspf.dwRGBBitCount) * uint32_t(m_nWidth) / 8);
    }
    return true;
}

TGAHeaderStruct Image_DXTC::MakeTGAHeader() const
{
    TGAHeaderStruct header;
    // Type 2 is uncompressed true colour in the TGA format.
    header.imageType = 2;
    header.width = uint16_t(m_nWidth);
    header.height = uint16_t(m_nHeight);
    // MakeTGAPixels makes the same choice, and the two must agree or the header would announce the
    // wrong pixel size. DXT1 counts as opaque, so its transparent texels lose their alpha here.
    const bool is_opaque = m_CompFormat == PF_RGB || m_CompFormat == PF_DXT1;
    header.pixel_size = is_opaque ? 24 : 32;
    // The rows come out top row first, so the header says so: saved again, the image stays upright.
    header.image_desc = uint8_t((is_opaque ? 0 : 8) | TGA_DESC_TOP_FIRST);
    return header;
}

unsigned char* Image_DXTC::MakeTGAPixels() const
{
    const bool is_opaque = m_CompFormat == PF_RGB || m_CompFormat == PF_DXT1;
    const size_t bytes_per_pixel = is_opaque ? 3 : 4;
    const size_t pixel_count = size_t(m_nWidth) * size_t(m_nHeight);
    // The extra byte keeps the request above zero for an image without pixels.
    unsigned char* out = new (std::nothrow) unsigned char[pixel_count * bytes_per_pixel + 1];
    if (!out) return nullptr;
    const unsigned char* in = m_pDecompBytes;
    unsigned char* p = out;
    for (size_t i = 0; i < pixel_count; i++, in += 4, p += bytes_per_pixel) {
        // TGA stores blue first, so red and blue change places: 10, 20, 30 becomes 30, 20, 10.
        p[0] = in[2];
        p[1] = in[1];
        p[2] = in[0];
        if (!is_opaque) p[3] = in[3];
    }
    return out;
}

// A known four-character code decides the format, another nonzero code makes it unknown, and zero
// leaves the choice to the alpha mask. strPixelFormat must have room for 256 characters.
void Image_DXTC::DecodePixelFormat(char* strPixelFormat, const DDS_PIXELFORMAT* pddpf)
{
    struct Named {
        uint32_t four_cc;
        PixFormat format;
        const char* name;
    };
    static const Named NAMED[] = {{FourCC('D', 'X', 'T', '1'), PF_DXT1, "DXT1"},
                                  {FourCC('D', 'X', 'T', '2'), PF_DXT2, "DXT2"},
                                  {FourCC('D', 'X', 'T', '3'), PF_DXT3, "DXT3"},
                                  {FourCC('D', 'X', 'T', '4'), PF_DXT4, "DXT4"},
                                  {FourCC('D', 'X', 'T', '5'), PF_DXT5, "DXT5"}};
    for (const Named& named : NAMED) {
        if (pddpf->dwFourCC == named.four_cc) {
            m_CompFormat = named.format;
            bh::Snprintf(strPixelFormat, 256, "%s", named.name);
            return;
        }
    }
    if (pddpf->dwFourCC != 0) {
        m_CompFormat = PF_UNKNOWN;
        bh::Snprintf(strPixelFormat, 256, "Format Unknown");
        return;
    }
    m_CompFormat = pddpf->dwRGBAlphaBitMask != 0 ? PF_ARGB : PF_RGB;
    // The name lists the bits per channel, alpha first: a 5-6-5 format without alpha becomes
    // "ARGB-0565".
    bh::Snprintf(strPixelFormat, 256, "ARGB-%d%d%d%d%s", GetNumberOfBits(pddpf->dwRGBAlphaBitMask),
                 GetNumberOfBits(pddpf->dwRBitMask), GetNumberOfBits(pddpf->dwGBitMask),
                 GetNumberOfBits(pddpf->dwBBitMask), "");
}

unsigned short Image_DXTC::GetNumberOfBits(uint32_t dwMask)
{
    return (unsigned short)std::popcount(dwMask);
}

// Sized for the top level at four bytes per pixel, which is enough for the smaller levels too. The
// buffer starts zeroed, and it is null after a failed allocation, so callers must test it.
void Image_DXTC::AllocateDecompBytes(int)
{
    delete[] m_pDecompBytes;
    const size_t bytes = size_t(m_nWidth) * size_t(m_nHeight) * 4;
    m_pDecompBytes = new (std::nothrow) unsigned char[bytes ? bytes : 1]();
}

// Formats without a case here leave the output buffer as it was.
void Image_DXTC::Decompress(int mipmap_level)
{
    switch (m_CompFormat) {
        case PF_DXT1:
            DecompressDXT1(mipmap_level);
            break;
        case PF_DXT3:
            DecompressDXT3(mipmap_level);
            break;
        case PF_DXT5:
            DecompressDXT5(mipmap_level);
            break;
        case PF_RGB:
        case PF_ARGB:
            DecompressUncompressed(mipmap_level);
            break;
        default:
            break;
    }
}

void Image_DXTC::DecompressDXT1(int mipmap_level)
{
    // DecompressBlocks takes its block size and decoder from m_CompFormat, so a direct call on an
    // image of another format does nothing.
    if (m_CompFormat == PF_DXT1) DecompressBlocks(mipmap_level);
}
void Image_DXTC::DecompressDXT2(int) {}
void Image_DXTC::DecompressDXT3(int mipmap_level)
{
    if (m_CompFormat == PF_DXT3) DecompressBlocks(mipmap_level);
}
void Image_DXTC::DecompressDXT4(int) {}
void Image_DXTC::DecompressDXT5(int mipmap_level)
{
    if (m_CompFormat == PF_DXT5) DecompressBlocks(mipmap_level);
}

size_t Image_DXTC::LevelBytes(uint32_t width, uint32_t height) const
{
    return FormatLevelBytes(m_CompFormat, m_DDSD.ddspf.dwRGBBitCount, width, height);
}

// Level 1 is the top level; each smaller level halves both sides, down to 1. False when the data held
// ends before the level does, or there is no output to decode into.
bool Image_DXTC::FindLevel(int mipmap_level, size_t& offset, int& width, int& height) const
{
    if (mipmap_level < 1 || !m_pCompBytes || !m_pDecompBytes) return false;
    uint32_t w = uint32_t(m_nWidth), h = uint32_t(m_nHeight);
    size_t at = 0;
    for (int level = 1; level < mipmap_level; level++) {
        const size_t bytes = LevelBytes(w, h);
        // at never exceeds m_nCompBytes, so the subtraction cannot wrap. For an 8 by 8 DXT1 image,
        // level 3 starts at 32 + 8 = 40.
        if (bytes > m_nCompBytes - at) return false;
        at += bytes;
        // A side of 0 stays 0: no level may be larger than the top level, which sizes the output.
        w = w > 1 ? w / 2 : w;
        h = h > 1 ? h / 2 : h;
    }
    const size_t bytes = LevelBytes(w, h);
    if (bytes == UNREADABLE || bytes > m_nCompBytes - at) return false;
    // The outputs are set only after the level is known to lie wholly inside the data held.
    offset = at;
    width = int(w);
    height = int(h);
    return true;
}

// Blocks run left to right, then top to bottom; the edge blocks of a side that is no multiple of 4 are
// decoded too, and only their texels inside the image are kept.
void Image_DXTC::DecompressBlocks(int mipmap_level)
{
    size_t offset = 0;
    int width = 0, height = 0;
    if (!FindLevel(mipmap_level, offset, width, height)) return;
    const size_t block_bytes = m_CompFormat == PF_DXT1 ? DXT1_BLOCK_BYTES : DXT_ALPHA_BLOCK_BYTES;
    const unsigned char* block = m_pCompBytes + offset;
    for (int by = 0; by < height; by += 4) {
        // The block pointer moves on with bx and carries over from row to row, as the blocks are
        // stored without gaps.
        for (int bx = 0; bx < width; bx += 4, block += block_bytes) {
            uint32_t texels[16];
            DecodeBlock(m_CompFormat, block, texels);
            // For a width of 6 the second block starts at 4, and just its columns 4 and 5 are
            // kept.
            for (int y = by; y < by + 4 && y < height; y++) {
                for (int x = bx; x < bx + 4 && x < width; x++) {
                    // Rows are spaced by the width of this level, so a smaller level is packed at
                    // the start of the buffer.
                    bh::WriteU32LE(m_pDecompBytes + (size_t(y) * size_t(width) + size_t(x)) * 4,
                                   texels[(y - by) * 4 + (x - bx)]);
                }
            }
        }
    }
}

void Image_DXTC::DecompressUncompressed(int mipmap_level)
{
    size_t offset = 0;
    int width = 0, height = 0;
    if (!FindLevel(mipmap_level, offset, width, height)) return;
    const DDS_PIXELFORMAT& pf = m_DDSD.ddspf;
    const size_t bytes_per_pixel = pf.dwRGBBitCount / 8;
    const size_t pixel_count = size_t(width) * size_t(height);
    const unsigned char* in = m_pCompBytes + offset;
    unsigned char* out = m_pDecompBytes;
    for (size_t i = 0; i < pixel_count; i++, in += bytes_per_pixel, out += 4) {
        uint32_t pixel = 0;
        // Puts the pixel together from its lowest byte up, so the masks apply in the same way to
        // 1, 2, 3 or 4 bytes.
        for (size_t b = 0; b < bytes_per_pixel; b++) pixel |= uint32_t(in[b]) << (8 * b);
        out[0] = uint8_t(MaskedChannel(pixel, pf.dwRBitMask));
        out[1] = uint8_t(MaskedChannel(pixel, pf.dwGBitMask));
        out[2] = uint8_t(MaskedChannel(pixel, pf.dwBBitMask));
        // Without an alpha mask the pixel is made fully opaque.
        out[3] = uint8_t(m_CompFormat == PF_ARGB ? MaskedChannel(pixel, pf.dwRGBAlphaBitMask) : 255);
    }
}

// Replaces the alpha of a 4 by 4 group of pixels. width is the distance between rows in pixels,
// and alphazero selects the bits of the old pixel that survive.
void Image_DXTC::DecodeAlpha3BitLinear(uint32_t* pImPos, const DXTAlphaBlock3BitLinear* pAlphaBlock, int width,
                                       uint32_t alphazero)
{
    const uint32_t a0 = pAlphaBlock->alpha0, a1 = pAlphaBlock->alpha1;
    // Entries 6 and 7 start as 0 and 255 for the shorter ramp below; the longer ramp overwrites
    // them.
    uint32_t alphas[8] = {a0, a1, 0, 0, 0, 0, 0, 255};
    if (a0 > a1) {
        // Six steps between the end points: 200 and 60 give 180 first, from (6 * 200 + 60) / 7,
        // and 80 last.
        for (uint32_t i = 1; i <= 6; i++) alphas[i + 1] = ((7 - i) * a0 + i * a1) / 7;
    } else {
        // Four steps between the end points: 50 and 100 give 60, 70, 80 and 90.
        for (uint32_t i = 1; i <= 4; i++) alphas[i + 1] = ((5 - i) * a0 + i * a1) / 5;
    }
    const unsigned char* s = pAlphaBlock->stuff;
    // The 48 index bits split into two groups of 24, eight texels each, so no 3-bit index crosses
    // a group and 32-bit shifts are enough. Texel 9 is read from the second group, shifted by 3.
    const uint32_t halves[2] = {uint32_t(s[0]) | (uint32_t(s[1]) << 8) | (uint32_t(s[2]) << 16),
                                uint32_t(s[3]) | (uint32_t(s[4]) << 8) | (uint32_t(s[5]) << 16)};
    for (int i = 0; i < 16; i++) {
        const uint32_t index = (halves[i / 8] >> (3 * (i % 8))) & 7;
        uint32_t& pixel = pImPos[(i / 4) * width + (i % 4)];
        pixel = (pixel & alphazero) | (alphas[index] << 24);
    }
}
