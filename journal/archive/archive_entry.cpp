/*
 * Turns history rows into entries and feeds entries and trips to SHA-256 in a fixed byte form.
 * ChainHash takes the previous entry's hash, so entries must be hashed in sequence. Field order,
 * integer width and length prefixes are all part of the stored hashes: changing one makes existing
 * history fail to match.
 */
#include "journal/archive/archive_entry.h"

#include <cstdio>

#include "triplog/local_zone.h"

namespace lumvik {

namespace {

// Writes eight bytes, lowest first, whatever the machine's byte order: 258 becomes 02 01 and six
// zeros.
void AddInt(QCryptographicHash& hash, int64_t value)
{
    uint8_t bytes[8];
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * i));
    hash.addData(QByteArrayView(bytes, 8));
}

// A text with its length first, so that no two field lists hash alike.
void AddText(QCryptographicHash& hash, const std::string& text)
{
    AddInt(hash, static_cast<int64_t>(text.size()));
    hash.addData(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
}

}  // namespace

// The query must select its columns in exactly this order, 0 to 9. A null unit or trip stays none
// rather than becoming 0.
HistoryEntry EntryFrom(const SqliteStatement& st)
{
    HistoryEntry e;
    e.seq = st.Int(0);
    e.time = st.Int(1);
    e.kind = st.Text(2);
    if (!st.IsNull(3))
        e.unitId = static_cast<uint64_t>(st.Int(3));
    if (!st.IsNull(4))
        e.trip = st.Int(4);
    e.field = st.Text(5);
    e.oldValue = st.Text(6);
    e.newValue = st.Text(7);
    e.afterSeal = st.Int(8) != 0;
    e.source = st.Text(9);
    return e;
}

EntryHash ChainHash(const EntryHash& previous, const HistoryEntry& e)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArrayView(previous.data(), static_cast<qsizetype>(previous.size())));
    AddInt(hash, e.seq);
    AddInt(hash, e.time);
    AddText(hash, e.kind);
    // No unit hashes as an empty text, unit 0 as "0", so the two stay distinct.
    AddText(hash, e.unitId ? std::to_string(*e.unitId) : std::string());
    AddText(hash, e.trip ? std::to_string(*e.trip) : std::string());
    AddText(hash, e.field);
    AddText(hash, e.oldValue);
    AddText(hash, e.newValue);
    // Entries written before edits were marked carry no mark in their hash.
    if (e.afterSeal)
        AddText(hash, "sealed");
    // Likewise who set a field, for entries before places could.
    if (!e.source.empty())
        AddText(hash, "source:" + e.source);
    // EntryHash must have room for the digest's 32 bytes, as the copy checks no bounds.
    EntryHash out{};
    const QByteArray result = hash.result();
    std::copy(result.begin(), result.end(), out.begin());
    return out;
}

// Adds to the caller's running hash, so several trips can go into one digest; their order then
// matters.
void HashTripContent(QCryptographicHash& hash, int64_t id, uint64_t unitId, std::span<const uint8_t> points,
                     int64_t verdict)
{
    AddInt(hash, id);
    AddInt(hash, static_cast<int64_t>(unitId));
    AddInt(hash, static_cast<int64_t>(points.size()));
    hash.addData(QByteArrayView(points.data(), static_cast<qsizetype>(points.size())));
    AddInt(hash, verdict);
}

void HashTripFields(QCryptographicHash& hash, int64_t tripClass, const std::string& purpose,
                    const std::string& contact, const std::string& driver, const std::string& note)
{
    AddInt(hash, tripClass);
    AddText(hash, purpose);
    AddText(hash, contact);
    AddText(hash, driver);
    AddText(hash, note);
}

std::string Hex(const QByteArray& bytes)
{
    return bytes.toHex().toStdString();
}

// Gives the local month in which the trip starts, taken from its first point, or an empty text
// when there is no whole record or no usable time.
std::string TripMonth(std::span<const uint8_t> points)
{
    if (points.size() < TripRecord::kSize)
        return {};
    const std::optional<JournalTime> start = PointTime(TripRecord::FromBytes(points.data()));
    if (!start)
        return {};
    // With the offset already added, gmtime_r yields the trip's local date regardless of the
    // computer's time zone. A start on 31 January at 23:30 UTC with offset 3600 falls in month 02.
    const std::time_t local = static_cast<std::time_t>(start->utcSeconds + start->offsetSeconds);
    std::tm t{};
    gmtime_r(&local, &t);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d", t.tm_year + 1900, t.tm_mon + 1);
    return text;
}

}  // namespace lumvik
