#pragma once
// The application's recent-file list: the four project paths opened or saved last, newest first, kept in
// the settings store under "Software\Local AppWizard-Generated Applications\Brackenhold2\Recent File List"
// as the string values "File1" .. "File4". Paths compare ignoring case, so a path comes once.

#include <string>
#include <vector>

constexpr const char* RECENT_FILE_LIST_KEY =
    "Software\\Local AppWizard-Generated Applications\\Brackenhold2\\Recent File List";
constexpr int RECENT_FILE_COUNT = 4;

class CRecentFileList {
public:
    // Reads the stored entries (none when the settings store has no file yet).
    void ReadList();
    // Writes every entry; false when the store could not be written.
    bool WriteList() const;
    // Puts `path` first (dropping an older entry of the same path and the fifth entry) and writes the list.
    void Add(const std::string& path);
    int GetSize() const { return int(entries.size()); }
    // Entry i (0 the newest); "" past the end.
    std::string Get(int i) const;

private:
    std::vector<std::string> entries;
};

// The one list of the editor.
extern CRecentFileList recent_file_list;
