#include "entities/EntityParser.h"

#include "entities/Mesh.h"
#include "foundation/CommonUtility.h"
#include "foundation/FileObject.h"
#include "platform/CaseCompare.h"
#include "platform/NumberText.h"
#include "renderer/gx.h"
#include "shell/Log.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace {

constexpr unsigned char END_BYTE = 0xAD;
constexpr int MAX_FILE_SIZE = 64 * 1024 * 1024;  // far beyond any definition file; refuses a runaway read

// clang-format off
constexpr size_t HEADER_LIMIT = 255;    // directory, name, label, Type/TraceType/EntityLocation value
constexpr size_t BITMAP_LIMIT = 259;    // BITMAP token; MESH/ACTOR file with its folder
constexpr size_t NAME_LIMIT = 63;       // parameter name; INT or FLOAT value text
constexpr size_t VECTOR_LIMIT = 19;     // one number of a VECTOR2/VECTOR3
constexpr size_t NUMBER_LIMIT = 15;     // one number of a COLOR, SIZE, OFFSET
constexpr size_t TEXT_LIMIT = 8191;     // STRING/FILENAME/CONSTANT value, constant word, comment
// clang-format on

bool IsBlank(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}
bool IsNameChar(unsigned char c)
{
    return bh::AsciiIsAlnum(c) || c == '_';
}

// A position in the definition text. Reading past the end (or at the end byte) gives END_BYTE, so no scan can
// leave the text. `ok` turns false at the first fault; the parse then stops.
struct DefReader {
    const std::string& text;
    size_t pos = 0;
    bool ok = true;
    std::string fault;

    unsigned char At(size_t k = 0) const
    {
        return pos + k < text.size() ? static_cast<unsigned char>(text[pos + k]) : END_BYTE;
    }
    bool AtEnd() const { return At() == END_BYTE; }
    bool StartsWith(const char* word) const
    {
        for (size_t k = 0; word[k] != 0; k++)
            if (At(k) != static_cast<unsigned char>(word[k])) return false;
        return true;
    }
    void Step(size_t n = 1) { pos = std::min(text.size(), pos + n); }
    bool Fail(const char* what)
    {
        if (ok) fault = what;
        ok = false;
        return false;
    }
    int Line() const { return 1 + int(std::count(text.begin(), text.begin() + long(pos), '\n')); }

    // Steps over one comment at the position; false when none stands there.
    bool SkipComment()
    {
        if (StartsWith("//")) {
            while (!AtEnd() && At() != '\n') Step();
            return true;
        }
        if (StartsWith("/*")) {
            Step(2);
            while (!AtEnd() && !StartsWith("*/")) Step();
            Step(2);
            return true;
        }
        return false;
    }
    // Moves past the next `c` outside comments; false at the end.
    bool ScanOverComments(unsigned char c)
    {
        while (!AtEnd()) {
            if (SkipComment()) continue;
            if (At() == c) {
                Step();
                return true;
            }
            Step();
        }
        return false;
    }
    bool FindNextSharp() { return ScanOverComments('#'); }
    bool EnterBlock() { return ScanOverComments('{') || Fail("a block without its '{'"); }
    // Moves past the next `c` without regard to comments, stopping before `stop`; false when not found.
    bool ScanTo(unsigned char c, unsigned char stop = END_BYTE)
    {
        while (!AtEnd() && At() != stop) {
            if (At() == c) {
                Step();
                return true;
            }
            Step();
        }
        return false;
    }

    // 1 at a token start, 0 when the block's '}' came first (stepped over), -1 at the end (a fault).
    int FindStringStart()
    {
        while (!AtEnd()) {
            if (SkipComment()) continue;
            const unsigned char c = At();
            if (c == '}') {
                Step();
                return 0;
            }
            if (bh::AsciiIsAlnum(c) || c == '-' || c == '.') return 1;
            Step();
            if (c == '"') return 1;
        }
        Fail("the end of the text inside a block");
        return -1;
    }
    // A block: its '{', then `item` at every token start until the '}'. `item` answers as FindStringStart.
    template <typename Item>
    bool ReadBlock(Item item)
    {
        if (!EnterBlock()) return false;
        for (;;) {
            int got = FindStringStart();
            if (got == 1) got = item();
            if (got == 0) return true;
            if (got < 0) return false;
        }
    }
    // The characters at the position that `keep` accepts; a fault when there are more than `limit`.
    template <typename Pred>
    bool ReadWhile(Pred keep, size_t limit, std::string& out)
    {
        out.clear();
        while (!AtEnd() && keep(At())) {
            if (out.size() == limit) return Fail("an item longer than its limit");
            out.push_back(char(At()));
            Step();
        }
        return true;
    }
    bool ReadWord(size_t limit, std::string& out)  // characters above 32
    {
        return ReadWhile([](unsigned char c) { return c > 32; }, limit, out);
    }
    // The text between the next '<' and the following '>'.
    bool ReadAngled(std::string& out)
    {
        if (!ScanTo('<')) return Fail("a section value without '<'");
        if (!ReadWhile([](unsigned char c) { return c != '>'; }, HEADER_LIMIT, out)) return false;
        if (AtEnd()) return Fail("a section value without '>'");
        Step();
        return true;
    }
};

// ----- EditorImage --------------------------------------------------------------------------------------------

// The next token's characters among `chars` (after FindStringStart). 0 when the block ended first.
int ReadNumberText(DefReader& r, const char* chars, size_t limit, std::string& out)
{
    const int start = r.FindStringStart();
    if (start != 1) return start;
    return r.ReadWhile([chars](unsigned char c) { return c != 0 && std::strchr(chars, c) != nullptr; }, limit, out)
               ? 1
               : -1;
}

// Colour channels above 255 would carry into the next channel of the packed colour.
uint32_t Channel(const std::string& digits)
{
    const long long value = digits.empty() ? 0 : std::atoll(digits.c_str());
    return uint32_t(std::min(value, 255LL));
}

int ReadChannels(DefReader& r, int count, uint32_t* out)
{
    std::string digits;
    for (int k = 0; k < count; k++) {
        const int got = ReadNumberText(r, "0123456789", NUMBER_LIMIT, digits);
        if (got != 1) return got;
        out[k] = Channel(digits);
    }
    return 1;
}

// A number of the text as a float. A value a float cannot hold ("1e39", "inf") is a fault: the template's
// entities would be saved with it and the entity record refuses what is not finite.
bool ToFloat(DefReader& r, const std::string& text, float& out)
{
    const double value = bh::Atof(text.c_str());
    if (!std::isfinite(value) || std::fabs(value) > double(FLT_MAX)) return r.Fail("a number out of range");
    out = float(value);
    return true;
}

int ReadVector(DefReader& r, _D3DVECTOR& out)
{
    std::string number;
    for (int k = 0; k < 3; k++) {
        const int got = ReadNumberText(r, "0123456789.-", NUMBER_LIMIT, number);
        if (got != 1) return got;
        if (!ToFloat(r, number, out[k])) return -1;
    }
    return 1;
}

// A file token up to a blank or ')'.
int ReadFileToken(DefReader& r, size_t limit, std::string& out)
{
    const int start = r.FindStringStart();
    if (start != 1) return start;
    return r.ReadWhile([](unsigned char c) { return c > 32 && c != ')'; }, limit, out) ? 1 : -1;
}

int GetModel(DefReader& r, Entity& temp)
{
    const int start = r.FindStringStart();
    if (start != 1) return start;
    if (r.StartsWith("MESH")) {
        temp.SetModel(EM_MESH);
        r.Step(4);
        return 1;
    }
    temp.SetModel(EM_BOX);
    // "BOX" and any other word step over three characters, never over the block's '}'.
    for (int k = 0; k < 3 && r.At() > 32 && r.At() != '}'; k++) r.Step();
    return 1;
}

int GetBitmap(DefReader& r, Entity& temp)
{
    std::string token;
    const int got = ReadFileToken(r, BITMAP_LIMIT, token);
    if (got != 1) return got;
    const size_t slash = token.rfind('\\');
    const std::string dir = slash == std::string::npos ? "" : token.substr(0, slash);
    const std::string file = slash == std::string::npos ? token : token.substr(slash + 1);
    temp.SetBitmap(gxTGet(dir.c_str(), file.c_str(), 1));
    return 1;
}

int GetPrefixedFile(DefReader& r, const char* folder, std::string& out)
{
    std::string token;
    const int got = ReadFileToken(r, BITMAP_LIMIT, token);
    if (got != 1) return got;
    out = folder + token;
    if (out.size() > BITMAP_LIMIT) return r.Fail("a file name longer than its limit") ? 1 : -1;
    return 1;
}

// One EditorImage keyword at a token start; the result as FindStringStart's.
int EditorKeyword(DefReader& r, Entity& temp)
{
    std::string file;
    uint32_t rgb[3];
    _D3DVECTOR v;
    int got = 1;
    if (r.StartsWith("MODEL"))
        r.Step(5), got = GetModel(r, temp);
    else if (r.StartsWith("BITMAP"))
        r.Step(6), got = GetBitmap(r, temp);
    else if (r.StartsWith("MESH")) {
        r.Step(4);
        if ((got = GetPrefixedFile(r, "entities_meshes\\", file)) == 1) temp.SetMeshFile(file.c_str());
    } else if (r.StartsWith("DEF_MESH") || r.StartsWith("ACTOR")) {
        r.Step(r.StartsWith("ACTOR") ? 5 : 8);
        if ((got = GetPrefixedFile(r, "Scripts\\", file)) == 1) temp.SetActorFile(file.c_str());
    } else if (r.StartsWith("COLOR")) {
        r.Step(5);
        if ((got = ReadChannels(r, 3, rgb)) == 1) temp.SetColor(0xFF000000u + rgb[0] * 65536u + rgb[1] * 256u + rgb[2]);
    } else if (r.StartsWith("SIZE")) {
        r.Step(4);
        if ((got = ReadVector(r, v)) == 1) temp.SetModelSize(v);
    } else if (r.StartsWith("OFFSET")) {
        r.Step(6);
        if ((got = ReadVector(r, v)) == 1) temp.SetOffset(v);
    } else {
        while (!r.AtEnd() && r.At() > 32) r.Step();
    }
    return r.ok ? got : -1;
}

bool ParseEditorImage(DefReader& r, Entity& temp)
{
    temp.SetModel(EM_BOX);
    temp.SetBitmap(0xFFFFFFFFu);
    temp.SetMeshFile(nullptr);
    temp.SetActorFile(nullptr);
    temp.SetColor(0xFFFFFFFFu);
    temp.SetModelSize(_D3DVECTOR(32.0f, 32.0f, 32.0f));
    temp.SetOffset(_D3DVECTOR(0.0f));
    return r.ReadBlock([&] { return EditorKeyword(r, temp); });
}

}  // namespace

namespace {

// ----- Parameters ---------------------------------------------------------------------------------------------

struct Keyword {
    const char* word;
    EntityParameterType type;
};
// clang-format off
constexpr Keyword PARAMETER_KEYWORDS[] = {
    {"BOOL", EPT_BOOL}, {"INT", EPT_INT}, {"FLOAT", EPT_FLOAT}, {"VECTOR2", EPT_VECTOR2}, {"VECTOR3", EPT_VECTOR3},
    {"COLOR", EPT_COLOR}, {"STRING", EPT_STRING}, {"FILENAME", EPT_FILENAME}, {"CONSTANT", EPT_CONSTANT},
};
// clang-format on

void SetDefault(EntityParameter& par)
{
    par.p_color = COLOR{0, 0.0f, 0.0f, 0.0f, 0.0f};
    par.p_vector2 = UVVector{0.0f, 0.0f};
    par.p_vector3 = _D3DVECTOR(0.0f);
    if (par.type == EPT_COLOR) par.p_color = COLOR{0xFF000000u, 0.0f, 0.0f, 0.0f, 1.0f};
    if (par.IsText()) par.p_string = CopyString("");
}

// The characters up to the next ';' (or the line end), for INT and FLOAT.
bool ReadScalarText(DefReader& r, std::string& out)
{
    return r.ReadWhile([](unsigned char c) { return c != ';' && c != '\n'; }, NAME_LIMIT, out);
}

int ReadVectorValue(DefReader& r, int count, float* out)
{
    std::string number;
    for (int k = 0; k < count; k++) {
        const int got = ReadNumberText(r, "0123456789.-+e", VECTOR_LIMIT, number);
        if (got != 1) return got;
        if (!ToFloat(r, number, out[k])) return -1;
    }
    return 1;
}

int ReadColorValue(DefReader& r, COLOR& out)
{
    uint32_t c[4];
    const int got = ReadChannels(r, 4, c);
    if (got != 1) return got;
    out.dw_color = c[3] * 16777216u + c[0] * 65536u + c[1] * 256u + c[2];
    out.r = float(c[0]) / 255.0f, out.g = float(c[1]) / 255.0f, out.b = float(c[2]) / 255.0f;
    out.a = float(c[3]) / 255.0f;
    return 1;
}

// A STRING or FILENAME value: from the next token start (after its '"') up to the following '"'.
int ReadQuoted(DefReader& r, std::string& out)
{
    const int start = r.FindStringStart();
    if (start != 1) return start;
    if (!r.ReadWhile([](unsigned char c) { return c != '"'; }, TEXT_LIMIT, out)) return -1;
    if (r.AtEnd()) return r.Fail("a text value without its closing '\"'") ? 1 : -1;
    r.Step();
    return 1;
}

int ReadConstantValue(DefReader& r, std::string& out)
{
    const int start = r.FindStringStart();
    if (start != 1) return start;
    if (!r.ReadWhile([](unsigned char c) { return c > 32 && c != ';'; }, TEXT_LIMIT, out)) return -1;
    r.ScanTo(';');
    return 1;
}

void SetText(EntityParameter& par, const std::string& text)
{
    delete[] par.p_string;
    par.p_string = CopyString(text.c_str());
}

// The value after "= " by the parameter's type; the result as FindStringStart's.
int EvaluateValue(DefReader& r, EntityParameter& par)
{
    std::string text;
    int got = 1;
    float v[3];
    switch (par.type) {
        case EPT_BOOL:
            par.p_bool = r.StartsWith("TRUE") ? 1 : 0;
            // Step over the value word only: a fixed five would run over "0;" into the comment.
            for (int k = 0; k < (par.p_bool ? 4 : 5) && r.At() > 32 && r.At() != ';'; k++) r.Step();
            return 1;
        case EPT_INT:
            if (!ReadScalarText(r, text)) return -1;
            par.p_int = bh::Atoi(text.c_str());
            return 1;
        case EPT_FLOAT:
            return ReadScalarText(r, text) && ToFloat(r, text, par.p_float) ? 1 : -1;
        case EPT_VECTOR2:
            if ((got = ReadVectorValue(r, 2, v)) == 1) par.p_vector2 = UVVector{v[0], v[1]};
            return got;
        case EPT_VECTOR3:
            if ((got = ReadVectorValue(r, 3, v)) == 1) par.p_vector3 = _D3DVECTOR(v[0], v[1], v[2]);
            return got;
        case EPT_COLOR:
            return ReadColorValue(r, par.p_color);
        case EPT_STRING:
        case EPT_FILENAME:
            if ((got = ReadQuoted(r, text)) == 1) SetText(par, text);
            return r.ok ? got : -1;
        default:
            if ((got = ReadConstantValue(r, text)) == 1) SetText(par, text);
            return r.ok ? got : -1;
    }
}

// "//" and the rest of the line, when a '/' stands before the line end; false (no comment) otherwise.
bool GetParameterComment(DefReader& r, std::string& out)
{
    if (!r.ScanTo('/', '\n')) return false;
    r.Step();
    return r.ReadWhile([](unsigned char c) { return c != '\n' && c != '\r'; }, TEXT_LIMIT, out);
}

// The constant block of a CONSTANT parameter: words up to ',', '}' or a blank.
bool GetConstants(DefReader& r, std::vector<std::string>& words)
{
    if (!r.EnterBlock()) return false;
    std::string word;
    for (;;) {
        const int got = r.FindStringStart();
        if (got <= 0) return got == 0;
        if (!r.ReadWhile([](unsigned char c) { return c > 32 && c != ',' && c != '}'; }, TEXT_LIMIT, word))
            return false;
        words.push_back(word);
    }
}

void AttachConstants(EntityParameter& par, const std::vector<std::string>& words)
{
    if (words.empty()) return;
    par.constant_count = int(words.size());
    par.constant = new char*[words.size()];
    for (size_t k = 0; k < words.size(); k++) par.constant[k] = CopyString(words[k].c_str());
}

int32_t NameChecksum(const std::string& name)
{
    int32_t sum = 0;
    for (char c : name) sum += int32_t(static_cast<signed char>(c));
    return sum;
}

// One declaration at a token start. 1 when read (or passed over), 0 when the block ended, -1 on a fault.
int EvaluateParameter(DefReader& r, Entity& temp)
{
    const Keyword* key = nullptr;
    for (const Keyword& k : PARAMETER_KEYWORDS)
        if (key == nullptr && r.StartsWith(k.word)) key = &k;
    if (key == nullptr) {
        // Not a declaration: the original loop would stand here for ever. Pass over it to its ';'.
        LOG("entities.def: line %d: a parameter without a known type was passed over", r.Line());
        while (!r.AtEnd() && r.At() != ';' && r.At() != '}') r.Step();
        return 1;
    }
    r.Step(std::strlen(key->word));
    std::string name;
    const int start = r.FindStringStart();
    if (start != 1) return start;
    if (!r.ReadWhile([](unsigned char c) { return c > 32 && c != ';'; }, NAME_LIMIT, name)) return -1;

    EntityParameter par;
    par.type = key->type;
    SetDefault(par);
    std::string comment;
    std::vector<std::string> words;
    int got = 1;
    if (r.ScanTo('=', ';')) r.Step(), got = EvaluateValue(r, par);
    const bool has_comment = got == 1 && GetParameterComment(r, comment);
    if (got == 1 && r.ok && par.type == EPT_CONSTANT && !GetConstants(r, words)) got = -1;
    if (got != 1 || !r.ok) {
        par.Clear();
        return r.ok ? got : -1;
    }
    par.name = CopyString(name.c_str());
    par.name_checksum = NameChecksum(name);
    AttachConstants(par, words);
    temp.AddParameter(par, has_comment ? comment.c_str() : nullptr);
    return 1;
}

bool ParseParameters(DefReader& r, Entity& temp)
{
    return r.ReadBlock([&] { return EvaluateParameter(r, temp); });
}

}  // namespace

namespace {

// ----- templates ----------------------------------------------------------------------------------------------

enum SectionBit { SEC_TYPE = 1, SEC_TRACE = 2, SEC_IMAGE = 4, SEC_PARAMETERS = 8, SEC_LOCATION = 16, SEC_ALL = 31 };

// The header word after '#': the directory before its first backslash, the name after its last.
bool GetNameAndDirectory(DefReader& r, std::string& directory, std::string& name)
{
    std::string word;
    if (!r.ReadWord(2 * HEADER_LIMIT + 1, word)) return false;
    const size_t first = word.find('\\'), last = word.rfind('\\');
    directory = first == std::string::npos ? "" : word.substr(0, first);
    name = last == std::string::npos ? word : word.substr(last + 1);
    if (directory.size() > HEADER_LIMIT || name.size() > HEADER_LIMIT) return r.Fail("a header longer than its limit");
    return true;
}

bool ReadSection(DefReader& r, const char* label, Entity& temp, int& seen, bool& more)
{
    std::string value;
    more = true;
    if (bh::StrICmp(label, "Type") == 0) {
        if (!r.ReadAngled(value)) return false;
        temp.SetStrType(value.c_str()), seen |= SEC_TYPE;
    } else if (bh::StrICmp(label, "TraceType") == 0) {
        if (!r.ReadAngled(value)) return false;
        temp.SetTraceEntity(bh::StrICmp(value.c_str(), "NoTrace") == 0 ? 0 : 1), seen |= SEC_TRACE;
    } else if (bh::StrICmp(label, "EntityLocation") == 0) {
        if (!r.ReadAngled(value)) return false;
        temp.SetOneCellOnlyType(bh::StrICmp(value.c_str(), "OneCellOnly") == 0 ? 1 : 0), seen |= SEC_LOCATION;
    } else if (bh::StrICmp(label, "EditorImage") == 0) {
        if (!ParseEditorImage(r, temp)) return false;
        seen |= SEC_IMAGE;
    } else if (bh::StrICmp(label, "Parameters") == 0) {
        if (!ParseParameters(r, temp)) return false;
        seen |= SEC_PARAMETERS;
        return true;  // the next label is read at once, after the block's '}'
    } else {
        more = false;  // any other label, or none, ends the template
        return true;
    }
    return r.FindNextSharp() || r.Fail("the end of the text inside a template");
}

// The sections of one template, from its first label to the label that ends it.
bool ReadSections(DefReader& r, Entity& temp, int& seen)
{
    for (bool more = true; more;) {
        std::string label;
        if (!r.ReadWord(HEADER_LIMIT, label) || !ReadSection(r, label.c_str(), temp, seen, more)) return false;
    }
    return true;
}

// Whether an accepted template holds the handle (a base and its copies share their bitmap, and two
// definitions naming one image get the same handle): releasing it then would take it from them.
bool BitmapInUse(const std::vector<std::unique_ptr<Entity>>& templates, uint32_t handle)
{
    for (const auto& t : templates)
        if (t->GetBitmap() == handle) return true;
    return false;
}

}  // namespace

EntityParser::EntityParser() = default;

EntityParser::EntityParser(const char* filename)
{
    FileObject file(filename, FO_Open);
    if (!file.IsValid()) return;
    const uint32_t size = file.GetFileSize();
    if (size > uint32_t(MAX_FILE_SIZE)) {
        LOG("entities.def: \"%s\" is too large to be a definition file", filename);
        return;
    }
    std::string text(size, '\0');
    if (size > 0 && file.Read(text.data(), int(size)) != int(size)) {
        LOG("entities.def: \"%s\" could not be read", filename);
        return;
    }
    MacroDefinitionParse(text);
    ParseScript(text);
}

EntityParser::~EntityParser() = default;

void EntityParser::ParseScript(const std::string& text)
{
    // The end byte ends the definitions wherever it stands; whatever follows it is not read, and says so.
    const size_t end_byte = text.find(char(END_BYTE));
    if (end_byte != std::string::npos && end_byte + 1 < text.size())
        LOG("entities.def: line %d: the end byte 0xAD ends the definitions; the text after it is not read",
            1 + int(std::count(text.begin(), text.begin() + long(end_byte), '\n')));
    DefReader r{text, 0, true, {}};
    // Templates before a faulty definition stay usable, so each complete one is published at once.
    while (r.FindNextSharp()) {
        auto temp = std::make_unique<Entity>();
        std::string directory, name;
        int seen = 0, extended = 0;
        if (GetNameAndDirectory(r, directory, name)) {
            const char* at = text.data() + r.pos;
            extended = ExtendEntity(at, text.data() + text.size(), temp.get());
            r.pos = size_t(at - text.data());
            if (extended < 0) r.Fail("\"extends\" names no earlier template");
        }
        if (r.ok) {
            temp->SetName(name.c_str());
            temp->SetDirectory(directory.c_str());
            if (r.FindNextSharp() || r.Fail("the end of the text inside a template")) ReadSections(r, *temp, seen);
        }
        if (r.ok && extended == 0 && seen != SEC_ALL) r.Fail("a template without all of its five sections");
        if (!r.ok) {
            LOG("entities.def: line %d: %s; the definitions from \"%s\" on are not read", r.Line(), r.fault.c_str(),
                name.c_str());
            if (temp->GetBitmap() != 0xFFFFFFFFu && !BitmapInUse(entity_template, temp->GetBitmap()))
                gxTRelease(temp->GetBitmap(), 1);
            break;
        }
        entity_template.push_back(std::move(temp));
        entity_template_count = int(entity_template.size());
    }
}

int EntityParser::ExtendEntity(const char*& ptr, const char* end, Entity* ent) const
{
    auto blank = [&] { return ptr < end && IsBlank(static_cast<unsigned char>(*ptr)); };
    while (blank()) ptr++;
    constexpr size_t EXTENDS_LENGTH = 7;
    if (size_t(end - ptr) < EXTENDS_LENGTH || std::memcmp(ptr, "extends", EXTENDS_LENGTH) != 0) return 0;
    ptr += EXTENDS_LENGTH;
    while (blank()) ptr++;
    if (ptr == end || static_cast<unsigned char>(*ptr) == END_BYTE) return 0;
    for (const auto& base : entity_template) {
        const char* base_name = base->GetName() != nullptr ? base->GetName() : "";
        const size_t length = std::strlen(base_name);
        // A prefix comparison, as the editor always matched: "door_big" finds an earlier "door".
        if (length <= size_t(end - ptr) && std::memcmp(ptr, base_name, length) == 0) {
            *ent = *base;
            return 1;
        }
    }
    return -1;
}

Entity* EntityParser::GetTemplate(int t, unsigned char load)
{
    if (t < 0 || t >= entity_template_count) return nullptr;
    Entity* temp = entity_template[size_t(t)].get();
    if (load) LoadPreview(*temp);
    return temp;
}

Entity* EntityParser::GetTemplate(const char* name, unsigned char load)
{
    if (name == nullptr) return nullptr;
    for (int t = 0; t < entity_template_count; t++) {
        const char* own = entity_template[size_t(t)]->GetName();
        if (own != nullptr && std::strcmp(own, name) == 0) return GetTemplate(t, load);
    }
    return nullptr;
}

void EntityParser::LoadPreview(Entity& temp)
{
    if (temp.GetMesh() == nullptr && temp.GetMeshFile() != nullptr) temp.SetMesh(LoadMesh(temp.GetMeshFile()));
    if (temp.GetMesh() == nullptr && temp.GetActorFile() != nullptr) temp.SetMesh(LoadActor(temp.GetActorFile()));
}

// ----- macros -------------------------------------------------------------------------------------------------

namespace {

struct Macro {
    std::string name;  // with its '$', lower case
    std::string value;
};

// "$" and the letters, digits and '_' after it, lower case; `at` moves past them.
std::string MacroName(const std::string& text, size_t& at)
{
    std::string name(1, '$');
    for (at++; at < text.size() && IsNameChar(static_cast<unsigned char>(text[at])); at++)
        name.push_back(bh::AsciiToLower(text[at]));
    return name;
}

// The value from `at`: its leading blanks, one character or one braced group, and the blanks after it.
std::string MacroValue(const std::string& text, size_t& at)
{
    std::string value;
    int depth = 0;
    bool taken = false;
    while (at < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[at++]);
        value.push_back(char(c));
        if (c == '{') depth++;
        if (c == '}') depth--;
        if (!IsBlank(c)) taken = true;
        if (taken && depth <= 0 && (at >= text.size() || !IsBlank(static_cast<unsigned char>(text[at])))) break;
    }
    return value;
}

// Removes every definition from the text and returns them in file order. The text is copied once, so many
// definitions cost no more than one pass.
std::vector<Macro> TakeDefinitions(std::string& text)
{
    std::vector<Macro> macros;
    std::string kept;
    size_t copied = 0;
    for (size_t pct = text.find('%'); pct != std::string::npos; pct = text.find('%', pct + 1)) {
        if (text.compare(pct, 7, "%define") != 0) continue;
        size_t at = pct + 7;
        while (at < text.size() && IsBlank(static_cast<unsigned char>(text[at]))) at++;
        if (at >= text.size() || text[at] != '$') continue;
        Macro macro;
        macro.name = MacroName(text, at);
        macro.value = MacroValue(text, at);
        macros.push_back(std::move(macro));
        kept.append(text, copied, pct - copied);
        copied = at;
        pct = at - 1;  // the search goes on right after the value
    }
    if (macros.empty()) return macros;
    kept.append(text, copied, std::string::npos);
    text = std::move(kept);
    return macros;
}

// Values are copied as they stand (never expanded again), so a use costs the length of its value and a
// small file of long values used often could still ask for gigabytes: the expanded text may grow to a few
// times the file and some megabytes, no more.
size_t ExpansionLimit(size_t text_size)
{
    constexpr size_t SLACK = size_t(2) << 20;
    return 4 * text_size + SLACK;
}

}  // namespace

void EntityParser::MacroDefinitionParse(std::string& script)
{
    const std::vector<Macro> macros = TakeDefinitions(script);
    if (macros.empty()) return;
    const size_t limit = ExpansionLimit(script.size());
    std::string out;
    out.reserve(script.size());
    for (size_t at = 0; at < script.size();) {
        if (script[at] != '$') {
            out.push_back(script[at++]);
            continue;
        }
        const std::string name = MacroName(script, at);
        for (const Macro& m : macros)
            if (m.name == name) {
                if (m.value.size() > limit - std::min(limit, out.size())) {
                    LOG("entities.def: the macros expand beyond %zu bytes at a use of \"%s\"; the text from there "
                        "on is not read",
                        limit, name.c_str());
                    script = std::move(out);
                    return;
                }
                out += m.value;
                break;
            }
    }
    script = std::move(out);
}
