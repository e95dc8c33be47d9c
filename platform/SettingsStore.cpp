/*
 * Keeps typed values under full key paths in one in-memory store and mirrors them to a text file.
 * Reads and changes reach the store through Current, which loads the file when its path differs
 * from the one last loaded. A handle maps to a key path and not to a Key, so it survives reloads
 * and growth of the key list, and is looked up again on each use. Changes edit the store first and
 * then write the whole file; setting a value and deleting a key keep a copy to put back when the
 * write fails.
 */
#include "platform/SettingsStore.h"

#include "platform/AtomicFile.h"
#include "platform/CaseCompare.h"
#include "platform/NumberText.h"

#include <sys/stat.h>
#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>

namespace bh {

namespace {

// The bytes are held as the caller gave them. A DWORD read from the file becomes four bytes,
// lowest first, and a text gets a closing zero byte.
struct Value {
    std::string name;
    uint32_t type = SETTING_BINARY;
    std::vector<uint8_t> data;
};

// Keys form a flat list, not a tree: a subkey is simply a key whose path starts with its parent's
// path and a backslash. Creating a deep key adds no entries for the levels above it.
struct Key {
    std::string path;
    std::vector<Value> values;
};

struct Store {
    std::string loaded_path;
    std::vector<Key> keys;
    std::map<SettingsKeyHandle, std::string> handles;  // open handle -> key path
    // Starts at 1 because 0 is SETTINGS_NO_KEY.
    SettingsKeyHandle next_handle = 1;
};

// Exactly digits hexadecimal digits; false otherwise.
bool ParseHex(std::string_view text, size_t digits, uint32_t& out)
{
    if (text.size() != digits) return false;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out, 16);
    // Parsing must reach the end of the text: "1g" stops at the 'g' and is refused.
    return error == std::errc() && end == text.data() + text.size();
}

Store& TheStore()
{
    static Store store;
    return store;
}

// The pointer is good only until the key list grows or is replaced, so look the key up again after
// either.
Key* FindKey(Store& store, std::string_view path)
{
    for (Key& key : store.keys)
        if (EqualsIgnoreCase(key.path, path)) return &key;
    return nullptr;
}

std::string Escape(const std::vector<uint8_t>& bytes)
{
    std::string out = "\"";
    // Bytes outside printable ASCII become \xNN, so a line break inside a text (\x0a) cannot split
    // the value's line in the file.
    for (uint8_t b : bytes) {
        if (b == '\\' || b == '"')
            out += {'\\', char(b)};
        else if (b < 0x20 || b >= 0x7F)
            out += Format("\\x%02x", b);
        else
            out += char(b);
    }
    return out + "\"";
}

// Reads a quoted, escaped text at pos; false when it is not one.
bool Unescape(const std::string& line, size_t& pos, std::vector<uint8_t>& out)
{
    // On success pos ends just past the closing quote, so the caller can check what follows. On
    // failure out may already hold some bytes.
    if (pos >= line.size() || line[pos] != '"') return false;
    for (++pos; pos < line.size(); ++pos) {
        char c = line[pos];
        if (c == '"') return ++pos, true;
        if (c != '\\') {
            out.push_back(uint8_t(c));
        } else if (pos + 1 < line.size() && line[pos + 1] != 'x') {
            out.push_back(uint8_t(line[++pos]));
        } else {
            uint32_t value = 0;
            // An escape needs its 'x' and two digits inside the line; a lone backslash at the end
            // is refused here too.
            if (pos + 3 >= line.size() || !ParseHex(std::string_view(line).substr(pos + 2, 2), 2, value)) return false;
            // This stops on the last digit, and the loop's own step moves past it.
            pos += 3;
            out.push_back(uint8_t(value));
        }
    }
    return false;
}

std::string ValueLine(const Value& v)
{
    std::string line = Escape(std::vector<uint8_t>(v.name.begin(), v.name.end())) + "=";
    // The bytes 2a 00 00 00 are written as dword:0000002a. A DWORD of another size falls through
    // to the hex form, which keeps its length.
    if (v.type == SETTING_DWORD && v.data.size() == 4) {
        uint32_t d =
            uint32_t(v.data[0]) | uint32_t(v.data[1]) << 8 | uint32_t(v.data[2]) << 16 | uint32_t(v.data[3]) << 24;
        return line + Format("dword:%08x", d);
    }
    // The closing zero is left out of the text and put back by ParseValue. A string without one is
    // written as hex(1):, so it does not gain a byte when read again.
    if (v.type == SETTING_STRING && !v.data.empty() && v.data.back() == 0)
        return line + Escape(std::vector<uint8_t>(v.data.begin(), v.data.end() - 1));
    line += v.type == SETTING_BINARY ? "hex:" : Format("hex(%u):", v.type);
    for (size_t i = 0; i < v.data.size(); ++i) line += Format(i ? ",%02x" : "%02x", v.data[i]);
    return line;
}

std::string Serialize(const Store& store)
{
    // Load passes over this line because no key heading has come before it.
    std::string text = "; Brackenhold settings\n";
    for (const Key& key : store.keys) {
        text += "[" + key.path + "]\n";
        for (const Value& v : key.values) text += ValueLine(v) + "\n";
    }
    return text;
}

bool ParseHexList(std::string_view list, std::vector<uint8_t>& out)
{
    // An empty list is valid and gives no bytes, so a value of size zero survives saving and
    // loading.
    while (!list.empty()) {
        uint32_t byte = 0;
        if (list.size() < 2 || !ParseHex(list.substr(0, 2), 2, byte) || (list.size() > 2 && list[2] != ','))
            return false;
        out.push_back(uint8_t(byte));
        // Drops two digits and their comma; the last pair may have no comma, hence the minimum.
        list.remove_prefix(std::min<size_t>(3, list.size()));
    }
    return true;
}

// One value line into v; false (the line is ignored) when it is malformed.
bool ParseValue(const std::string& line, Value& v)
{
    size_t pos = 0;
    std::vector<uint8_t> name;
    // The '=' must follow the closing quote directly, without spaces.
    if (!Unescape(line, pos, name) || pos >= line.size() || line[pos] != '=') return false;
    v.name.assign(name.begin(), name.end());
    std::string rest = line.substr(pos + 1);
    if (rest.rfind("dword:", 0) == 0) {
        uint32_t d = 0;
        if (!ParseHex(std::string_view(rest).substr(6), 8, d)) return false;
        v.type = SETTING_DWORD;
        v.data = {uint8_t(d), uint8_t(d >> 8), uint8_t(d >> 16), uint8_t(d >> 24)};
        return true;
    }
    if (!rest.empty() && rest[0] == '"') {
        size_t at = 0;
        v.type = SETTING_STRING;
        // The closing quote must be the last character of the line; text after it makes the line
        // malformed.
        if (!Unescape(rest, at, v.data) || at != rest.size()) return false;
        v.data.push_back(0);
        return true;
    }
    size_t colon = rest.find(':');
    if (colon == std::string::npos) return false;
    std::string kind = rest.substr(0, colon);
    v.type = SETTING_BINARY;
    // The number between the parentheses is the type: for "hex(7)" the size is 6, so one character
    // is taken from position 4. The length test refuses "hex()".
    if (kind != "hex" && !(kind.size() > 5 && kind.rfind("hex(", 0) == 0 && kind.back() == ')' &&
                           ParseUInt32(kind.substr(4, kind.size() - 5), v.type)))
        return false;
    return ParseHexList(std::string_view(rest).substr(colon + 1), v.data);
}

void Load(Store& store, const std::string& path)
{
    // Open handles are left alone; they refer to paths and work again if the new file has those
    // keys.
    store.keys.clear();
    // Set before the file is opened, so a missing file counts as loaded and empty, and Save knows
    // where to write.
    store.loaded_path = path;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    Key* current = nullptr;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            std::string key_path = line.substr(1, line.size() - 2);
            current = FindKey(store, key_path);
            // The pointer into the list stays good while values are read, since the list grows
            // only here, where current is set anew.
            if (!current) current = &store.keys.emplace_back(Key{key_path, {}});
            continue;
        }
        Value v;
        if (!current || !ParseValue(line, v)) continue;  // comments and damaged lines are passed over
        auto same = std::find_if(current->values.begin(), current->values.end(),
                                 [&](const Value& o) { return EqualsIgnoreCase(o.name, v.name); });
        // When a name appears twice under one key, the first line wins.
        if (same == current->values.end()) current->values.push_back(std::move(v));
    }
}

// The store, (re)loaded when the settings file moved (tests point XDG_CONFIG_HOME elsewhere).
Store& Current()
{
    Store& store = TheStore();
    std::string path = SettingsFilePath();
    // Only a different path causes a reload; changes made to the same file from outside are not
    // noticed.
    if (path != store.loaded_path) Load(store, path);
    return store;
}

bool Save(const Store& store)
{
    std::string path = store.loaded_path;
    // Creates each parent folder in turn, starting after the leading slash. The results are
    // ignored because existing folders fail as well; a folder that is really missing makes the
    // write below fail.
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        ::mkdir(path.substr(0, slash).c_str(), 0700);
    std::string text = Serialize(store);
    return WriteFileAtomically(path, text.data(), text.size());
}

// The full path of a subkey below root or below an open key; "" when the root is not a key.
std::string JoinKeyPath(const Store& store, SettingsKeyHandle root, std::string_view subkey)
{
    std::string base;
    if (root == SETTINGS_CURRENT_USER) {
        base = "HKEY_CURRENT_USER";
    } else {
        auto open = store.handles.find(root);
        if (open == store.handles.end()) return "";
        base = open->second;
    }
    std::string sub(subkey);
    std::replace(sub.begin(), sub.end(), '/', '\\');
    while (!sub.empty() && sub.front() == '\\') sub.erase(sub.begin());
    while (!sub.empty() && sub.back() == '\\') sub.pop_back();
    // An empty subkey names the base itself. Under SETTINGS_CURRENT_USER, "/Software/App/" becomes
    // "HKEY_CURRENT_USER\Software\App".
    return sub.empty() ? base : base + "\\" + sub;
}

Key* OpenKey(Store& store, SettingsKeyHandle key)
{
    auto open = store.handles.find(key);
    // Null for a closed handle and also for an open one whose key was deleted; such a handle works
    // again once the key is recreated.
    return open == store.handles.end() ? nullptr : FindKey(store, open->second);
}

}  // namespace

std::string SettingsFilePath()
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    // A relative XDG_CONFIG_HOME is ignored, as the XDG rules ask.
    if (config && config[0] == '/') {
        base = config;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home && home[0] ? home : "/tmp") + "/.config";
    }
    return base + "/Tallowin/Brackenhold.settings";
}

SettingsKeyHandle SettingsOpenKey(SettingsKeyHandle root, std::string_view subkey)
{
    Store& store = Current();
    std::string path = JoinKeyPath(store, root, subkey);
    if (path.empty()) return SETTINGS_NO_KEY;
    if (!FindKey(store, path)) {
        store.keys.push_back(Key{path, {}});
        Save(store);  // a key that cannot be saved yet still opens; its values will fail to save
    }
    SettingsKeyHandle handle = store.next_handle++;
    // Keeps handles below SETTINGS_CURRENT_USER, which JoinKeyPath tests first, and skips 0.
    if (store.next_handle >= SETTINGS_CURRENT_USER) store.next_handle = 1;
    // Stores the path as the key spells it, which may differ in case from the one asked for.
    store.handles[handle] = FindKey(store, path)->path;
    return handle;
}

void SettingsCloseKey(SettingsKeyHandle key)
{
    // Goes to the store directly, since closing needs no file; an unknown handle is ignored.
    TheStore().handles.erase(key);
}

bool SettingsSetValue(SettingsKeyHandle key, std::string_view name, uint32_t type, const void* data, size_t size)
{
    Store& store = Current();
    Key* k = OpenKey(store, key);
    // Null data is accepted only with size 0, which stores an empty value.
    if (!k || (!data && size > 0)) return false;
    std::vector<Value> before = k->values;
    auto same = std::find_if(k->values.begin(), k->values.end(),
                             [&](const Value& v) { return EqualsIgnoreCase(v.name, name); });
    // An existing value keeps its first spelling of the name; only type and data are replaced.
    Value& v = same != k->values.end() ? *same : k->values.emplace_back(Value{std::string(name), type, {}});
    v.type = type;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    v.data.assign(bytes, bytes + size);
    if (Save(store)) return true;
    k->values = std::move(before);
    return false;
}

bool SettingsGetValue(SettingsKeyHandle key, std::string_view name, std::vector<uint8_t>& data, uint32_t* type)
{
    Store& store = Current();
    Key* k = OpenKey(store, key);
    if (!k) return false;
    for (const Value& v : k->values) {
        if (!EqualsIgnoreCase(v.name, name)) continue;
        // Copies the raw bytes, including a string's closing zero. When nothing is found, data and
        // type stay untouched.
        data = v.data;
        if (type) *type = v.type;
        return true;
    }
    return false;
}

bool SettingsDeleteKey(SettingsKeyHandle root, std::string_view subkey, bool recursive)
{
    Store& store = Current();
    std::string path = JoinKeyPath(store, root, subkey);
    // The root key cannot be deleted. A path that occurs only as the start of deeper keys has no
    // entry and counts as missing.
    if (path.empty() || !FindKey(store, path) || EqualsIgnoreCase(path, "HKEY_CURRENT_USER")) return false;
    // The added backslash keeps "App" from matching its neighbour "Apple".
    std::string prefix = path + "\\";
    auto is_below = [&](const Key& k) {
        return k.path.size() > prefix.size() && StrNICmp(k.path.c_str(), prefix.c_str(), prefix.size()) == 0;
    };
    if (!recursive && std::any_of(store.keys.begin(), store.keys.end(), is_below)) return false;
    // The whole list is copied because the removed keys may lie anywhere in it.
    std::vector<Key> before = store.keys;
    store.keys.erase(std::remove_if(store.keys.begin(), store.keys.end(),
                                    [&](const Key& k) { return EqualsIgnoreCase(k.path, path) || is_below(k); }),
                     store.keys.end());
    if (Save(store)) return true;
    store.keys = std::move(before);
    return false;
}

}  // namespace bh
