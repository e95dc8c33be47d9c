/*
 * Writes new material scripts, reads a script's settings back into a library entry, and opens the
 * selected script in an outside editor. Reading walks the commands of one section through a
 * DefFileObject, and the helpers move that same walk, so following a shader section changes where
 * the caller's loop goes on. The diffuse value found last is then split into class and name.
 * Editing turns the selection into a path, makes sure a regular file is there, and only then
 * starts the program picked by EditorCommand.
 */
#include "windows/TextureDlg.h"

#include "foundation/DefFileObject.h"
#include "foundation/FileObject.h"
#include "platform/AtomicFile.h"
#include "platform/CaseCompare.h"
#include "platform/Paths.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

extern char** environ;

namespace {

constexpr const char* BASIC_SECTION = "Basic Material Properties";
constexpr const char* SCRIPTS_PREFIX = "Scripts\\Materials\\";

std::string Param(DefFileObject& def, int index)
{
    // The buffer starts zeroed, so a parameter that is not written comes back as an empty string.
    std::vector<char> text(DFO_MAX_LINE + 1);
    def.GetCommandParam(DFO_String, index, text.data(), text.size());
    return text.data();
}

bool BoolParam(DefFileObject& def)
{
    uint8_t value = 0;
    def.GetCommandParam(DFO_Bool, 0, &value, 1);
    return value != 0;
}

float FloatParam(DefFileObject& def, int index)
{
    float value = 0.0f;
    def.GetCommandParam(DFO_Float, index, &value, sizeof(value));
    return value;
}

// Moves the walk to the section after `section` and finds the command naming the texture there; the walk
// then goes on after it. False when there is no such section.
bool FindShaderTexture(DefFileObject& def, const char* section, std::string& diffuse)
{
    // On false `diffuse` is untouched, so it still holds the special value that led here.
    if (!def.OpenSection(section) || !def.OpenNextSection()) return false;
    const bool terrain = std::strcmp(section, "Layered Terrain") == 0;
    while (def.OpenNextCommand()) {
        const char* name = def.GetCommandName();
        if (name == nullptr) continue;
        if (terrain ? std::strcmp(name, "Texture") == 0 : std::strcmp(name, "SelectTexture") == 0) {
            diffuse = Param(def, 0);
            return true;
        }
        if (!terrain && (std::strcmp(name, "AnimTexture") == 0 || std::strcmp(name, "RndTexture") == 0)) {
            // These two commands carry the texture as their second parameter, not their first.
            diffuse = Param(def, 1);
            return true;
        }
    }
    // A section without a texture command also counts as found. `diffuse` then keeps the special
    // value, which ends up as a map name without a class.
    return true;
}

// Splits "class\name" at its first backslash; the name ends at a ';'.
void SplitDiffuse(const std::string& diffuse, std::string& map_class, std::string& map_name)
{
    // "stone\wall;x" gives class "stone" and name "wall"; "a\b\c" gives class "a" and name "b\c".
    // Without a backslash the class is empty and the whole text is the name.
    const size_t slash = diffuse.find('\\');
    map_class = slash == std::string::npos ? "" : diffuse.substr(0, slash);
    map_name = slash == std::string::npos ? diffuse : diffuse.substr(slash + 1);
    const size_t end = map_name.find(';');
    if (end != std::string::npos) map_name.resize(end);
}

// The words of a command text, split at blanks (no shell: quotes and variables mean nothing).
std::vector<std::string> Words(const char* text)
{
    std::vector<std::string> words;
    std::string word;
    for (const char* p = text; *p; p++) {
        if (*p == ' ' || *p == '\t') {
            // Runs of blanks make no empty words, so a text of blanks alone gives an empty list.
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += *p;
        }
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

bool OnPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    if (path == nullptr) return false;
    std::string dirs = path;
    size_t start = 0;
    while (start <= dirs.size()) {
        // For the last entry find gives npos, which min turns into the text's length; `start` then
        // passes that length and ends the loop. "/bin:/usr/bin" is cut at 0 to 4 and 5 to 13, and
        // 14 stops it. Empty entries are skipped, not taken as the current folder.
        const size_t end = std::min(dirs.find(':', start), dirs.size());
        const std::string dir = dirs.substr(start, end - start);
        if (!dir.empty() && ::access((dir + "/" + program).c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

// Starts the program without waiting for it; the child is left to itself.
void StartDetached(const std::vector<std::string>& argv)
{
    std::vector<char*> args;
    // The pointers lead into the strings of `argv`, which must stay unchanged until the spawn call
    // returns. `argv` needs at least the program name, because args[0] is what gets started.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) == 0) {
        // Reap it once it ends so no zombie stays; nothing waits for the editor itself.
        std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
    }
}

}  // namespace

void TextureDlg::CreateMaterial(const char* filename)
{
    // A script that exists is left as it is.
    if (filename == nullptr || FileObject::FileExists(filename)) return;
    std::string diffuse = filename;
    if (diffuse.size() >= std::strlen(SCRIPTS_PREFIX) &&
        bh::StrNICmp(diffuse.c_str(), SCRIPTS_PREFIX, std::strlen(SCRIPTS_PREFIX)) == 0)
        diffuse.erase(0, std::strlen(SCRIPTS_PREFIX));
    // The last four characters go unchecked, so the caller passes a name with a three-letter
    // extension: "Scripts\Materials\stone\wall.mtl" becomes "stone\wall".
    if (diffuse.size() >= 4) diffuse.resize(diffuse.size() - 4);
    // The diffuse map gets the script's own relative name, which pairs a new material with the
    // texture of the same class and name.
    const std::string text =
        "#Basic Material Properties\r\n"
        "{\r\n"
        "\tAMBIENT_INTENSITY = 1.0;\r\n"
        "\tSELF_ILLUMINATION = 0, 0, 0;\r\n"
        "\tLIGHT_ILLUMINATION = FALSE;\r\n"
        "\tDIFFUSE_MAP = " +
        diffuse +
        ";\r\n"
        "\tBUMP_MAP = common\\default_bump;\r\n"
        "\tBUMP_SCALE = 1.0;\r\n"
        "\tSPECULAR_INTENSITY = 0.0;\r\n"
        "\tSPECULAR_POWER = 1.0;\r\n"
        "\tGLOSS_MAP = common\\default_gloss;\r\n"
        "\tREFLECTION_MAP = common\\default_reflection;\r\n"
        "\tREFLECTION_INTENSITY = 0.0;\r\n"
        "\tLIGHT_REFLECTION = FALSE;\r\n"
        "}\r\n"
        "\r\n";
    bh::WriteFileAtomically(filename, text.data(), text.size());
}

// Both names are cleared first, so each early return leaves them empty. Fields of `material`
// change only for commands the script holds; the others keep what the caller put there.
void TextureDlg::GetDiffuseMap(const char* filename, std::string& map_class, std::string& map_name,
                               LibraryMaterial& material)
{
    map_class.clear();
    map_name.clear();
    if (filename == nullptr) return;
    DefFileObject def(filename);
    if (!def.IsValid() || !def.OpenSection(BASIC_SECTION)) return;
    std::string diffuse;
    // A shader section may name the special values again: they are followed once, never in a circle.
    bool is_shader_followed = false;
    while (def.OpenNextCommand()) {
        const char* key = def.GetCommandName();
        if (key == nullptr) continue;
        if (std::strcmp(key, "AMBIENT_INTENSITY") == 0) {
            material.ambient_intensity = FloatParam(def, 0);
        } else if (std::strcmp(key, "LIGHT_ILLUMINATION") == 0) {
            material.light_illumination = BoolParam(def);
        } else if (std::strcmp(key, "VOLUMETRIC_FOG") == 0) {
            material.volumetric_fog = BoolParam(def);
        } else if (std::strcmp(key, "DOUBLE_SIDED") == 0) {
            material.doublesided_material = BoolParam(def);
        } else if (std::strcmp(key, "SELF_ILLUMINATION") == 0) {
            COLOR& c = material.self_illumination;
            // The factor is 1/255, taking script values of 0 to 255 to 0 to 1: 51 becomes 0.2.
            c.r = FloatParam(def, 0) * 0.003921569f;
            c.g = FloatParam(def, 1) * 0.003921569f;
            c.b = FloatParam(def, 2) * 0.003921569f;
            c.a = 0.0f;
        } else if (std::strcmp(key, "DIFFUSE_MAP") == 0) {
            diffuse = Param(def, 0);
            const bool procedural = diffuse == "PROCEDURAL_SHADER";
            if ((procedural || diffuse == "LAYERED_TERRAIN") && !is_shader_followed) {
                is_shader_followed = true;
                // After this the loop goes on inside the shader section, so settings repeated
                // there replace those read before. When the section is missing the walk has lost
                // its place, hence the break; the special value itself is then split.
                if (!FindShaderTexture(def, procedural ? "Procedural Shader" : "Layered Terrain", diffuse)) break;
            }
        }
    }
    SplitDiffuse(diffuse, map_class, map_name);
}

// VISUAL comes before xdg-open, and EDITOR is the last resort. The path is added after the
// splitting, as one argument, so blanks in it do no harm. An empty result means there is nothing
// to start.
std::vector<std::string> TextureDlg::EditorCommand(const std::string& path)
{
    std::vector<std::string> argv;
    const char* visual = std::getenv("VISUAL");
    if (visual && *visual) {
        argv = Words(visual);
    } else if (OnPath("xdg-open")) {
        argv = {"xdg-open"};
    } else if (const char* editor = std::getenv("EDITOR"); editor && *editor) {
        argv = Words(editor);
    }
    if (!argv.empty()) argv.push_back(path);
    return argv;
}

void TextureDlg::ShowCurMaterialScript()
{
    if (!material_initialized || active_material_class < 0 || active_material_class >= material_class_count) return;
    const MaterialClass& mclass = classes[size_t(active_material_class)];
    if (active_material < 0 || active_material >= int(mclass.materials.size())) return;
    const std::string script = "SCRIPTS\\MATERIALS\\" + mclass.material_class + "\\" +
                               mclass.materials[size_t(active_material)].material_name + ".mtl";
    // The editor gets only a path, so a script that FileObject can open but that is no regular
    // file there is first written out as one.
    if (!bh::IsRegularFile(bh::ResolvePath(script))) {
        FileObject in(script.c_str(), FO_Open);
        if (!in.IsValid()) return;
        std::vector<char> bytes(in.GetFileSize());
        // A short read gives up before writing, so no partial script is left on disk.
        if (in.Read(bytes.data(), int(bytes.size())) != int(bytes.size())) return;
        if (!bh::WriteFileAtomically(script, bytes.data(), bytes.size())) return;
    }
    std::error_code ignored;
    // An absolute path still holds if the program passes it to a process with another working
    // folder. The error_code form does not throw on a file system error.
    const std::string path = std::filesystem::absolute(bh::ResolvePath(script), ignored).string();
    const std::vector<std::string> argv = EditorCommand(path);
    if (!argv.empty()) StartDetached(argv);
}
