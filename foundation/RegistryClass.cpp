/*
 * Keeps at most one settings key open per object and reads and writes values through it.
 * OpenKeyDirectory must succeed before SetKeyValue or GetKeyValue can do anything, which
 * dirKeyInitialized records. The delete methods take their own root and path, so they need no open
 * key.
 */
#include "foundation/RegistryClass.h"

#include <cstring>
#include <vector>

RegistryClass::RegistryClass() = default;

RegistryClass::~RegistryClass()
{
    CloseKeyDirectory();
}

int RegistryClass::OpenKeyDirectory(HKEY root, const char* subkey, HKEY* key_out)
{
    // Closing first means a failed open leaves no key held, rather than the previous one.
    CloseKeyDirectory();
    if (!pOpenKey(root, subkey, &dirKey)) return 0;
    dirKeyInitialized = 1;
    if (key_out) *key_out = dirKey;
    return 1;
}

void RegistryClass::CloseKeyDirectory()
{
    // The flag keeps the destructor from closing the handle again after an explicit close.
    if (dirKeyInitialized) bh::SettingsCloseKey(dirKey);
    dirKey = bh::SETTINGS_NO_KEY;
    dirKeyInitialized = 0;
}

int RegistryClass::SetKeyValue(const char* name, const int* value)
{
    if (!dirKeyInitialized || !name || !value) return 0;
    int32_t v = *value;
    // Least significant byte first, whatever the host's byte order: 258 is stored as 2, 1, 0, 0.
    uint8_t bytes[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(uint32_t(v) >> 24)};
    return bh::SettingsSetValue(dirKey, name, REG_DWORD, bytes, sizeof bytes) ? 1 : 0;
}

int RegistryClass::SetKeyValue(const char* name, const char* text)
{
    if (!dirKeyInitialized || !name || !text) return 0;
    return bh::SettingsSetValue(dirKey, name, REG_SZ, text, std::strlen(text) + 1) ? 1 : 0;
}

int RegistryClass::SetKeyValue(const char* name, const void* bytes, uint32_t length)
{
    if (!dirKeyInitialized || !name) return 0;
    return bh::SettingsSetValue(dirKey, name, REG_BINARY, bytes, length) ? 1 : 0;
}

int RegistryClass::SetKeyValue(const char* name, const float* value)
{
    if (!value) return 0;
    uint8_t bytes[4];
    std::memcpy(bytes, value, sizeof bytes);  // the float's own bytes, as the original stored them
    return SetKeyValue(name, bytes, uint32_t(sizeof bytes));
}

uint32_t RegistryClass::GetKeyValue(const char* name, void* destination, uint32_t destination_size, uint32_t* type)
{
    if (!dirKeyInitialized || !name) return 0;
    std::vector<uint8_t> data;
    uint32_t value_type = 0;
    if (!bh::SettingsGetValue(dirKey, name, data, &value_type)) return 0;
    // A value that does not fit is refused whole, not truncated. A stored empty value also returns
    // 0, but it still sets *type.
    if (data.size() > destination_size || (!destination && !data.empty())) return 0;
    if (!data.empty()) std::memcpy(destination, data.data(), data.size());
    if (type) *type = value_type;
    return uint32_t(data.size());
}

int RegistryClass::DeleteKey(HKEY root, const char* subkey)
{
    return subkey && bh::SettingsDeleteKey(root, subkey, false) ? 1 : 0;
}

int RegistryClass::DeleteKeyTree(HKEY root, const char* subkey)
{
    return subkey && bh::SettingsDeleteKey(root, subkey, true) ? 1 : 0;
}

int RegistryClass::pOpenKey(HKEY root, const char* subkey, HKEY* key_out)
{
    if (!subkey || !key_out) return 0;
    HKEY key = bh::SettingsOpenKey(root, subkey);
    // *key_out is written only on success, so after a failed open dirKey keeps the SETTINGS_NO_KEY
    // that CloseKeyDirectory put there.
    if (key == bh::SETTINGS_NO_KEY) return 0;
    *key_out = key;
    return 1;
}
