#pragma once
// `drumroll --print-save`: shows what a save file holds.
#include <iosfwd>
#include <string>

// Prints the save file in `dataDir` as one "name = value" line per member, in file order,
// and returns 0; prints a one-line reason to `err` and returns 1 when there is no file or
// it holds no player data.
int printSave(const std::string& dataDir, std::ostream& out, std::ostream& err);
