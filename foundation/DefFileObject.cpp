/*
 * Loads a definition file, from the shared storage or from disk, into named sections of text
 * lines, and reads them back command by command. The constructor does all the reading: each line
 * is trimmed and sorted by its first character into section_names and section_lines, which share
 * one index. Afterwards a caller opens a section, steps through its commands and fetches converted
 * parameters. A line is split into tokens only when its command is opened, and cur_command holds
 * the tokens of one command at a time.
 */
#include "foundation/DefFileObject.h"

#include "platform/CaseCompare.h"
#include "platform/NumberText.h"

#include <cstring>
#include <memory>

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Removes leading tabs and spaces and trailing white space in place; the new length.
int Trim(char* line)
{
    size_t start = 0;
    while (IsBlank(line[start])) ++start;
    size_t length = std::strlen(line + start);
    // The two ranges overlap, hence memmove; the extra character carries the terminator along.
    std::memmove(line, line + start, length + 1);
    while (length > 0 && std::strchr(" \t\r\n", line[length - 1])) line[--length] = 0;
    return int(length);
}

// One physical line from the file, at most buffer_size - 1 characters; the rest of a longer line is read
// and dropped, so it never comes back as a line of its own.
int ReadFileLine(FileObject& file, char* buffer, int buffer_size)
{
    int length = file.ReadLine(buffer, RLTF_TruncateNothing, buffer_size - 1);
    if (length < 0) return -1;
    bool ended = length > 0 && buffer[length - 1] == '\n';
    // A full buffer without a newline means the line was cut. A last line that merely lacks its
    // newline is normally shorter and skips this.
    if (!ended && length == buffer_size - 1) {
        // The remainder goes to a scratch buffer, so the part already read stays intact. Reading
        // stops at the newline, or at the end of the file.
        std::unique_ptr<char[]> rest(new char[size_t(buffer_size)]);
        for (int more; (more = file.ReadLine(rest.get(), RLTF_TruncateNothing, buffer_size - 1)) > 0;)
            if (rest[size_t(more - 1)] == '\n') break;
    }
    return length;
}

// Writes a value of the parameter's type, unaligned; false when the destination is too small for it.
template <typename T>
bool Store(void* destination, size_t size, T value)
{
    if (size < sizeof(T)) return false;
    std::memcpy(destination, &value, sizeof value);
    return true;
}

// Needs size of at least 1, which ConvertParam checks; with 0, size - 1 would wrap around.
void CopyBounded(char* destination, size_t size, const char* text)
{
    size_t length = std::min(std::strlen(text), size - 1);
    std::memcpy(destination, text, length);
    destination[length] = 0;
}

// Reads up to four comma-separated numbers and fills the missing ones with 255: "10,20" gives 10,
// 20, 255, 255. Runs of commas count as one, and values beyond a byte wrap, so 256 becomes 0. In a
// command line the colour must stand in quotes or parentheses, or GetParamString would split it at
// its commas.
void ConvertColor(const char* text, uint8_t* rgba)
{
    const char* p = text;
    for (int i = 0; i < 4; ++i) {
        rgba[i] = uint8_t(*p ? bh::Atoi(p) : 255);
        const char* comma = std::strchr(p, ',');
        if (!comma) {
            p += std::strlen(p);
            continue;
        }
        p = comma + 1;
        while (*p == ' ' || *p == '\t' || *p == ',') ++p;
    }
}

}  // namespace

DefFileObject::DefFileObject(const char* path)
{
    // The storage is asked first; the file on disk is opened only when it has no such item. If
    // that fails too, no line is added.
    DFS_Item* item = def_file_storage.OpenDefFileItem(path);
    std::unique_ptr<FileObject> file;
    if (!item) {
        file = std::make_unique<FileObject>(path, FO_Open);
        if (!file->IsValid()) return;
    }
    std::unique_ptr<char[]> line(new char[DFO_MAX_LINE + 1]);
    bool in_section = false;
    while (ReadNextLine(item, file.get(), line.get(), DFO_MAX_LINE + 1) >= 0) AddLine(line.get(), in_section);
}

DefFileObject::~DefFileObject() = default;

int DefFileObject::ReadNextLine(DFS_Item* item, FileObject* file, char* buffer, int buffer_size)
{
    if (!buffer || buffer_size < 2) return -1;
    int length = item   ? def_file_storage.GetDFSNextLine(item, buffer, buffer_size)
                 : file ? ReadFileLine(*file, buffer, buffer_size)
                        : -1;
    // 0 means an empty line and reading goes on; only -1 ends the constructor's loop.
    return length < 0 ? -1 : Trim(buffer);
}

// Lines reach this trimmed, so the first character decides. A section starts at its "#" line
// already, "{" is merely skipped, and lines between "}" and the next "#" are dropped.
void DefFileObject::AddLine(const char* line, bool& in_section)
{
    switch (line[0]) {
        case 0:
        case '/':
        case '{':
            return;
        case '#':
            section_names.AddString(line + 1);
            // Added together with the name, so that section i's lines stay at the same index as
            // its name.
            section_lines.emplace_back(true, false);
            ++section_count;
            in_section = true;
            return;
        case '}':
            in_section = false;
            return;
        default:
            if (in_section) section_lines.back().AddString(line);
    }
}

// Ignores case, and the first of several sections with the same name wins. On a miss the section
// index stays where it was, but the command position is reset all the same.
bool DefFileObject::OpenSection(const char* name)
{
    cur_command.ResetList();
    current_command_index = -1;
    for (int i = 0; name && i < section_count; ++i) {
        if (bh::StrICmp(section_names.GetString(i), name) != 0) continue;
        current_section_index = i;
        return true;
    }
    return false;
}

bool DefFileObject::OpenNextSection()
{
    cur_command.ResetList();
    current_command_index = -1;
    // Stops at section_count, one past the last section, so further calls keep returning false.
    if (current_section_index < section_count) ++current_section_index;
    return current_section_index < section_count;
}

const char* DefFileObject::GetSectionName() const
{
    if (current_section_index < 0 || current_section_index >= section_count) return nullptr;
    return section_names.GetString(current_section_index);
}

// Like the section index, the command index stops one past the end. On false, cur_command keeps
// the tokens it had.
bool DefFileObject::OpenNextCommand()
{
    if (current_section_index < 0 || current_section_index >= section_count) return false;
    const StringListClass& lines = section_lines[size_t(current_section_index)];
    if (current_command_index < lines.GetStringCount()) ++current_command_index;
    if (current_command_index >= lines.GetStringCount()) return false;
    SplitCommand(lines.GetString(current_command_index));
    return true;
}

void DefFileObject::SplitCommand(const char* line)
{
    cur_command.ResetList();
    std::unique_ptr<char[]> token(new char[DFO_MAX_LINE + 1]);
    const char* rest = line;
    // The body runs at least once, so even a line without any token gives one, empty, entry; entry
    // 0 is the command's name.
    do {
        rest = GetParamString(rest, token.get(), DFO_MAX_LINE + 1);
        cur_command.AddString(token.get());
    } while (rest);
}

const char* DefFileObject::GetCommandName() const
{
    return cur_command.GetString(0);
}

int DefFileObject::GetCommandParamCount() const
{
    // The name does not count as a parameter, and with no command open the result is 0 rather than
    // -1.
    return std::max(cur_command.GetStringCount() - 1, 0);
}

// Takes one token and returns where the next one starts, or null when none is left. "Move = 10,
// (1,2)" gives "Move", then "10", then "1,2". Blanks do not end a token: "Move 10" is a single
// one.
const char* DefFileObject::GetParamString(const char* text, char* token, size_t token_size)
{
    if (!token || token_size == 0) return nullptr;
    token[0] = 0;
    if (!text) return nullptr;
    while (IsBlank(*text)) ++text;
    if (!*text) return nullptr;
    char closer = 0;
    // The post-increment is complete before either branch is evaluated, so text[-1] is the opening
    // quote, which also closes the token.
    if (*text == '"' || *text == '\'' || *text == '(') closer = *text++ == '(' ? ')' : text[-1];
    const char* end = text;
    while (*end && (closer ? *end != closer : !std::strchr(",=;", *end))) ++end;
    size_t length = std::min(size_t(end - text), token_size - 1);
    std::memcpy(token, text, length);
    while (length > 0 && IsBlank(token[length - 1])) --length;
    token[length] = 0;
    if (*end) ++end;  // the closer or separator that ended the token
    while (*end == ' ' || *end == ',' || *end == '=') ++end;
    return *end ? end : nullptr;
}

// Index 0 is the first parameter after the name. When it is missing, a string destination is
// emptied but other types are left untouched, so a default set beforehand survives.
bool DefFileObject::GetCommandParam(DFO_ParamType type, int index, void* destination, size_t destination_size)
{
    if (!destination) return false;
    const char* text = index >= 0 ? cur_command.GetString(index + 1) : nullptr;
    if (!text) {
        if (type == DFO_String && destination_size > 0) static_cast<char*>(destination)[0] = 0;
        return false;
    }
    return ConvertParam(type, text, destination, destination_size);
}

bool DefFileObject::ConvertParam(DFO_ParamType type, const char* text, void* destination, size_t size) const
{
    switch (type) {
        case DFO_Int:
            return Store<int32_t>(destination, size, bh::Atoi(text));
        case DFO_Float:
            return Store<float>(destination, size, float(bh::Atof(text)));
        case DFO_String:
            if (size < 1) return false;
            CopyBounded(static_cast<char*>(destination), size, text);
            return true;
        case DFO_Bool:
            // Any other word, "1" included, stores 0.
            return Store<uint8_t>(destination, size,
                                  bh::EqualsIgnoreCase(text, "True") || bh::EqualsIgnoreCase(text, "Yes") ||
                                      bh::EqualsIgnoreCase(text, "On"));
        case DFO_Word:
            // Keeps the low 16 bits: 65537 is stored as 1.
            return Store<uint16_t>(destination, size, uint16_t(bh::Atoi(text)));
        case DFO_Color:
            if (size < 4) return false;
            ConvertColor(text, static_cast<uint8_t*>(destination));
            return true;
    }
    return true;
}
