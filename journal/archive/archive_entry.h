#pragma once
// What a history entry's hash covers, and the content of trips that import
// and seal entries hash: one definition for writing and for verifying.

#include <QCryptographicHash>
#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "journal/archive/archive.h"

namespace lumvik {

using EntryHash = std::array<uint8_t, 32>;

// The columns of a history entry as EntryFrom reads them, first in a SELECT
// from history; more may follow (the hash, at kEntryColumnCount).
inline constexpr const char* kEntryColumns = "seq, time, kind, unit, trip, field, old, new, sealed, source";
inline constexpr int kEntryColumnCount = 10;
// The entry of the current row of a statement that selects kEntryColumns.
HistoryEntry EntryFrom(const SqliteStatement& st);

// SHA-256 over the previous entry's hash and this entry's fields.
EntryHash ChainHash(const EntryHash& previous, const HistoryEntry& entry);

// Adds one trip as an import entry hashes it: ID, unit, points, verdict.
void HashTripContent(QCryptographicHash& hash, int64_t id, uint64_t unitId, std::span<const uint8_t> points,
                     int64_t verdict);
// Adds a trip's user fields (a seal covers them too).
void HashTripFields(QCryptographicHash& hash, int64_t tripClass, const std::string& purpose,
                    const std::string& contact, const std::string& driver, const std::string& note);

std::string Hex(const QByteArray& bytes);

// The local month of a trip's first point, "YYYY-MM"; empty without a date.
std::string TripMonth(std::span<const uint8_t> points);

// The user field names as the history and the command line write them.
inline constexpr const char* kFieldNames[] = {"class", "purpose", "contact", "driver", "note"};

}  // namespace lumvik
