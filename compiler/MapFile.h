#pragma once
// What the two map writers share (compiler/WorldSubdivide_MapFile.cpp writes the whole map at the end of a
// compile, compiler/WorldSubdivide_MapUpdate.cpp rewrites its entities): the paths, the progress text and
// message boxes, and the chunks both write from the scene.
//
// The map of a scene is "Maps\<map_file>.hxm" in the game folder; the entity-only update keeps the map it
// started from as "Maps\<map_file>.bkp". Both files are written through a temporary file beside them, so a
// failed write leaves the file that was there.

#include <string>

class UChunkFile;
class World;

// Texts shown and appended to the progress text.
constexpr char MAP_WRITE_ERROR_TEXT[] =
    "There was an error writing the file, please\ncheck if you have enough disk space.";
constexpr char MAP_TARGET_ERROR_TEXT[] = "Error ! Cannot open a target file name.";
constexpr char MAP_TARGET_ERROR_LINE[] = "!!!! Error !!!! Cannot open a target file name.\r\n";

std::string MapFilePath(const char* map_file);
std::string MapBackupPath(const char* map_file);

// Appends to the text of the running compile's progress window; nothing without one.
void MapProgressText(const std::string& text);
// The message box with the "Error" caption and its exclamation icon.
void MapErrorBox(const char* text, const char* caption);

// One "EntityData" chunk per entity (id its index): the entity record, then its object id. False when a
// chunk could not be written.
bool WriteMapEntities(UChunkFile& file, const World& scene);
// The "MPGames" chunk: the level's display name, the game count (at most 8) and each game's name. False
// when it could not be written.
bool WriteMapGames(UChunkFile& file, const World& scene);
