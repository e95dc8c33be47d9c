/*
 * Walks a folder's definition files, asks each one for its group and appends its name to that
 * group. The groups come from the caller's callback and stay with the caller; this code only fills
 * them. A group's two strings are heap copies, both swapped through one helper and freed by the
 * destructor.
 */
#include "entities/ActorDefGroup.h"

#include "foundation/CommonUtility.h"
#include "foundation/DefFileObject.h"
#include "foundation/FileFindObject.h"
#include "platform/CaseCompare.h"

#include <string>

namespace {

void Replace(char*& field, const char* text)
{
    char* copy = CopyString(text);  // before the release: text may be the field itself
    delete[] field;
    field = copy;
}

// The "BrackenGroup" of a definition's "General" section; empty when there is none.
std::string GroupOf(DefFileObject& def)
{
    // Zeroed, so that the result is an empty string if the parameter read writes nothing.
    char text[DFO_MAX_LINE + 1] = {};
    if (!def.OpenSection("General")) return "";
    while (def.OpenNextCommand()) {
        const char* command = def.GetCommandName();
        if (command != nullptr && bh::EqualsIgnoreCase(command, "BrackenGroup")) {
            def.GetCommandParam(DFO_String, 0, text, sizeof text);
            return text;
        }
    }
    return "";
}

}  // namespace

ActorDefGroup::~ActorDefGroup()
{
    delete[] name;
    delete[] default_def_file;
}

void ActorDefGroup::SetName(const char* text)
{
    Replace(name, text);
}

void ActorDefGroup::SetDefaultDefFile(const char* text)
{
    Replace(default_def_file, text);
}

void ActorDefGroup::AddDefFile(const char* def_name)
{
    // A null name is still appended, as an empty entry.
    def_files.AddString(def_name != nullptr ? def_name : "");
}

int ActorDefGroup::ParseActorDefinitions(const char* folder,
                                         const std::function<ActorDefGroup*(const char*)>& group_named)
{
    if (folder == nullptr) return 0;
    int filed = 0;
    FileFindObject find(folder, "*.def", FFO_FileFind, true);
    while (const FFOInfo* entry = find.FindNext()) {
        const std::string file_name = entry->name;
        DefFileObject def((std::string(folder) + "\\" + file_name).c_str());
        if (!def.IsValid()) continue;
        // For "walker.def", 10 characters long, the first 6 remain: "walker".
        const std::string def_name = file_name.substr(0, file_name.size() - 4);  // the pattern ends in ".def"
        std::string group = GroupOf(def);
        if (group.empty()) group = def_name;
        ActorDefGroup* g = group_named(group.c_str());
        // A file without a group is passed over and not counted.
        if (g == nullptr) continue;
        g->AddDefFile(def_name.c_str());
        // A default set before the scan stays.
        if (g->GetDefaultDefFile() == nullptr) g->SetDefaultDefFile(def_name.c_str());
        filed++;
    }
    return filed;
}
