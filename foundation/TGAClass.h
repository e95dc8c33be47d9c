#pragma once
// The one image holder of the system: loads uncompressed TGA files and DDS files (through Image_DXTC),
// creates empty images and saves TGA files. Whatever the file, a held image is a TGA image in memory:
// an 18-byte header plus width x height x (pixel_size / 8) bytes in TGA channel order (blue, green, red,
// alpha; one grey byte for 8 bits), rows running from the top row down, no padding between rows.

#include <cstddef>
#include <cstdint>
#include <memory>

// Result codes of the image operations.
constexpr int TGA_OK = 0;
constexpr int TGA_ERR_READ = 1;         // the file cannot be opened or read, or its contents do not fit
constexpr int TGA_ERR_NO_IMAGE = 3;     // the holder holds no image
constexpr int TGA_ERR_UNSUPPORTED = 4;  // another extension, or a TGA kind that is not read
constexpr int TGA_ERR_CREATE = 5;       // the file cannot be created or written

constexpr uint32_t TGA_HEADER_SIZE = 18;
constexpr uint8_t TGA_DESC_TOP_FIRST = 0x20;  // image_desc: rows stored top row first
constexpr uint8_t TGA_DESC_ALPHA_BITS = 0x0F;

// The TGA file header, field by field (little-endian on disk; never read by casting).
struct TGAHeaderStruct {
    uint8_t IDField_bytes = 0;  // length of the image ID field after the header; written as 0
    uint8_t colorMap_type = 0;
    uint8_t imageType = 0;  // 2 true-colour, 3 grey
    uint16_t colorMap_origin = 0;
    uint16_t colorMap_length = 0;
    uint8_t colorMap_entry_size = 0;
    uint16_t x = 0;
    uint16_t y = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t pixel_size = 0;  // bits per pixel
    uint8_t image_desc = 0;  // bits 0-3 alpha bits, bit 5 top row first
};

// The summary handed to callers. imgPtr belongs to the holder (null when read from a file's header alone).
struct TGAInfoStruct {
    uint8_t image_type = 0;
    uint8_t alpha_bits = 0;
    unsigned char* imgPtr = nullptr;
    uint8_t pixel_size = 0;
    uint16_t width = 0;
    uint16_t height = 0;
};

class TGAClass {
public:
    TGAClass();
    virtual ~TGAClass();
    TGAClass(const TGAClass&) = delete;
    TGAClass& operator=(const TGAClass&) = delete;

    // Loads a TGA or DDS file through the file layer, chosen by the last three letters of the name (ignoring
    // case; names of four characters or fewer have none). 0 ok; 1 the file cannot be opened (the holder then
    // keeps what it held), is truncated or is not a readable DDS; 4 another extension, or a TGA that is
    // colour-mapped, run-length encoded or not 8, 24 or 32 bits. After every failure but an unopenable file
    // the holder is empty.
    int LoadImageA(const char* fileName);

    // The same as LoadImageA over a file's bytes already in memory, for the TGA and the DDS kind.
    // The bytes are not kept. Codes as LoadImageA (1 for damaged or truncated data).
    int LoadTGAFromMemory(const unsigned char* bytes, size_t size);
    int LoadDDSFromMemory(const unsigned char* bytes, size_t size);

    // Fills infoPtr (not null) from the held header and pixels: 0, or 3 when no header is held.
    int GetImageInfo(TGAInfoStruct* infoPtr) const;

    // Reads only the header of a TGA or DDS file: 0; 1 the file cannot be opened, is shorter than its
    // header or is not a readable DDS; 4 another extension. A TGA header is reported as it stands.
    // infoPtr (not null) is unchanged on failure; its imgPtr is null on success.
    static int GetImageInfo(const char* filename, TGAInfoStruct* infoPtr);
    static int GetTGAInfoFromMemory(const unsigned char* bytes, size_t size, TGAInfoStruct* infoPtr);
    static int GetDDSInfoFromMemory(const unsigned char* bytes, size_t size, TGAInfoStruct* infoPtr);

    // Releases the pixels held, takes the header as given and holds (pixel_size / 8) x height x width zero
    // bytes. Should the memory not be had, the header is held without pixels (SaveImage then gives 3).
    void CreateNewImage(const TGAHeaderStruct* header);

    // Writes the held image as a TGA file with no ID field, header as held (bit 5 set for a loaded
    // image, so its rows go out top row first). 0; 3 when no pixels are held; 5 when the file cannot be
    // created or a write falls short.
    int SaveImage(const char* fileName);

    // Releases the pixels; the header stays, so the summary then reports a null pixel pointer.
    void UnLoadImage();
    // Releases the pixels held and takes ownership of img_ptr (from new[]); the header is unchanged.
    void SetNewImgPtr(unsigned char* img_ptr);
    void FreeData();

    unsigned char* imgDataPtr = nullptr;  // owned, new[]
    int TGA_header_loaded = 0;
    TGAHeaderStruct TGA_header;

private:
    void Publish(const TGAHeaderStruct& header, unsigned char* pixels);
    void Clear();
};

// A file's bytes as the image readers read them through the file layer.
struct ImageFileBytes {
    bool is_open = false;  // the file could be opened
    bool is_read = false;  // and the bytes asked for were read (fewer when the file is shorter)
    std::unique_ptr<unsigned char[]> data;
    size_t size = 0;
};
// Opens a file for reading and reads its first max_bytes bytes (all of a shorter file; 0 opens only).
ImageFileBytes ReadImageFileBytes(const char* name, size_t max_bytes);
