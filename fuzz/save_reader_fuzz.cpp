// Feeds arbitrary bytes to the save file reader: it must answer every input without
// reading out of bounds, hanging or crashing. A record it accepts must write back into a
// file that reads as the same record.
#include "core/save_codec.hpp"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

bool sameBits(const PlayerSaveData& a, const PlayerSaveData& b) {
    const auto x = encodeSave(a, "Fuzz");
    const auto y = encodeSave(b, "Fuzz");
    return x == y;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto record = decodeSave(data, size);
    if (!record) return 0;
    const auto bytes = encodeSave(*record, "Fuzz");
    auto again = decodeSave(bytes.data(), bytes.size());
    if (!again || !sameBits(*record, *again)) std::abort();
    return 0;
}
