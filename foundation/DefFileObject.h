#pragma once
// The reader of the system's section-and-command text files (material scripts, actor definitions, the
// script syntax, the texture groups and the multiplayer game list):
//
//   // comment            '/' first: ignored          {   ignored
//   #Section name         starts a section            }   ends it; lines up to the next '#' are ignored
//   NAME = p1, p2; ...    a command of the current section, split at ',', '=' and ';' (not at spaces);
//                         "...", '...' and (...) keep separators inside one token
//
// Lines are trimmed of leading tabs and spaces and all trailing white space first. A line holds at most
// DFO_MAX_LINE characters; the rest of a longer line is dropped, never read as a line of its own.

#include "foundation/DefFileStorage.h"
#include "foundation/FileObject.h"
#include "foundation/StringListClass.h"

#include <cstddef>
#include <vector>

enum DFO_ParamType {
    DFO_Int = 0,     // C atoi -> int32_t
    DFO_Float = 1,   // C atof -> float
    DFO_String = 2,  // copied -> char array of destination_size bytes
    DFO_Bool = 3,    // "True", "Yes", "On" (ignoring case) -> one byte 1, anything else 0
    DFO_Word = 4,    // C atoi kept in 16 bits -> uint16_t
    DFO_Color = 5    // up to four comma-separated integers r, g, b, a (missing: 255) -> four bytes
};

constexpr int DFO_MAX_LINE = 4095;

class DefFileObject {
public:
    // Reads the whole file; one that cannot be opened gives an object with no sections.
    explicit DefFileObject(const char* path);
    virtual ~DefFileObject();

    bool IsValid() const { return section_count > 0; }
    int GetSectionCount() const { return section_count; }
    // Empties the current command and restarts the command walk, then makes the first section of that name
    // (ignoring case) current; false, with the current section unchanged, when there is none.
    bool OpenSection(const char* name);
    bool OpenNextSection();
    // Null when no section is current.
    const char* GetSectionName() const;
    bool OpenNextCommand();
    // Token 0 of the current command; null before the first command.
    const char* GetCommandName() const;
    int GetCommandParamCount() const;
    // Converts parameter index (0 = first) into destination, which holds destination_size bytes: true when
    // converted. False when the command has no such parameter (a DFO_String destination then gets "") or the
    // destination is too small for the type. DFO_String copies at most destination_size - 1 characters,
    // always terminated. A type above DFO_Color writes nothing and is true.
    bool GetCommandParam(DFO_ParamType type, int index, void* destination, size_t destination_size);

    // Takes the next token of text into token (at most token_size - 1 characters, terminated) and returns the
    // rest of the text, or null when nothing remains.
    static const char* GetParamString(const char* text, char* token, size_t token_size);
    // The next line, trimmed, from the storage item when there is one, else from the file: its length, or -1
    // at the end. buffer holds buffer_size bytes.
    static int ReadNextLine(DFS_Item* item, FileObject* file, char* buffer, int buffer_size);

private:
    void AddLine(const char* line, bool& in_section);
    void SplitCommand(const char* line);
    bool ConvertParam(DFO_ParamType type, const char* text, void* destination, size_t destination_size) const;

    StringListClass cur_command{true, false};
    StringListClass section_names{true, false};
    std::vector<StringListClass> section_lines;
    int section_count = 0;
    int current_section_index = -1;
    int current_command_index = -1;
};
