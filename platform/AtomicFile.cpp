#include "platform/AtomicFile.h"

#include "platform/NumberText.h"
#include "platform/Paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>

namespace bh {

namespace {

// Opens a new, unused name beside the target; created with 0666 so the umask applies as for any new file.
int OpenTemporary(const std::string& target, std::string& temporary)
{
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = target + Format(".~%d.%u", int(::getpid()), counter++);
        int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

}  // namespace

AtomicFile::~AtomicFile()
{
    Abandon();
}

bool AtomicFile::Create(std::string_view path)
{
    Abandon();
    target_ = ResolvePath(path);
    // A link to a file is written through, as opening it for writing was: the file it names is replaced
    // (its temporary sits beside it), and the link stays a link.
    struct stat link_st;
    if (::lstat(target_.c_str(), &link_st) == 0 && S_ISLNK(link_st.st_mode)) {
        if (char* real = ::realpath(target_.c_str(), nullptr)) {
            target_ = real;
            std::free(real);
        }
    }
    struct stat st;
    bool exists = ::stat(target_.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) return false;
    // A read-only file is not replaced, as the original platform refused to open one for writing; the rename
    // would otherwise go through, since it only needs the folder to be writable.
    if (exists && (st.st_mode & 0222) == 0) return false;
    fd_ = OpenTemporary(target_, temporary_);
    if (fd_ < 0) return false;
    if (exists) ::fchmod(fd_, st.st_mode & 07777);  // a replaced file keeps its permissions
    failed_ = false;
    size_ = 0;
    return true;
}

size_t AtomicFile::Write(const void* data, size_t count)
{
    if (fd_ < 0) return 0;
    size_t done = 0;
    while (done < count) {
        ssize_t put = ::write(fd_, static_cast<const char*>(data) + done, count - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) break;
        done += size_t(put);
    }
    if (done < count) failed_ = true;
    size_ += done;
    return done;
}

bool AtomicFile::Commit()
{
    if (fd_ < 0) return false;
    bool ok = !failed_ && ::fdatasync(fd_) == 0;
    ok = ::close(fd_) == 0 && ok;
    fd_ = -1;
    if (ok) ok = ::rename(temporary_.c_str(), target_.c_str()) == 0;
    if (!ok) ::unlink(temporary_.c_str());
    temporary_.clear();
    return ok;
}

void AtomicFile::Abandon()
{
    if (fd_ < 0) return;
    ::close(fd_);
    fd_ = -1;
    ::unlink(temporary_.c_str());
    temporary_.clear();
}

bool WriteFileAtomically(std::string_view path, const void* data, size_t size)
{
    AtomicFile file;
    if (!file.Create(path)) return false;
    file.Write(data, size);
    return file.Commit();
}

}  // namespace bh
