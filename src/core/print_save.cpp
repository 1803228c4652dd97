/*
 * Turns a save file into readable text without changing it: the path is built, the bytes are read
 * and decoded into a record, and its members are then walked in order. Values go to `out`, while
 * errors and the note on missing members go to `err`.
 */
#include "core/print_save.hpp"

#include "core/save_codec.hpp"
#include "core/saving_data_system.hpp"

#include <charconv>
#include <filesystem>
#include <ostream>
#include <string_view>
#include <type_traits>

namespace {

// Shortest text that reads back as the same float.
std::string floatText(float v) {
    // Ample room: a long case such as -1.17549435e-38 takes 15 characters. A whole number has no
    // decimal point, so 35.0f gives "35".
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc{} ? std::string(buf, end) : std::string("?");
}

}  // namespace

int printSave(const std::string& dataDir, std::ostream& out, std::ostream& err) {
    const std::string path = SavingDataSystem::savePath(dataDir);
    std::error_code ec;
    // A failed check, such as a folder that may not be entered, also yields false and ends here.
    if (!std::filesystem::exists(path, ec)) {
        err << "no save file at " << path << "\n";
        return 1;
    }
    std::string reason;
    auto bytes = SavingDataSystem::readFile(path, reason);
    if (!bytes) {
        err << reason << "\n";
        return 1;
    }
    std::vector<std::string_view> missing;
    auto record = decodeSave(bytes->data(), bytes->size(), &missing);
    if (!record) {
        err << path << " is not a readable save file\n";
        return 1;
    }
    // An incomplete file still counts as success: the listing follows and 0 is returned.
    if (!missing.empty()) {
        err << path << " lacks";
        for (auto name : missing) err << " " << name;
        err << " (shown with their initial values)\n";
    }
    forEachSaveMember(*record, [&](std::string_view name, const auto& value) {
        using T = std::remove_cvref_t<decltype(value)>;
        out << name << " = ";
        if constexpr (std::is_same_v<T, bool>) out << (value ? "true" : "false");
        else if constexpr (std::is_same_v<T, float>) out << floatText(value);
        else out << value;
        out << "\n";
    });
    return 0;
}
