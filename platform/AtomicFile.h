#pragma once
// A file written in full beside its target and renamed over it only when every byte reached the disk, so a
// failed or interrupted write never destroys the previous file. The target's folder is found ignoring case
// (platform/Paths.h); an existing target whose name differs only by case is the one replaced.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace bh {

class AtomicFile {
public:
    AtomicFile() = default;
    ~AtomicFile();  // abandons a file that was not committed
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Starts the temporary file. False when the folder is missing, the target is a folder or a read-only file.
    bool Create(std::string_view path);
    bool IsOpen() const { return fd_ >= 0; }
    // The number of bytes written; anything short marks the file as failed, so Commit will keep the old one.
    size_t Write(const void* data, size_t count);
    uint64_t Size() const { return size_; }
    bool Failed() const { return failed_; }

    // Renames the temporary file over the target when nothing failed, else removes it; true when the target
    // now holds every byte written. The object is closed afterwards either way.
    bool Commit();
    // Removes the temporary file; the target stays as it was.
    void Abandon();

private:
    int fd_ = -1;
    bool failed_ = false;
    uint64_t size_ = 0;
    std::string target_;
    std::string temporary_;
};

// Writes a whole file through AtomicFile; true when it is on disk.
bool WriteFileAtomically(std::string_view path, const void* data, size_t size);

}  // namespace bh
