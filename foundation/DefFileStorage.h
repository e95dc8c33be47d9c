#pragma once
// Whole definition files held in memory, consulted by every DefFileObject before the file layer. The
// program's one instance, def_file_storage, is never filled, so definition files are read from the file layer.

#include <string>
#include <vector>

struct DFS_Item {
    std::string fname;
    std::string fdata;  // the text; std::string keeps its terminating zero
    int fdata_len = 0;
    int cur_index = 0;  // read position
};

class DefFileStorage {
public:
    DefFileStorage();
    virtual ~DefFileStorage();

    // The stored file of that path (ignoring case) with its read position reset to 0; null when not stored.
    DFS_Item* OpenDefFileItem(const char* path);
    // Copies the text from the read position up to the next CR or LF (at most buffer_size - 1 characters, the
    // rest of that line is passed over) into buffer, terminated, then skips every CR and LF that follows.
    // The number of characters consumed, or -1 at the end of the text.
    int GetDFSNextLine(DFS_Item* item, char* buffer, int buffer_size);
    // Stores a whole file read through the file layer; true also when already stored; false when it cannot be
    // read or is empty.
    bool AddDefFile(const char* path);
    void Reset();

private:
    std::vector<DFS_Item> dfs_list;
};

extern DefFileStorage def_file_storage;
