#pragma once
// A disk file opened for reading through the system's path rules (platform/Paths.h). Opening a folder fails,
// as it did on the original platform, although Linux would open it.

#include "platform/FileTime.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace bh {

class DiskFile {
public:
    DiskFile() = default;
    ~DiskFile();
    DiskFile(const DiskFile&) = delete;
    DiskFile& operator=(const DiskFile&) = delete;

    // False when nothing readable of that path exists or it is a folder.
    bool OpenRead(std::string_view path);
    bool IsOpen() const { return fd_ >= 0; }
    void Close();

    // Reads up to count bytes; the number read (0 at the end), or -1 on an error of the disk.
    int64_t Read(void* out, size_t count);
    // origin: 0 start, 1 current, 2 end. The new position, or -1 (position unchanged) when it would be negative.
    int64_t Seek(int64_t offset, int origin);
    int64_t Size() const;
    bool GetTimes(FileTime* creation, FileTime* last_access, FileTime* last_write) const;

private:
    int fd_ = -1;
};

}  // namespace bh
