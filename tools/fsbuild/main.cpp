// bh_fsbuild: packs a folder into a ".fs" archive of the game's data tree (a developer tool; the editor only
// reads archives).
//
//   bh_fsbuild [--stored] [--prefer-library] <folder> <archive.fs>
//
// Every file below <folder> becomes an entry: files directly in it go to the archive's root, the others to
// the directory of their relative path with backslashes (Textures\metal). Entries are LZSS-packed unless
// --stored is given; --prefer-library sets the entry flag that makes the editor read the archive's copy even
// where a loose file of the same path exists. Files are taken in byte order of their relative paths, so the
// same folder always gives the same archive bytes. Exit code 0 on success, 1 for bad arguments, 2 when the
// folder cannot be read or the archive cannot be written.

#include "tools/fsbuild/FsArchive.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr uint16_t FLAG_PREFER_LIBRARY = 1;

int Usage()
{
    std::fprintf(stderr, "usage: bh_fsbuild [--stored] [--prefer-library] <folder> <archive.fs>\n");
    return 1;
}

bool ReadFile(const fs::path& path, std::string& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

}  // namespace

int main(int argc, char** argv)
{
    bool stored = false;
    uint16_t flags = 0;
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--stored") == 0)
            stored = true;
        else if (std::strcmp(argv[i], "--prefer-library") == 0)
            flags |= FLAG_PREFER_LIBRARY;
        else if (argv[i][0] == '-')
            return Usage();
        else
            paths.push_back(argv[i]);
    }
    if (paths.size() != 2) return Usage();
    const fs::path folder = paths[0];

    std::error_code error;
    std::vector<std::string> files;  // relative paths with '/'
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (it->is_regular_file()) files.push_back(fs::relative(it->path(), folder).generic_string());
    if (error) {
        std::fprintf(stderr, "bh_fsbuild: cannot list %s: %s\n", folder.c_str(), error.message().c_str());
        return 2;
    }
    std::sort(files.begin(), files.end());

    bh_tools::ArchiveBuilder builder;
    for (const std::string& relative : files) {
        std::string data;
        if (!ReadFile(folder / relative, data)) {
            std::fprintf(stderr, "bh_fsbuild: cannot read %s\n", relative.c_str());
            return 2;
        }
        const size_t slash = relative.rfind('/');
        std::string directory = slash == std::string::npos ? "" : relative.substr(0, slash);
        std::replace(directory.begin(), directory.end(), '/', '\\');
        const std::string name = slash == std::string::npos ? relative : relative.substr(slash + 1);
        if (stored)
            builder.Add(directory, name, data, flags);
        else
            builder.AddPacked(directory, name, data, flags);
    }
    if (!builder.WriteTo(paths[1])) {
        std::fprintf(stderr, "bh_fsbuild: cannot write %s\n", paths[1].c_str());
        return 2;
    }
    std::fprintf(stderr, "bh_fsbuild: %zu files into %s\n", files.size(), paths[1].c_str());
    return 0;
}
