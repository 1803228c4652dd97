#pragma once
// Builds save files by hand, member by member, for files the game itself never writes:
// extra, missing, reordered or retyped members, other record kinds, other versions.
#include <cstdint>
#include <string>
#include <vector>

namespace savetest {

struct FileMember {
    std::string name;
    uint8_t primitiveType;       // 0x08 int32, 0x0B single, 0x01 bool, ...
    std::vector<uint8_t> value;  // the bare value bytes
    uint8_t binaryType = 0x00;   // 0x00 primitive
};

inline void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline std::vector<uint8_t> int32Bytes(int32_t v) {
    std::vector<uint8_t> out;
    put32(out, static_cast<uint32_t>(v));
    return out;
}
// Short strings only: a one-byte length prefix.
inline void putString(std::vector<uint8_t>& out, const std::string& s) {
    out.push_back(static_cast<uint8_t>(s.size()));
    out.insert(out.end(), s.begin(), s.end());
}

struct SaveFileBuilder {
    int32_t majorVersion = 1;
    int32_t rootId = 1;
    int32_t objectId = 1;
    uint8_t classRecordType = 0x05;  // 0x04: system class, no library id
    std::string className = "PlayerSaveData";
    std::vector<uint8_t> extraRecordsBeforeEnd;
    std::vector<FileMember> members;

    std::vector<uint8_t> build() const {
        std::vector<uint8_t> out{0x00};
        put32(out, static_cast<uint32_t>(rootId));
        put32(out, 0xFFFFFFFFu);
        put32(out, static_cast<uint32_t>(majorVersion));
        put32(out, 0);
        out.push_back(0x0C);
        put32(out, 2);
        putString(out, "Drumroll, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null");
        out.push_back(classRecordType);
        put32(out, static_cast<uint32_t>(objectId));
        putString(out, className);
        put32(out, static_cast<uint32_t>(members.size()));
        for (auto& m : members) putString(out, m.name);
        for (auto& m : members) out.push_back(m.binaryType);
        for (auto& m : members) out.push_back(m.primitiveType);
        if (classRecordType == 0x05) put32(out, 2);
        for (auto& m : members) out.insert(out.end(), m.value.begin(), m.value.end());
        out.insert(out.end(), extraRecordsBeforeEnd.begin(), extraRecordsBeforeEnd.end());
        out.push_back(0x0B);
        return out;
    }
};

}  // namespace savetest
