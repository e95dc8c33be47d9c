// The prefab page's readers of outside files: the input as a prefab file whose description the page shows
// and as the thumbnail of a custom brush, and as the multiplayer game list of the preferences page. Inputs
// with an odd first byte patch a sound prefab with a description, so the description chunk is reached.
#include "foundation/UChunkFile.h"
#include "tests/fuzz/FuzzInput.h"
#include "windows/PrefabDlg.h"
#include "windows/PreferencesDlg.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> SoundPrefab()
{
    const std::string path = "sound_prefab.bhk";
    {
        UChunkFile file(path.c_str(), CFM_Create);
        file.CreateChunk("FormatID", 0);
        file.WriteString("Brackenhold2000 Prefab v2.0");
        file.CloseChunk();
        file.CreateChunk("Description", 0);
        file.WriteString("a room with a table");
        file.CloseChunk();
    }
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(path.c_str());
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::vector<uint8_t> sound = SoundPrefab();
    const std::vector<uint8_t> file = bh_fuzz::PatchedOrWhole(data, size, sound);
    const std::string path = bh_fuzz::WriteInput(file.data(), file.size(), ".tga");
    if (path.empty()) return 0;

    std::string description = "unchanged";
    if (PrefabDlg::ReadDescription(path, description)) {
        if (description.size() > PrefabDlg::MAX_DESCRIPTION) std::abort();
        if (description.find('\0') != std::string::npos) std::abort();
    } else if (description != "unchanged") {
        std::abort();  // a refused file leaves the field as it was
    }
    PrefabDlg::Thumbnail thumbnail;
    if (PrefabDlg::LoadThumbnail(path, thumbnail) &&
        thumbnail.pixels.size() != size_t(PrefabDlg::THUMBNAIL_SIZE) * PrefabDlg::THUMBNAIL_SIZE)
        std::abort();

    // The same bytes as the game list of the preferences page.
    static const bool folder = ::mkdir("Brackenhold", 0755) == 0 || true;
    (void)folder;
    if (FILE* out = std::fopen("Brackenhold/mpgames.def", "wb")) {
        std::fwrite(data, 1, size, out);
        std::fclose(out);
        PreferencesDlg page;
        page.OnInitDialog();
        if (page.available_mp_games.size() > size_t(PreferencesDlg::MAX_AVAILABLE_GAMES)) std::abort();
        for (const std::string& game : page.available_mp_games)
            if (game.empty() || game.size() > PreferencesDlg::MAX_GAME_NAME) std::abort();
    }
    return 0;
}
