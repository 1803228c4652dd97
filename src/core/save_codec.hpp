#pragma once
// The save file's bytes: one PlayerSaveData object in the MS-NRBF binary serialisation
// format (little-endian). No files here, only bytes.
//
// Written layout: serialization header (17 bytes), binary library record naming the game's
// module, a class-with-members-and-types record of "PlayerSaveData" with its 33 member names
// and primitive types, the 33 bare values (99 bytes), and the message end byte 0x0B.
#include "core/player_save_data.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Text after the module name in the library record.
inline constexpr const char* kLibraryNameSuffix = ", Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";

std::vector<uint8_t> encodeSave(const PlayerSaveData& record, const std::string& moduleName);

// Reads a save file's bytes. None for anything but a well-formed stream whose top object is
// a "PlayerSaveData": short or cut files, a major version above 1, unknown record kinds,
// members whose values are not plain numbers. Members are matched by name; names the record
// lacks are read past and dropped, members the file lacks (or holds with another type) keep
// their initial values; `missing` (when given) receives the names of those members, in file
// order. Never reads outside [data, data + size).
std::optional<PlayerSaveData> decodeSave(const uint8_t* data, std::size_t size,
                                         std::vector<std::string_view>* missing = nullptr);
