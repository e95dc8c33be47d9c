#pragma once
// ActorDefGroup: a named group of actor definitions (the files under "Scripts\Actors", named without their
// ".def"). The controller keeps the groups and picks bot models from them.

#include "foundation/StringListClass.h"

#include <functional>

class ActorDefGroup {
public:
    // No definitions, no name, no default.
    ActorDefGroup() = default;
    virtual ~ActorDefGroup();
    ActorDefGroup(const ActorDefGroup&) = delete;
    ActorDefGroup& operator=(const ActorDefGroup&) = delete;

    const char* GetName() const { return name; }
    // Copies the text (null: no name).
    void SetName(const char* text);
    // Appends a definition name (equal names are kept twice, nothing is sorted).
    void AddDefFile(const char* def_name);
    StringListClass& GetDefNamesList() { return def_files; }
    const char* GetDefaultDefFile() const { return default_def_file; }
    // Copies the text (null: no default).
    void SetDefaultDefFile(const char* text);

    // Reads every "*.def" of the folder `folder` (the editor's is "Scripts\Actors") that is a readable
    // definition file, and files it under the group named by the "BrackenGroup" command of its "General"
    // section, or by the file name without ".def" when it has none. `group_named(name)` gives the group of
    // that name (ignoring case), creating it when there is none yet (the controller's GetActorDefGroup(name,
    // true)). A group's first definition becomes its default. Returns the count of definitions filed.
    static int ParseActorDefinitions(const char* folder, const std::function<ActorDefGroup*(const char*)>& group_named);

    StringListClass def_files{true, false};
    char* name = nullptr;              // owned
    char* default_def_file = nullptr;  // owned
};
