#pragma once
// The movie file (".mvi"): a chunk file with "General" (id 0xFFFFFFFF: the signature "MINA" as a
// little-endian u32, then the format version) and one "Path" chunk per object that has keys. The controller
// writes and reads it (CInterface::SaveMovie, LoadMovie, LoadMovieForSelection in Interface_Movie.cpp).

#include <cstdint>

class UChunkFile;

constexpr const char* MOVIE_GENERAL_CHUNK = "General";
constexpr const char* MOVIE_PATH_CHUNK = "Path";
constexpr uint32_t MOVIE_SIGNATURE = 0x414E494D;  // "MINA"
constexpr uint32_t MOVIE_VERSION = 0x00010000;

// Checks the "General" chunk of an opened file and reads its version (0 when it has none; not checked
// further). 0 when the file is a movie, -1 when it is not open or has no "General" chunk, -2 for another
// signature (or none).
int MovieFileHeader(UChunkFile& file, uint32_t& version);
