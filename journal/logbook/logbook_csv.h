#pragma once
// The logbook as CSV in the column order logbook and expense tools read:
// date, start, end, category, from, to, km, odometer start, odometer end,
// purpose, contact, driver, notes, vehicle. Locale-free: ISO dates, 24-hour
// local times, a point as decimal sign, "business" / "private" / empty.

#include <QByteArray>
#include <vector>

#include "journal/logbook/logbook_rows.h"

namespace lumvik {

// The header and one line per row, RFC 4180, lines ending in CRLF.
QByteArray LogbookCsv(const std::vector<LogbookRow>& rows);

}  // namespace lumvik
