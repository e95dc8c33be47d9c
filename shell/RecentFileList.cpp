/*
 * Mirrors an in-memory list of paths to the settings store. ReadList replaces the entries with the
 * stored ones, while Add reorders them and writes all slots back through WriteList. ReadList has
 * to run before the first Add, which would otherwise overwrite the stored paths.
 */
#include "shell/RecentFileList.h"

#include "foundation/RegistryClass.h"
#include "platform/CaseCompare.h"
#include "shell/Interface.h"

#include <cstdint>
#include <string>

CRecentFileList recent_file_list;

namespace {

std::string ValueName(int i)
{
    return "File" + std::to_string(i + 1);
}

}  // namespace

void CRecentFileList::ReadList()
{
    entries.clear();
    if (!CInterface::HasStoredSettings()) return;
    RegistryClass registry;
    if (registry.OpenKeyDirectory(HKEY_CURRENT_USER, RECENT_FILE_LIST_KEY) == 0) return;
    for (int i = 0; i < RECENT_FILE_COUNT; i++) {
        char text[1024] = {};
        // The zeroed buffer's last byte is held back, so the text stays NUL-terminated.
        const uint32_t got = registry.GetKeyValue(ValueName(i).c_str(), text, sizeof text - 1);
        if (got == 0 || text[0] == 0) break;
        entries.emplace_back(text);
    }
}

bool CRecentFileList::WriteList() const
{
    RegistryClass registry;
    if (registry.OpenKeyDirectory(HKEY_CURRENT_USER, RECENT_FILE_LIST_KEY) == 0) return false;
    bool ok = true;
    // Get gives "" past the end, so with two entries File3 and File4 are blanked and ReadList
    // stops at File3. SetKeyValue stands left of && so that one failure doesn't skip the later
    // slots.
    for (int i = 0; i < RECENT_FILE_COUNT; i++) ok = registry.SetKeyValue(ValueName(i).c_str(), Get(i).c_str()) && ok;
    return ok;
}

void CRecentFileList::Add(const std::string& path)
{
    if (path.empty()) return;
    for (size_t i = 0; i < entries.size(); i++)
        if (bh::StrICmp(entries[i].c_str(), path.c_str()) == 0) {
            entries.erase(entries.begin() + long(i));
            break;
        }
    entries.insert(entries.begin(), path);
    if (entries.size() > size_t(RECENT_FILE_COUNT)) entries.resize(RECENT_FILE_COUNT);
    WriteList();
}

std::string CRecentFileList::Get(int i) const
{
    return i >= 0 && i < int(entries.size()) ? entries[size_t(i)] : std::string();
}
