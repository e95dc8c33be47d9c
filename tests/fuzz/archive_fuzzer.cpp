// Mounts the input as a ".fs" archive and reads every file it lists, whole and in pieces across block
// borders, and lists every directory: nothing may read or write out of bounds, whatever the archive says.
#include "foundation/FileLibrary.h"
#include "tests/fuzz/FuzzInput.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

void ReadFile(FileLibrary& library, const std::string& path)
{
    uint32_t handle = library.FileOpen(path.c_str(), 0);
    if (handle == FL_INVALID_HANDLE) return;
    uint32_t size = library.FileSize(handle);
    std::vector<uint8_t> bytes(std::max<uint32_t>(std::min<uint32_t>(size, 1u << 20) + 1, 100));
    library.FileRead(handle, bytes.data(), uint32_t(bytes.size()));
    library.FileSeek(handle, 16380, 0);
    library.FileRead(handle, bytes.data(), 100);
    library.FileSeek(handle, -7, 2);
    library.FileRead(handle, bytes.data(), 100);
    library.FileClose(handle);
    uint32_t stored = 0;
    library.FileOpenWithUniqueHandle(path.c_str(), &stored);
}

void Walk(FileLibrary& library, const std::string& directory, int depth, int& budget)
{
    std::unique_ptr<FindFileStruct> files;
    while (budget-- > 0 && library.FindNext_File(directory.c_str(), "*", files))
        ReadFile(library, directory.empty() ? files->cutNamePtr : directory + "\\" + files->cutNamePtr);
    if (depth >= 6) return;
    std::unique_ptr<FindDirectoryStruct> dirs;
    while (budget-- > 0 && library.FindNext_Directory(directory.c_str(), "*", dirs)) {
        std::string child = directory.empty() ? dirs->cutNamePtr : directory + "\\" + dirs->cutNamePtr;
        library.DirectoryExists(child.c_str());
        Walk(library, child, depth + 1, budget);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string path = bh_fuzz::WriteInput(data, size, ".fs");
    if (path.empty()) return 0;
    FileLibrary library(2);
    library.AddFileLibrary(path.c_str(), 0);
    library.AddFileLibrary(path.c_str(), 1);  // the same entries again: replacement paths
    int budget = 2000;
    Walk(library, "", 0, budget);
    return 0;
}
