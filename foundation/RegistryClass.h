#pragma once
// One open key of the settings store (platform/SettingsStore.h, the stand-in for the registry). Users create
// one on the stack, open HKEY_CURRENT_USER "Software\Tallowin\Brackenhold", read or write values and let the
// destructor close the key. Every operation reports failure by returning 0; nothing is shown to the user.

#include "platform/SettingsStore.h"

#include <cstdint>

using HKEY = bh::SettingsKeyHandle;
constexpr HKEY HKEY_CURRENT_USER = bh::SETTINGS_CURRENT_USER;

constexpr uint32_t REG_SZ = bh::SETTING_STRING;
constexpr uint32_t REG_BINARY = bh::SETTING_BINARY;
constexpr uint32_t REG_DWORD = bh::SETTING_DWORD;

class RegistryClass {
public:
    RegistryClass();
    virtual ~RegistryClass();
    RegistryClass(const RegistryClass&) = delete;
    RegistryClass& operator=(const RegistryClass&) = delete;

    // Closes the key held so far, then opens (creating when missing) subkey under root: 1, with the handle
    // also in *key_out (owned by this object); 0 with no key open.
    int OpenKeyDirectory(HKEY root, const char* subkey, HKEY* key_out = nullptr);
    void CloseKeyDirectory();

    // 1 when written, 0 on failure or without an open key.
    int SetKeyValue(const char* name, const int* value);                    // REG_DWORD, 4 bytes
    int SetKeyValue(const char* name, const char* text);                    // REG_SZ with its zero
    int SetKeyValue(const char* name, const void* bytes, uint32_t length);  // REG_BINARY
    int SetKeyValue(const char* name, const float* value);                  // the float's 4 bytes, REG_BINARY

    // Copies the value into destination and returns the number of bytes stored; 0 (destination untouched)
    // when the value is missing, does not fit, or no key is open. The type is not checked: a DWORD is read
    // with a 4-byte destination. *type (when given) gets the value's type.
    uint32_t GetKeyValue(const char* name, void* destination, uint32_t destination_size, uint32_t* type = nullptr);

    // Deletes a key without subkeys / with all its subkeys: 1 on success.
    int DeleteKey(HKEY root, const char* subkey);
    int DeleteKeyTree(HKEY root, const char* subkey);
    // Opens or creates a key into *key_out without keeping it; the caller closes it with bh::SettingsCloseKey.
    int pOpenKey(HKEY root, const char* subkey, HKEY* key_out);

private:
    HKEY dirKey = bh::SETTINGS_NO_KEY;
    int dirKeyInitialized = 0;
};
