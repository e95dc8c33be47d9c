/*
 * Wraps one POSIX descriptor, with fd_ at -1 meaning closed. OpenRead resolves the path and checks
 * what it opened, after which Read and Seek share the kernel's file position. Size and GetTimes
 * query the open descriptor, not the path, so they still describe this file after a rename.
 */
#include "platform/DiskFile.h"

#include "platform/Paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <string>

namespace bh {

DiskFile::~DiskFile()
{
    Close();
}

bool DiskFile::OpenRead(std::string_view path)
{
    Close();
    std::string resolved = ResolvePath(path);
    int fd = ::open(resolved.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return false;
    }
    // Stored only after the checks, so a failed open leaves the object closed, even if it held a
    // file before.
    fd_ = fd;
    return true;
}

void DiskFile::Close()
{
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

int64_t DiskFile::Read(void* out, size_t count)
{
    if (fd_ < 0) return -1;
    size_t done = 0;
    // One read may return fewer bytes than asked, so the loop goes on until the count is met or
    // the file ends.
    while (done < count) {
        ssize_t got = ::read(fd_, static_cast<char*>(out) + done, count - done);
        if (got < 0 && errno == EINTR) continue;
        // Bytes already read in this call are not reported, though the position has moved past
        // them.
        if (got < 0) return -1;
        if (got == 0) break;
        done += size_t(got);
    }
    return int64_t(done);
}

int64_t DiskFile::Seek(int64_t offset, int origin)
{
    if (fd_ < 0) return -1;
    static const int WHENCE[3] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (origin < 0 || origin > 2) return -1;
    off_t result = ::lseek(fd_, off_t(offset), WHENCE[origin]);
    return result < 0 ? -1 : int64_t(result);
}

int64_t DiskFile::Size() const
{
    struct stat st;
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) return -1;
    return int64_t(st.st_size);
}

bool DiskFile::GetTimes(FileTime* creation, FileTime* last_access, FileTime* last_write) const
{
    struct stat st;
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) return false;
    // The stat fields used here have no creation time, so the last write time stands in for it.
    FileTime written = FileTimeFromUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    if (creation) *creation = written;
    if (last_access) *last_access = FileTimeFromUnix(st.st_atim.tv_sec, st.st_atim.tv_nsec);
    if (last_write) *last_write = written;
    return true;
}

}  // namespace bh
