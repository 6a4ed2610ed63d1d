/*
 * Turns counts, distances, speeds and day counts into display text. Day counts go through Split,
 * whose date and time QLocale then formats separately, while fractional numbers go through Fixed.
 * The long time pattern first passes through RemoveZoneFields, since a QTime carries no zone of
 * its own.
 */
#include "core/locale_format.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <cmath>

namespace lumvik {

namespace {

constexpr int64_t kMsPerDay = 86400000;

struct DateAndTime {
    QDate date;
    QTime time;
};

// A day count rounded to the nearest millisecond.
DateAndTime Split(double dayCount) {
    // Rounding the whole count before splitting it lets a time within half a millisecond of
    // midnight carry into the next day.
    const int64_t ms = std::llround(dayCount * static_cast<double>(kMsPerDay));
    int64_t days = ms / kMsPerDay;
    int64_t msOfDay = ms % kMsPerDay;
    // The remainder takes the sign of ms, so a negative count borrows a day: -0.25 gives day 0 and
    // -21,600,000 ms, which becomes day -1 and 64,800,000 ms, or 18:00.
    if (msOfDay < 0) {
        msOfDay += kMsPerDay;
        --days;
    }
    return {QDate(1899, 12, 30).addDays(days),
            QTime::fromMSecsSinceStartOfDay(static_cast<int>(msOfDay))};
}

// Only the decimal separator follows the locale: some locales (Swedish
// among them) write the sign as U+2212, but the log's numbers keep the
// ASCII hyphen-minus everywhere.
QString Fixed(const QLocale& locale, double value, int decimals) {
    QLocale plain = locale;
    plain.setNumberOptions(plain.numberOptions() | QLocale::OmitGroupSeparator);
    QString text = plain.toString(value, 'f', decimals);
    const QString sign = plain.negativeSign();
    if (!sign.isEmpty() && sign != QLatin1String("-") && text.startsWith(sign))
        text.replace(0, sign.size(), QLatin1Char('-'));
    return text;
}

}  // namespace

QString FormatCount(const QLocale&, int64_t value) {
    return QString::number(value);
}

QString FormatGroupedCount(const QLocale& locale, int64_t value) {
    QLocale grouped = locale;
    grouped.setNumberOptions(grouped.numberOptions() & ~QLocale::OmitGroupSeparator);
    return grouped.toString(static_cast<qlonglong>(value));
}

QString FormatAddress(const QLocale&, uint32_t address) {
    // The suffix is added after toUpper and so stays lower case. Six digits is a minimum:
    // 0x1234567 gives "1234567h".
    return QStringLiteral("%1").arg(address, 6, 16, QLatin1Char('0')).toUpper() + QLatin1Char('h');
}

QString FormatKm(const QLocale& locale, float metres) {
    return Fixed(locale, double{metres} * 0.001, 2);
}

QString FormatSpeed(const QLocale& locale, float kmh) {
    return Fixed(locale, double{kmh}, 1);
}

QString FormatShortDate(const QLocale& locale, double dayCount) {
    return locale.toString(Split(dayCount).date, QLocale::ShortFormat);
}

QString FormatDateTime(const QLocale& locale, double dayCount) {
    const DateAndTime dt = Split(dayCount);
    return locale.toString(dt.date, QLocale::ShortFormat) + QLatin1Char(' ') +
           locale.toString(dt.time, LongTimeFormatWithoutZone(locale));
}

QString FormatBackupTime(int64_t utcSeconds) {
    return QDateTime::fromSecsSinceEpoch(utcSeconds).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString LongTimeFormatWithoutZone(const QLocale& locale) {
    return RemoveZoneFields(locale.timeFormat(QLocale::LongFormat));
}

QString RemoveZoneFields(const QString& format) {
    // Zone fields are runs of 't' outside quoted text. A field is removed with
    // the blanks around it and with parentheses that held nothing else; one
    // blank stays where it separated two other fields.
    QString out;
    bool quoted = false;
    qsizetype i = 0;
    while (i < format.size()) {
        const QChar c = format.at(i);
        if (c == QLatin1Char('\'')) {
            // A doubled quote toggles twice, so the state after it is unchanged and both
            // characters are kept.
            quoted = !quoted;
            out += c;
            ++i;
            continue;
        }
        if (quoted || c != QLatin1Char('t')) {
            out += c;
            ++i;
            continue;
        }
        while (i < format.size() && format.at(i) == QLatin1Char('t')) ++i;
        bool blankBefore = false;
        while (!out.isEmpty() && out.back().isSpace()) {
            out.chop(1);
            blankBefore = true;
        }
        // With "HH:mm:ss (t)" out ends in "(" here and the next character is ")": both go, then
        // the blank before them, leaving "HH:mm:ss".
        if (out.endsWith(QLatin1Char('(')) && i < format.size() && format.at(i) == QLatin1Char(')')) {
            out.chop(1);
            ++i;
            while (!out.isEmpty() && out.back().isSpace()) {
                out.chop(1);
                blankBefore = true;
            }
        }
        bool blankAfter = false;
        while (i < format.size() && format.at(i).isSpace()) {
            ++i;
            blankAfter = true;
        }
        // A blank returns only between remaining text on both sides: "t HH:mm" gives "HH:mm", and
        // "h:mm t AP" gives "h:mm AP".
        if (!out.isEmpty() && i < format.size() && (blankBefore || blankAfter)) out += QLatin1Char(' ');
    }
    return out;
}

}  // namespace lumvik
