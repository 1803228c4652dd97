#include "core/save_codec.hpp"

#include <array>
#include <bit>
#include <string_view>
#include <type_traits>

namespace {

// Record kinds of the format that this game reads or writes.
enum RecordType : uint8_t {
    kSerializationHeader = 0x00,
    kSystemClassWithMembersAndTypes = 0x04,
    kClassWithMembersAndTypes = 0x05,
    kMessageEnd = 0x0B,
    kBinaryLibrary = 0x0C,
};

// The member's binary type: its value is a bare primitive. Other kinds (strings, objects,
// arrays) carry nested records, which a PlayerSaveData never holds.
constexpr uint8_t kBinaryPrimitive = 0;

// Primitive codes with a fixed width (char: one UTF-8 character). Decimal (5), null (17)
// and string (18) are written as text or not at all; a member of those kinds ends the read.
enum PrimitiveType : uint8_t {
    kBoolean = 1,
    kByte = 2,
    kChar = 3,
    kDouble = 6,
    kInt16 = 7,
    kInt32 = 8,
    kInt64 = 9,
    kSByte = 10,
    kSingle = 11,
    kTimeSpan = 12,
    kDateTime = 13,
    kUInt16 = 14,
    kUInt32 = 15,
    kUInt64 = 16,
};

constexpr int32_t kRootObjectId = 1;
constexpr int32_t kLibraryId = 2;
constexpr std::string_view kClassName = "PlayerSaveData";

template <class T>
constexpr uint8_t primitiveTypeOf() {
    if constexpr (std::is_same_v<T, int32_t>) return kInt32;
    else if constexpr (std::is_same_v<T, float>) return kSingle;
    else {
        static_assert(std::is_same_v<T, bool>);
        return kBoolean;
    }
}

// ---- writing ----

class Writer {
public:
    void byte(uint8_t b) { out.push_back(b); }
    void int32(int32_t v) { uint32(static_cast<uint32_t>(v)); }
    void uint32(uint32_t v) {
        for (int i = 0; i < 4; ++i) byte(static_cast<uint8_t>(v >> (8 * i)));
    }
    void single(float v) { uint32(std::bit_cast<uint32_t>(v)); }
    // Length-prefixed string: byte count as a 7-bit varint, lowest group first.
    void string(std::string_view s) {
        auto n = static_cast<uint32_t>(s.size());
        while (n >= 0x80) {
            byte(static_cast<uint8_t>(n | 0x80));
            n >>= 7;
        }
        byte(static_cast<uint8_t>(n));
        out.insert(out.end(), s.begin(), s.end());
    }
    template <class T>
    void value(T v) {
        if constexpr (std::is_same_v<T, int32_t>) int32(v);
        else if constexpr (std::is_same_v<T, float>) single(v);
        else byte(v ? 1 : 0);
    }
    std::vector<uint8_t> out;
};

// ---- reading ----

// Every read checks the bytes left; a failed read leaves the reader failed for good.
class Reader {
public:
    Reader(const uint8_t* data, std::size_t size) : p(data), left(data ? size : 0) {}

    bool ok() const { return !failed; }
    std::size_t remaining() const { return left; }

    bool skip(std::size_t n) {
        if (failed || n > left) return fail();
        p += n;
        left -= n;
        return true;
    }
    bool byte(uint8_t& v) {
        if (failed || left < 1) return fail();
        v = *p;
        skip(1);
        return true;
    }
    bool int32(int32_t& v) {
        if (failed || left < 4) return fail();
        uint32_t u = 0;
        for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(p[i]) << (8 * i);
        v = static_cast<int32_t>(u);
        skip(4);
        return true;
    }
    bool single(float& v) {
        int32_t bits = 0;
        if (!int32(bits)) return false;
        v = std::bit_cast<float>(bits);
        return true;
    }
    // Length-prefixed string, viewed in place: at most 5 prefix bytes, a length in
    // [0, 2^31) and no longer than what is left.
    bool string(std::string_view& s) {
        uint32_t length = 0;
        for (int i = 0;; ++i) {
            uint8_t b = 0;
            if (i == 5 || !byte(b)) return fail();
            length |= static_cast<uint32_t>(b & 0x7F) << (7 * i);
            if (i == 4 && (b & 0x78)) return fail();  // beyond 31 bits
            if (!(b & 0x80)) break;
        }
        if (length > left) return fail();
        s = std::string_view(reinterpret_cast<const char*>(p), length);
        return skip(length);
    }

private:
    bool fail() {
        failed = true;
        return false;
    }
    const uint8_t* p;
    std::size_t left;
    bool failed = false;
};

// Width in bytes of a bare primitive value; 0 for kinds that are not plain numbers
// (decimal, string, null) or unknown codes.
std::size_t primitiveWidth(uint8_t type) {
    switch (type) {
        case kBoolean:
        case kByte:
        case kSByte:
            return 1;
        case kInt16:
        case kUInt16:
            return 2;
        case kInt32:
        case kUInt32:
        case kSingle:
            return 4;
        case kDouble:
        case kInt64:
        case kUInt64:
        case kTimeSpan:
        case kDateTime:
            return 8;
        default:
            return 0;
    }
}

// A char is one UTF-8 encoded character: its length follows from the lead byte.
bool skipChar(Reader& in) {
    uint8_t lead = 0;
    if (!in.byte(lead)) return false;
    std::size_t more = lead < 0x80 ? 0 : (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xE ? 2 : (lead >> 3) == 0x1E ? 3 : 4;
    return more < 4 && in.skip(more);
}

struct Member {
    std::string_view name;
    uint8_t primitive = 0;
};

// Which of the record's members the file gave a value, by position in file order.
using MembersSeen = std::array<bool, kSaveMemberCount>;

// Assigns a value read from the file to the record member of that name, when the record
// has one of the same type; anything else is read past.
bool readMemberValue(Reader& in, const Member& m, PlayerSaveData& record, MembersSeen& seen) {
    bool assigned = false;
    bool good = true;
    std::size_t index = 0;
    forEachSaveMember(record, [&](std::string_view name, auto& field) {
        using T = std::remove_reference_t<decltype(field)>;
        const std::size_t at = index++;
        if (assigned || !good || name != m.name || m.primitive != primitiveTypeOf<T>()) return;
        assigned = true;
        seen[at] = true;
        if constexpr (std::is_same_v<T, int32_t>) good = in.int32(field);
        else if constexpr (std::is_same_v<T, float>) good = in.single(field);
        else {
            uint8_t b = 0;
            good = in.byte(b);
            if (good) field = b != 0;
        }
    });
    if (!good) return false;
    if (assigned) return true;
    if (m.primitive == kChar) return skipChar(in);
    std::size_t width = primitiveWidth(m.primitive);
    return width != 0 && in.skip(width);
}

// The class record after its type byte, with its member values. `withLibrary` is false for
// the system-class form, which names no library.
bool readClassRecord(Reader& in, bool withLibrary, int32_t rootId, bool libraryKnown, PlayerSaveData& record,
                     MembersSeen& seen) {
    int32_t objectId = 0, memberCount = 0;
    std::string_view className;
    if (!in.int32(objectId) || !in.string(className) || !in.int32(memberCount)) return false;
    if (objectId != rootId || className != kClassName) return false;
    // Each member takes at least a name prefix byte, a binary type byte and its value's byte.
    if (memberCount < 0 || static_cast<std::size_t>(memberCount) > in.remaining() / 3) return false;

    std::vector<Member> members(static_cast<std::size_t>(memberCount));
    for (auto& m : members)
        if (!in.string(m.name)) return false;
    for (std::size_t i = 0; i < members.size(); ++i) {
        uint8_t binaryType = 0;
        if (!in.byte(binaryType) || binaryType != kBinaryPrimitive) return false;
    }
    for (auto& m : members)
        if (!in.byte(m.primitive)) return false;
    if (withLibrary) {
        int32_t libraryId = 0;
        if (!in.int32(libraryId) || !libraryKnown || libraryId != kLibraryId) return false;
    }
    for (auto& m : members)
        if (!readMemberValue(in, m, record, seen)) return false;
    return true;
}

}  // namespace

std::vector<uint8_t> encodeSave(const PlayerSaveData& record, const std::string& moduleName) {
    Writer w;
    w.byte(kSerializationHeader);
    w.int32(kRootObjectId);
    w.int32(-1);  // no header records
    w.int32(1);   // major version
    w.int32(0);   // minor version

    w.byte(kBinaryLibrary);
    w.int32(kLibraryId);
    w.string(moduleName + kLibraryNameSuffix);

    w.byte(kClassWithMembersAndTypes);
    w.int32(kRootObjectId);
    w.string(kClassName);
    w.int32(kSaveMemberCount);
    forEachSaveMember(record, [&](std::string_view name, const auto&) { w.string(name); });
    forEachSaveMember(record, [&](std::string_view, const auto&) { w.byte(kBinaryPrimitive); });
    forEachSaveMember(record, [&](std::string_view, const auto& field) {
        w.byte(primitiveTypeOf<std::remove_cvref_t<decltype(field)>>());
    });
    w.int32(kLibraryId);
    forEachSaveMember(record, [&](std::string_view, const auto& field) { w.value(field); });

    w.byte(kMessageEnd);
    return std::move(w.out);
}

std::optional<PlayerSaveData> decodeSave(const uint8_t* data, std::size_t size,
                                         std::vector<std::string_view>* missing) {
    Reader in(data, size);
    uint8_t type = 0;
    int32_t rootId = 0, headerId = 0, major = 0, minor = 0;
    if (!in.byte(type) || type != kSerializationHeader) return std::nullopt;
    if (!in.int32(rootId) || !in.int32(headerId) || !in.int32(major) || !in.int32(minor)) return std::nullopt;
    if (major > 1) return std::nullopt;

    PlayerSaveData record;
    MembersSeen seen{};
    bool libraryKnown = false;
    bool haveObject = false;
    while (in.byte(type)) {
        switch (type) {
            case kBinaryLibrary: {
                int32_t libraryId = 0;
                std::string_view libraryName;
                if (!in.int32(libraryId) || !in.string(libraryName)) return std::nullopt;
                libraryKnown = libraryKnown || libraryId == kLibraryId;
                break;
            }
            case kClassWithMembersAndTypes:
            case kSystemClassWithMembersAndTypes:
                // The file holds one object; a second one is not a file this game wrote.
                if (haveObject) return std::nullopt;
                if (!readClassRecord(in, type == kClassWithMembersAndTypes, rootId, libraryKnown, record, seen))
                    return std::nullopt;
                haveObject = true;
                break;
            case kMessageEnd: {
                if (!haveObject) return std::nullopt;
                if (missing) {
                    std::size_t index = 0;
                    forEachSaveMember(record, [&](std::string_view name, const auto&) {
                        if (!seen[index++]) missing->push_back(name);
                    });
                }
                return record;
            }
            default:
                return std::nullopt;
        }
    }
    return std::nullopt;  // cut short before the message end
}
