// Writes the seed files of the save reader's fuzz corpus into the folder given as the
// first argument: one whole save, the same save cut short at telling places, and a save
// with a long module name (two-byte length prefix).
#include "core/save_codec.hpp"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

void writeSeed(const std::string& dir, const std::string& name, const std::vector<uint8_t>& bytes, std::size_t n) {
    std::ofstream out(dir + "/" + name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(n));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS_DIR\n", argv[0]);
        return 1;
    }
    const std::string dir = argv[1];
    PlayerSaveData r;
    r.totalCoinsValue = 1234;
    r.bestScoreValueLv1 = 99.5f;
    r.lvl2Unlocked = true;
    r.boosterLevel = 15;
    const std::vector<uint8_t> save = encodeSave(r, "Drumroll");
    writeSeed(dir, "whole_save", save, save.size());
    writeSeed(dir, "cut_in_header", save, 16);
    writeSeed(dir, "cut_in_library", save, 60);
    writeSeed(dir, "cut_in_names", save, 300);
    writeSeed(dir, "cut_in_types", save, 650);
    writeSeed(dir, "cut_in_values", save, 700);
    writeSeed(dir, "cut_before_end", save, save.size() - 1);
    const std::vector<uint8_t> longName = encodeSave(PlayerSaveData{}, std::string(200, 'M'));
    writeSeed(dir, "long_module_name", longName, longName.size());
    return 0;
}
