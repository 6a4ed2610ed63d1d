#pragma once
// How values appended to log lines are written. Counts and addresses are
// plain ASCII whatever the locale; distances, speeds and dates follow the
// computer's regional settings (decimal separator, date and time formats),
// never the display language.

#include <QLocale>
#include <QString>
#include <cstdint>

namespace lumvik {

// Decimal, no grouping, no padding: 5000, never "5 000". The locale is not used.
QString FormatCount(const QLocale& locale, int64_t value);

// A count for the windows rather than the log: with the locale's digit
// grouping from 1,000 on (Swedish "882 796", English "882,796").
QString FormatGroupedCount(const QLocale& locale, int64_t value);

// Upper-case hexadecimal of at least six digits followed by "h": "001000h".
// The locale is not used.
QString FormatAddress(const QLocale& locale, uint32_t address);

// Metres as kilometres (× 0.001), fixed with two decimals, the locale's
// decimal separator, no grouping and a hyphen-minus for the sign in every
// locale: Swedish "1,72", "-0,54".
QString FormatKm(const QLocale& locale, float metres);

// km/h, fixed with one decimal, otherwise as FormatKm.
QString FormatSpeed(const QLocale& locale, float kmh);

// Date part of a day count (days since 1899-12-30) in the locale's short
// date format: Swedish "2024-03-05". The value is shown as it is; it is not
// converted between UTC and local time.
QString FormatShortDate(const QLocale& locale, double dayCount);

// Short date, one blank, then the time in the locale's long time format with
// any time-zone part removed: Swedish "2024-03-05 14:03:09".
QString FormatDateTime(const QLocale& locale, double dayCount);

// When a backup was made, seconds since 1970 UTC, as local time in one
// fixed form whatever the locale: "2024-03-05 14:03:09".
QString FormatBackupTime(int64_t utcSeconds);

// A QLocale time format with its time-zone fields (runs of 't' outside quoted
// text) removed, together with the blanks and empty parentheses around them.
QString RemoveZoneFields(const QString& timeFormat);

// The locale's long time format without its time-zone fields.
QString LongTimeFormatWithoutZone(const QLocale& locale);

}  // namespace lumvik
