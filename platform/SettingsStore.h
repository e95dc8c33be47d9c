#pragma once
// The stand-in for the registry: keys of typed values in one settings file of the user's config folder,
// $XDG_CONFIG_HOME/Tallowin/Brackenhold.settings (else ~/.config/...). All key handles of the process share
// one store, so a value written through one handle is seen through every other at once. Key paths and value
// names compare ignoring case and keep the spelling of their first use. Every change rewrites the file
// atomically; a change that cannot be saved is undone and reported as a failure.
//
// The file is text: a "[key path]" line per key, then one line per value:
//   "Name"=dword:0000002a      "Name"="text"      "Name"=hex:01,ff,00
// with \\, \" and \xNN escapes in names and texts, so any byte round-trips.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace bh {

using SettingsKeyHandle = uint32_t;

constexpr SettingsKeyHandle SETTINGS_NO_KEY = 0;
constexpr SettingsKeyHandle SETTINGS_CURRENT_USER = 0x80000001;

// Value types, numbered as the registry numbers them.
constexpr uint32_t SETTING_STRING = 1;
constexpr uint32_t SETTING_BINARY = 3;
constexpr uint32_t SETTING_DWORD = 4;

std::string SettingsFilePath();

// Opens the key under root (a root or an open key), creating it when missing; SETTINGS_NO_KEY on failure.
// Every handle must be closed with SettingsCloseKey.
SettingsKeyHandle SettingsOpenKey(SettingsKeyHandle root, std::string_view subkey);
void SettingsCloseKey(SettingsKeyHandle key);
// False when the key is not open (or was deleted) or the file cannot be written.
bool SettingsSetValue(SettingsKeyHandle key, std::string_view name, uint32_t type, const void* data, size_t size);
// False when the key is not open or holds no such value.
bool SettingsGetValue(SettingsKeyHandle key, std::string_view name, std::vector<uint8_t>& data, uint32_t* type);
// Deletes a key that has no subkeys (recursive: with all of them); false when missing or the file cannot be
// written.
bool SettingsDeleteKey(SettingsKeyHandle root, std::string_view subkey, bool recursive);

}  // namespace bh
