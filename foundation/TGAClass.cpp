/*
 * Turns TGA and DDS data into one in-memory form, a header plus a new[] block of pixels, and
 * writes that form back as TGA. LoadImageA picks the format from the file name, reads the bytes it
 * needs and passes them to LoadTGAFromMemory or LoadDDSFromMemory, which hand header and pixels to
 * Publish only on success. The static info functions fill a summary without touching a holder.
 * Block sizes for TGA loading, creating and saving are derived from the header by PixelBytes, so a
 * held header and its pixels must stay in step.
 */
#include "foundation/TGAClass.h"

#include "foundation/FileObject.h"
#include "foundation/Image_DXTC.h"
#include "platform/ByteOrder.h"
#include "platform/CaseCompare.h"

#include <algorithm>
#include <limits>
#include <new>
#include <string_view>

namespace {

enum class ImageKind { NONE, TGA, DDS };

// The last three letters decide, dot or not; a name of four characters or fewer has no extension.
ImageKind KindOfName(const char* name)
{
    const std::string_view text(name);
    if (text.size() <= 4) return ImageKind::NONE;
    const std::string_view extension = text.substr(text.size() - 3);
    if (bh::EqualsIgnoreCase(extension, "tga")) return ImageKind::TGA;
    if (bh::EqualsIgnoreCase(extension, "dds")) return ImageKind::DDS;
    return ImageKind::NONE;
}

// The caller guarantees 18 bytes at p. Fields are taken at fixed byte offsets because the 16-bit
// ones start at odd positions 3 and 5, where the struct in memory may have padding. Bytes 80 02
// (hex) at offset 12 give a width of 640.
TGAHeaderStruct ReadHeader(const unsigned char* p)
{
    TGAHeaderStruct h;
    h.IDField_bytes = p[0];
    h.colorMap_type = p[1];
    h.imageType = p[2];
    h.colorMap_origin = bh::ReadU16LE(p + 3);
    h.colorMap_length = bh::ReadU16LE(p + 5);
    h.colorMap_entry_size = p[7];
    h.x = bh::ReadU16LE(p + 8);
    h.y = bh::ReadU16LE(p + 10);
    h.width = bh::ReadU16LE(p + 12);
    h.height = bh::ReadU16LE(p + 14);
    h.pixel_size = p[16];
    h.image_desc = p[17];
    return h;
}

void WriteHeader(const TGAHeaderStruct& h, unsigned char* p)
{
    p[0] = h.IDField_bytes;
    p[1] = h.colorMap_type;
    p[2] = h.imageType;
    bh::WriteU16LE(p + 3, h.colorMap_origin);
    bh::WriteU16LE(p + 5, h.colorMap_length);
    p[7] = h.colorMap_entry_size;
    bh::WriteU16LE(p + 8, h.x);
    bh::WriteU16LE(p + 10, h.y);
    bh::WriteU16LE(p + 12, h.width);
    bh::WriteU16LE(p + 14, h.height);
    p[16] = h.pixel_size;
    p[17] = h.image_desc;
}

size_t PixelBytes(const TGAHeaderStruct& h)
{
    // The cast makes the whole product size_t, as int would overflow for large dimensions. A 640 x
    // 480 image of 24 bits gives 3 * 640 * 480 = 921600 bytes. The division drops odd bits, so a
    // depth below 8 counts as zero bytes.
    return size_t(h.pixel_size / 8) * h.width * h.height;
}

void FillInfo(const TGAHeaderStruct& h, unsigned char* pixels, TGAInfoStruct* info)
{
    info->image_type = h.imageType;
    // The low four bits alone carry the alpha depth: a descriptor of 0x28 reports 8, with the
    // row-order bit masked away.
    info->alpha_bits = h.image_desc & TGA_DESC_ALPHA_BITS;
    info->imgPtr = pixels;
    info->pixel_size = h.pixel_size;
    info->width = h.width;
    info->height = h.height;
}

// Only uncompressed true-colour and grey images without a colour map, in the depths the texture
// loader converts; any other depth would be read there with the wrong number of bytes per pixel.
bool IsReadableKind(const TGAHeaderStruct& h)
{
    if (h.colorMap_type != 0 || (h.imageType != 2 && h.imageType != 3)) return false;
    return h.pixel_size == 8 || h.pixel_size == 24 || h.pixel_size == 32;
}

void ReverseRows(unsigned char* pixels, size_t row_bytes, size_t height)
{
    // Swaps rows from the outside in, needing no second buffer. With height 5, rows 0 and 4 and
    // then 1 and 3 change places, and the middle row stays.
    for (size_t i = 0; i < height / 2; i++) {
        unsigned char* top = pixels + i * row_bytes;
        std::swap_ranges(top, top + row_bytes, pixels + (height - 1 - i) * row_bytes);
    }
}

// The file layer reads and writes in int-sized pieces.
constexpr size_t FILE_CHUNK = size_t(1) << 30;

bool WriteAll(FileObject& file, const unsigned char* bytes, size_t count)
{
    while (count > 0) {
        const int piece = int(count < FILE_CHUNK ? count : FILE_CHUNK);
        // A short write counts as failure and is not retried.
        if (file.Write(bytes, piece) != piece) return false;
        bytes += piece;
        count -= size_t(piece);
    }
    return true;
}

// FileObject writes through a temporary file that replaces the target only when every byte arrived.
bool WriteImageFile(const char* name, const unsigned char* header, const unsigned char* pixels, size_t pixel_bytes)
{
    FileObject file(name, FO_Create);
    if (!file.IsValid()) return false;
    const bool is_written = WriteAll(file, header, TGA_HEADER_SIZE) && WriteAll(file, pixels, pixel_bytes);
    // Close comes first in the condition so that it runs even after a failed write, and its own
    // failure also makes the save fail.
    return file.Close() && is_written;
}

// The first max_bytes bytes of a file just opened or rewound (all of a shorter file).
ImageFileBytes ReadOpenFileBytes(FileObject& file, size_t max_bytes)
{
    ImageFileBytes out;
    out.is_open = true;
    const size_t file_size = file.GetFileSize();
    const size_t wanted = file_size < max_bytes ? file_size : max_bytes;
    // At least one byte is allocated, so a null pointer means only that memory ran out. A request
    // for 0 bytes still ends with is_read true.
    out.data.reset(new (std::nothrow) unsigned char[wanted ? wanted : 1]);
    if (!out.data) return out;
    size_t done = 0;
    while (done < wanted) {
        const size_t left = wanted - done;
        const int got = file.Read(out.data.get() + done, int(left < FILE_CHUNK ? left : FILE_CHUNK));
        // An error or an early end of file stops the loop; done then falls short of wanted and
        // is_read stays false.
        if (got <= 0) break;
        done += size_t(got);
    }
    out.is_read = done == wanted;
    out.size = done;
    return out;
}

// The header, and only when the header describes a kind that is read and a size the file holds, the ID field
// and pixels after it: a header that promises more than the file has is refused from its 18 bytes alone,
// and bytes after the pixels are never read.
ImageFileBytes ReadTgaFileBytes(FileObject& file)
{
    ImageFileBytes head = ReadOpenFileBytes(file, TGA_HEADER_SIZE);
    if (!head.is_read || head.size < TGA_HEADER_SIZE) return head;
    const TGAHeaderStruct header = ReadHeader(head.data.get());
    const uint64_t needed = uint64_t(TGA_HEADER_SIZE) + header.IDField_bytes + PixelBytes(header);
    // Returning the bare header is not an error here: LoadTGAFromMemory repeats the checks on
    // those 18 bytes and picks the code, 4 for an unreadable kind or 1 because the promised data
    // is absent.
    if (!IsReadableKind(header) || needed > file.GetFileSize()) return head;
    // Back to the start, since the second read fetches the header again to give the parser one
    // continuous block.
    if (file.Seek(0, FOPM_Start) != 0) return {true, false, nullptr, 0};
    return ReadOpenFileBytes(file, size_t(needed));
}

}  // namespace

ImageFileBytes ReadImageFileBytes(const char* name, size_t max_bytes)
{
    FileObject file(name, FO_Open);
    if (!file.IsValid()) return {};
    return ReadOpenFileBytes(file, max_bytes);
}

TGAClass::TGAClass() = default;

TGAClass::~TGAClass()
{
    FreeData();
}

void TGAClass::FreeData()
{
    delete[] imgDataPtr;
    imgDataPtr = nullptr;
}

void TGAClass::UnLoadImage()
{
    FreeData();
}

void TGAClass::SetNewImgPtr(unsigned char* img_ptr)
{
    // Handing back the pointer already held must do nothing; otherwise the block would be freed
    // and then kept.
    if (img_ptr == imgDataPtr) return;
    FreeData();
    // The size is not checked, but SaveImage will read as many bytes from this block as the held
    // header implies.
    imgDataPtr = img_ptr;
}

void TGAClass::Clear()
{
    FreeData();
    // The header fields keep their old values; this flag alone marks them as not held.
    TGA_header_loaded = 0;
}

// Takes ownership of pixels, which must come from new[] because FreeData releases them with
// delete[].
void TGAClass::Publish(const TGAHeaderStruct& header, unsigned char* pixels)
{
    FreeData();
    TGA_header = header;
    imgDataPtr = pixels;
    TGA_header_loaded = 1;
}

int TGAClass::LoadImageA(const char* fileName)
{
    if (!fileName) return TGA_ERR_READ;
    const ImageKind kind = KindOfName(fileName);
    // A missing file gives 1 whatever its name; only an existing file of another kind gives 4.
    FileObject opened(fileName, FO_Open);
    if (!opened.IsValid()) return TGA_ERR_READ;
    // Placed after the open test, so a file that cannot be opened leaves the held image alone, and
    // before the kind test, so an unsupported name empties the holder.
    Clear();
    if (kind == ImageKind::NONE) return TGA_ERR_UNSUPPORTED;
    // A DDS file is read whole, while a TGA is read only as far as its header calls for.
    const ImageFileBytes file = kind == ImageKind::DDS ? ReadOpenFileBytes(opened, std::numeric_limits<size_t>::max())
                                                       : ReadTgaFileBytes(opened);
    if (!file.is_read) return TGA_ERR_READ;
    if (kind == ImageKind::DDS) return LoadDDSFromMemory(file.data.get(), file.size);
    return LoadTGAFromMemory(file.data.get(), file.size);
}

int TGAClass::LoadTGAFromMemory(const unsigned char* bytes, size_t size)
{
    Clear();
    bh::ByteCursor cursor(bytes, size);
    if (cursor.Remaining() < TGA_HEADER_SIZE) return TGA_ERR_READ;
    TGAHeaderStruct header = ReadHeader(cursor.Current());
    cursor.Skip(TGA_HEADER_SIZE);
    if (!IsReadableKind(header)) return TGA_ERR_UNSUPPORTED;
    const size_t pixel_bytes = PixelBytes(header);
    // The ID field is skipped, not kept. Both tests come before the allocation, so a header
    // promising more pixels than the data holds costs no memory.
    if (!cursor.Skip(header.IDField_bytes) || cursor.Remaining() < pixel_bytes) return TGA_ERR_READ;
    unsigned char* pixels = new (std::nothrow) unsigned char[pixel_bytes ? pixel_bytes : 1];
    if (!pixels) return TGA_ERR_READ;
    cursor.ReadBytes(pixels, pixel_bytes);
    // Rows stored bottom first are turned over and the bit is set to match, so a later SaveImage
    // describes the new order correctly.
    if (!(header.image_desc & TGA_DESC_TOP_FIRST)) {
        header.image_desc |= TGA_DESC_TOP_FIRST;
        ReverseRows(pixels, size_t(header.pixel_size / 8) * header.width, header.height);
    }
    Publish(header, pixels);
    return TGA_OK;
}

int TGAClass::LoadDDSFromMemory(const unsigned char* bytes, size_t size)
{
    Clear();
    Image_DXTC dds;
    TGAHeaderStruct header;
    unsigned char* pixels = nullptr;
    if (!dds.LoadFromMemoryAsTGA(bytes, size, &header, pixels, 0)) return TGA_ERR_READ;
    Publish(header, pixels);
    return TGA_OK;
}

int TGAClass::GetImageInfo(TGAInfoStruct* infoPtr) const
{
    if (!TGA_header_loaded) return TGA_ERR_NO_IMAGE;
    FillInfo(TGA_header, imgDataPtr, infoPtr);
    return TGA_OK;
}

int TGAClass::GetImageInfo(const char* filename, TGAInfoStruct* infoPtr)
{
    if (!filename) return TGA_ERR_READ;
    const ImageKind kind = KindOfName(filename);
    // An unknown extension asks for 0 bytes, which only opens the file: a missing file can then
    // give 1 and an existing one 4.
    const size_t header_bytes = kind == ImageKind::TGA   ? TGA_HEADER_SIZE
                                : kind == ImageKind::DDS ? DDS_FILE_HEADER_SIZE
                                                         : 0;
    const ImageFileBytes file = ReadImageFileBytes(filename, header_bytes);
    if (!file.is_open) return TGA_ERR_READ;
    if (kind == ImageKind::NONE) return TGA_ERR_UNSUPPORTED;
    if (!file.is_read) return TGA_ERR_READ;
    if (kind == ImageKind::DDS) return GetDDSInfoFromMemory(file.data.get(), file.size, infoPtr);
    return GetTGAInfoFromMemory(file.data.get(), file.size, infoPtr);
}

int TGAClass::GetTGAInfoFromMemory(const unsigned char* bytes, size_t size, TGAInfoStruct* infoPtr)
{
    if (size < TGA_HEADER_SIZE) return TGA_ERR_READ;
    FillInfo(ReadHeader(bytes), nullptr, infoPtr);
    return TGA_OK;
}

int TGAClass::GetDDSInfoFromMemory(const unsigned char* bytes, size_t size, TGAInfoStruct* infoPtr)
{
    Image_DXTC dds;
    TGAHeaderStruct header;
    unsigned char* no_pixels = nullptr;
    // Passes 1 as the last argument where LoadDDSFromMemory passes 0; only the header is used
    // afterwards.
    if (!dds.LoadFromMemoryAsTGA(bytes, size, &header, no_pixels, 1)) return TGA_ERR_READ;
    FillInfo(header, nullptr, infoPtr);
    return TGA_OK;
}

void TGAClass::CreateNewImage(const TGAHeaderStruct* header)
{
    FreeData();
    TGA_header = *header;
    TGA_header_loaded = 1;
    const size_t pixel_bytes = PixelBytes(TGA_header);
    // The trailing parentheses zero the block. An image with no area still gets one byte, so its
    // pointer is not null and SaveImage accepts it.
    imgDataPtr = new (std::nothrow) unsigned char[pixel_bytes ? pixel_bytes : 1]();
}

int TGAClass::SaveImage(const char* fileName)
{
    if (!TGA_header_loaded || !imgDataPtr) return TGA_ERR_NO_IMAGE;
    if (!fileName) return TGA_ERR_CREATE;
    // No ID bytes are written, so a length left over from a loaded file would make a reader skip
    // into the pixels. This changes the held header too.
    TGA_header.IDField_bytes = 0;
    unsigned char header[TGA_HEADER_SIZE];
    WriteHeader(TGA_header, header);
    return WriteImageFile(fileName, header, imgDataPtr, PixelBytes(TGA_header)) ? TGA_OK : TGA_ERR_CREATE;
}
