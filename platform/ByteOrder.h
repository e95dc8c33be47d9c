#pragma once
// Little-endian reads and writes, and a bounded read cursor. File records are assembled from bytes
// field by field, never by casting a struct, so they mean the same on every compiler.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace bh {

inline uint16_t ReadU16LE(const uint8_t* p)
{
    return uint16_t(p[0] | (p[1] << 8));
}
inline uint32_t ReadU32LE(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline int32_t ReadI32LE(const uint8_t* p)
{
    return int32_t(ReadU32LE(p));
}
inline float ReadF32LE(const uint8_t* p)
{
    uint32_t bits = ReadU32LE(p);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

inline void WriteU16LE(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void WriteU32LE(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}
inline void WriteI32LE(uint8_t* p, int32_t v)
{
    WriteU32LE(p, uint32_t(v));
}
inline void WriteF32LE(uint8_t* p, float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    WriteU32LE(p, bits);
}

// Reads from a byte range that it never leaves. Every read reports whether the bytes were there;
// a failed read leaves the position and the output unchanged.
class ByteCursor {
public:
    ByteCursor() = default;
    ByteCursor(const void* data, size_t size) : data_(static_cast<const uint8_t*>(data)), size_(size) {}

    size_t Size() const { return size_; }
    size_t Position() const { return pos_; }
    size_t Remaining() const { return size_ - pos_; }
    const uint8_t* Current() const { return data_ + pos_; }

    // Moves to an absolute offset; false (and no move) when it lies past the end.
    bool Seek(size_t offset)
    {
        if (offset > size_) return false;
        pos_ = offset;
        return true;
    }
    bool Skip(size_t count)
    {
        if (count > Remaining()) return false;
        pos_ += count;
        return true;
    }
    bool ReadBytes(void* out, size_t count)
    {
        if (count > Remaining()) return false;
        if (count) std::memcpy(out, data_ + pos_, count);
        pos_ += count;
        return true;
    }
    bool ReadU8(uint8_t& out) { return ReadBytes(&out, 1); }
    bool ReadU16(uint16_t& out) { return ReadWith(out, 2, ReadU16LE); }
    bool ReadU32(uint32_t& out) { return ReadWith(out, 4, ReadU32LE); }
    bool ReadI32(int32_t& out) { return ReadWith(out, 4, ReadI32LE); }
    bool ReadF32(float& out) { return ReadWith(out, 4, ReadF32LE); }

private:
    template <typename T, typename F>
    bool ReadWith(T& out, size_t count, F read)
    {
        if (count > Remaining()) return false;
        out = read(data_ + pos_);
        pos_ += count;
        return true;
    }

    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t pos_ = 0;
};

// Appends little-endian fields to a byte vector.
class ByteWriter {
public:
    std::vector<uint8_t>& Bytes() { return bytes_; }
    const std::vector<uint8_t>& Bytes() const { return bytes_; }
    size_t Size() const { return bytes_.size(); }

    void WriteBytes(const void* data, size_t count)
    {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        bytes_.insert(bytes_.end(), p, p + count);
    }
    void WriteU8(uint8_t v) { bytes_.push_back(v); }
    void WriteU16(uint16_t v)
    {
        Append(2, [v](uint8_t* p) { WriteU16LE(p, v); });
    }
    void WriteU32(uint32_t v)
    {
        Append(4, [v](uint8_t* p) { WriteU32LE(p, v); });
    }
    void WriteI32(int32_t v)
    {
        Append(4, [v](uint8_t* p) { WriteI32LE(p, v); });
    }
    void WriteF32(float v)
    {
        Append(4, [v](uint8_t* p) { WriteF32LE(p, v); });
    }

private:
    template <typename F>
    void Append(size_t count, F write)
    {
        size_t at = bytes_.size();
        bytes_.resize(at + count);
        write(bytes_.data() + at);
    }

    std::vector<uint8_t> bytes_;
};

}  // namespace bh
