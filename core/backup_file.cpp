/*
 * Turns a unit backup into its byte image and back. SerializeBackup appends the fields through
 * Writer and closes with a checksum; Parse takes them through Reader in the same order, so a
 * change to the layout has to be made on both sides. Both get the checksum from CrcWithoutState,
 * which lets the state byte be rewritten in a stored file without invalidating it. ParseBackup
 * runs Parse to the end, while ParseBackupHeader stops it after the ID block, before any checksum
 * is looked at.
 */
#include "core/backup_file.h"

#include <cstring>

namespace lumvik {

namespace {

constexpr char kMagic[8] = {'L', 'V', 'K', 'B', 'K', 'U', 'P', '1'};
constexpr uint8_t kFormatVersion = 1;

class Writer {
public:
    void Bytes(const void* p, std::size_t n)
    {
        const auto* b = static_cast<const uint8_t*>(p);
        out.insert(out.end(), b, b + n);
    }
    // Shifts put the low byte first whatever the host's byte order: a uint16_t 0x1234 goes out as
    // 34 12. The cast to uint64_t keeps the bit pattern of negative values.
    template <typename T>
    void Le(T v)
    {
        for (std::size_t i = 0; i < sizeof(T); ++i)
            out.push_back(static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * i)));
    }
    std::vector<uint8_t> out;
};

class Reader {
public:
    explicit Reader(std::span<const uint8_t> b) : bytes(b) {}
    bool Take(void* dst, std::size_t n)
    {
        // Subtracting keeps a huge n from wrapping, as pos + n could; pos never passes the size,
        // so the difference cannot underflow.
        if (n > bytes.size() - pos)
            return false;
        // An empty range may come with no buffer at all (an empty vector's data()).
        if (n == 0)
            return true;
        std::memcpy(dst, bytes.data() + pos, n);
        pos += n;
        return true;
    }
    // On failure neither v nor pos changes.
    template <typename T>
    bool Le(T& v)
    {
        if (sizeof(T) > bytes.size() - pos)
            return false;
        uint64_t x = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i)
            x |= static_cast<uint64_t>(bytes[pos + i]) << (8 * i);
        pos += sizeof(T);
        v = static_cast<T>(x);
        return true;
    }
    std::size_t Left() const { return bytes.size() - pos; }

    std::span<const uint8_t> bytes;
    std::size_t pos = 0;
};

// The body must reach past the state byte, index 9 after 8 magic bytes and the version. Three
// chained calls cover the bytes before it, a zero in its place, and the rest.
uint32_t CrcWithoutState(std::span<const uint8_t> body)
{
    uint32_t crc = Crc32(body.first(kBackupStateOffset));
    const uint8_t zero = 0;
    crc = Crc32({&zero, 1}, crc);
    return Crc32(body.subspan(kBackupStateOffset + 1), crc);
}

}  // namespace

uint64_t UnitBackup::RangeBytes() const
{
    uint64_t n = 0;
    for (const BackupRange& r : ranges)
        n += r.bytes.size();
    return n;
}

// Passing an earlier result as crc continues it, since the inversion on entry undoes the one on
// return: Crc32(b, Crc32(a)) equals the checksum of a followed by b.
uint32_t Crc32(std::span<const uint8_t> bytes, uint32_t crc)
{
    // Built once, on the first call; entry i is what byte value i becomes after eight single-bit
    // steps.
    static const auto table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (uint8_t b : bytes)
        crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

std::vector<uint8_t> SerializeBackup(const UnitBackup& backup)
{
    Writer w;
    w.Bytes(kMagic, sizeof kMagic);
    w.Le<uint8_t>(kFormatVersion);
    w.Le<uint8_t>(backup.complete ? 1 : 0);
    w.Le<uint16_t>(0);
    w.Le<int64_t>(backup.createdUtc);
    w.Le<uint64_t>(backup.unitId);
    // The length is stored in one byte, so a longer name is cut to 255 characters.
    const std::string op = backup.operation.substr(0, 255);
    w.Le<uint8_t>(static_cast<uint8_t>(op.size()));
    w.Bytes(op.data(), op.size());
    const BackupIdentity& id = backup.identity;
    w.Le<uint8_t>(id.firmwareMajor);
    w.Le<uint8_t>(id.firmwareMinor);
    w.Le<uint16_t>(id.flashPageSize);
    w.Le<uint32_t>(id.flashPageCount);
    w.Le<uint32_t>(id.flashSize);
    w.Le<uint16_t>(id.eepromSize);
    w.Bytes(backup.idBlock.data(), backup.idBlock.size());
    w.Le<uint16_t>(static_cast<uint16_t>(backup.eeprom.size()));
    w.Bytes(backup.eeprom.data(), backup.eeprom.size());
    w.Le<uint32_t>(static_cast<uint32_t>(backup.ranges.size()));
    for (const BackupRange& r : backup.ranges) {
        w.Le<uint32_t>(r.address);
        w.Le<uint32_t>(static_cast<uint32_t>(r.bytes.size()));
        w.Bytes(r.bytes.data(), r.bytes.size());
    }
    // The argument is computed before Le appends, so the checksum covers everything but itself.
    w.Le<uint32_t>(CrcWithoutState(w.out));
    // Without the move the buffer would be copied, because a member is not moved implicitly on
    // return.
    return std::move(w.out);
}

namespace {

std::optional<UnitBackup> Parse(std::span<const uint8_t> bytes, bool headerOnly, std::string& error)
{
    Reader r(bytes);
    char magic[8];
    uint8_t version = 0, state = 0, opLength = 0;
    uint16_t reserved = 0;
    UnitBackup b;
    if (!r.Take(magic, sizeof magic) || std::memcmp(magic, kMagic, sizeof magic) != 0) {
        error = "not a backup file";
        return std::nullopt;
    }
    if (!r.Le(version) || version != kFormatVersion) {
        error = "unknown backup format version";
        return std::nullopt;
    }
    std::string op;
    BackupIdentity& id = b.identity;
    uint16_t eepromLength = 0;
    uint32_t rangeCount = 0;
    // The first failed read leaves ok false, which skips the later reads and ends in the common
    // truncation error below.
    bool ok = r.Le(state) && r.Le(reserved) && r.Le(b.createdUtc) && r.Le(b.unitId) && r.Le(opLength);
    if (ok) {
        op.resize(opLength);
        ok = r.Take(op.data(), opLength);
    }
    ok = ok && r.Le(id.firmwareMajor) && r.Le(id.firmwareMinor) && r.Le(id.flashPageSize) &&
         r.Le(id.flashPageCount) && r.Le(id.flashSize) && r.Le(id.eepromSize) &&
         r.Take(b.idBlock.data(), b.idBlock.size());
    // A header-only result treats any state but 1 as incomplete; the check for unknown states
    // comes later.
    if (ok && headerOnly) {
        b.operation = std::move(op);
        b.complete = state == 1;
        return b;
    }
    ok = ok && r.Le(eepromLength);
    if (ok && eepromLength > 256) {
        error = "backup holds an EEPROM image larger than 256 bytes";
        return std::nullopt;
    }
    if (ok) {
        b.eeprom.resize(eepromLength);
        ok = r.Take(b.eeprom.data(), eepromLength) && r.Le(rangeCount);
    }
    uint64_t total = 0;
    for (uint32_t i = 0; ok && i < rangeCount; ++i) {
        BackupRange range;
        uint32_t length = 0;
        ok = r.Le(range.address) && r.Le(length);
        total += length;
        // The length is held against the bytes left before resize, so a damaged one cannot cause a
        // huge allocation. The total is 64-bit, so adding 32-bit lengths does not wrap before the
        // limit is tested.
        if (!ok || length > r.Left() || total > kBackupMaxRangeBytes) {
            ok = false;
            break;
        }
        range.bytes.resize(length);
        r.Take(range.bytes.data(), length);
        b.ranges.push_back(std::move(range));
    }
    uint32_t storedCrc = 0;
    // Taken before the stored checksum is read, to leave it out of the bytes being summed.
    const std::size_t bodyEnd = r.pos;
    if (!ok || !r.Le(storedCrc)) {
        error = "backup file is truncated or damaged";
        return std::nullopt;
    }
    if (r.Left() != 0) {
        error = "backup file has bytes after its end";
        return std::nullopt;
    }
    if (storedCrc != CrcWithoutState(bytes.first(bodyEnd))) {
        error = "backup file is damaged (checksum mismatch)";
        return std::nullopt;
    }
    // The checksum counts this byte as 0 and so cannot notice a bad value in it.
    if (state > 1) {
        error = "backup file has an unknown state";
        return std::nullopt;
    }
    b.operation = std::move(op);
    b.complete = state == 1;
    return b;
}

}  // namespace

std::optional<UnitBackup> ParseBackup(std::span<const uint8_t> bytes, std::string& error)
{
    return Parse(bytes, false, error);
}

std::optional<UnitBackup> ParseBackupHeader(std::span<const uint8_t> bytes, std::string& error)
{
    return Parse(bytes, true, error);
}

}  // namespace lumvik
