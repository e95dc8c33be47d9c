/*
 * Keeps whole text files in memory and hands them out line by line. AddDefFile loads a file once,
 * OpenDefFileItem finds it and rewinds it, and GetDFSNextLine then moves the cursor kept in the
 * item itself, so two readers of one item share a single position.
 */
#include "foundation/DefFileStorage.h"

#include "foundation/FileObject.h"
#include "platform/CaseCompare.h"

#include <algorithm>
#include <cstring>

DefFileStorage def_file_storage;

DefFileStorage::DefFileStorage() = default;

DefFileStorage::~DefFileStorage() = default;

// The result points into dfs_list, so it holds only until the next file is added or Reset runs.
DFS_Item* DefFileStorage::OpenDefFileItem(const char* path)
{
    if (!path) return nullptr;
    for (DFS_Item& item : dfs_list) {
        if (bh::StrICmp(item.fname.c_str(), path) != 0) continue;
        item.cur_index = 0;
        return &item;
    }
    return nullptr;
}

// Blank lines vanish because a run of line ends is skipped whole: for "ab\r\n\r\ncd" the first
// call copies "ab" and returns 6, not 2.
int DefFileStorage::GetDFSNextLine(DFS_Item* item, char* buffer, int buffer_size)
{
    if (!item || !buffer || buffer_size < 1 || item->cur_index >= item->fdata_len) return -1;
    const char* text = item->fdata.data();
    int start = item->cur_index, end = start;
    while (end < item->fdata_len && text[end] != '\r' && text[end] != '\n') ++end;
    int copied = std::min(end - start, buffer_size - 1);
    std::memcpy(buffer, text + start, size_t(copied));
    buffer[copied] = 0;
    while (end < item->fdata_len && (text[end] == '\r' || text[end] == '\n')) ++end;
    item->cur_index = end;
    return end - start;
}

bool DefFileStorage::AddDefFile(const char* path)
{
    if (!path) return false;
    for (const DFS_Item& item : dfs_list)
        if (bh::StrICmp(item.fname.c_str(), path) == 0) return true;
    FileObject file(path, FO_Open);
    // Lengths and positions are kept as int, hence the upper limit of 0x7FFFFFFF.
    uint32_t size = file.GetFileSize();
    if (!file.IsValid() || size == 0 || size > 0x7FFFFFFF) return false;
    DFS_Item item;
    item.fname = path;
    item.fdata.resize(size);
    if (file.Read(item.fdata.data(), int(size)) != int(size)) return false;
    item.fdata_len = int(size);
    dfs_list.push_back(std::move(item));
    return true;
}

void DefFileStorage::Reset()
{
    dfs_list.clear();
}
