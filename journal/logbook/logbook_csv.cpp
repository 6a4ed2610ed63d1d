/*
 * Writes finished logbook rows as CSV bytes, one line per row under a fixed header; the labels, km
 * and odometer values arrive worked out and are only formatted and quoted here.
 */
#include "journal/logbook/logbook_csv.h"

#include <QDateTime>
#include <cmath>

namespace lumvik {

namespace {

// Quoted when it holds a comma, a quote or a line break, its quotes doubled.
void Field(QByteArray& out, const QString& value)
{
    QByteArray v = value.toUtf8();
    // The inner quotes are doubled before the outer pair goes on, or that pair would be doubled
    // too: a "b" c becomes "a ""b"" c".
    if (v.contains(',') || v.contains('"') || v.contains('\n') || v.contains('\r')) {
        v.replace("\"", "\"\"");
        v = '"' + v + '"';
    }
    out += v;
}

QDateTime LocalOf(const JournalTime& t)
{
    // The offset is added and the sum read as UTC, so the computer's own time zone plays no part:
    // 23:30 UTC with an offset of 3600 gives 00:30 the next day.
    return QDateTime::fromSecsSinceEpoch(t.utcSeconds + t.offsetSeconds, Qt::UTC);
}

const char* Category(TripClass c)
{
    switch (c) {
    case TripClass::Business: return "business";
    case TripClass::Private: return "private";
    case TripClass::Unset: break;
    }
    return "";
}

QString Odometer(const std::optional<double>& km)
{
    return km ? QString::number(std::round(*km), 'f', 0) : QString();
}

}  // namespace

QByteArray LogbookCsv(const std::vector<LogbookRow>& rows)
{
    QByteArray out =
        "date,start,end,category,from,to,km,odometer start,odometer end,purpose,contact,driver,notes,vehicle\r\n";
    for (const LogbookRow& row : rows) {
        const LogbookTrip& t = *row.trip;
        const QDateTime start = LocalOf(t.start), end = LocalOf(t.end);
        // The order must match the header's fourteen columns. Only the start's date is written, so
        // a trip past midnight shows an end time earlier than its start.
        const QString fields[] = {
            start.date().toString(Qt::ISODate), start.time().toString(QStringLiteral("HH:mm")),
            end.time().toString(QStringLiteral("HH:mm")), QString::fromLatin1(Category(t.tripClass)),
            row.from, row.to, QString::number(row.km, 'f', 1), Odometer(row.odometer.start),
            Odometer(row.odometer.end), t.purpose, t.contact, t.driver, t.note, row.registration,
        };
        bool first = true;
        for (const QString& f : fields) {
            if (!first)
                out += ',';
            first = false;
            Field(out, f);
        }
        out += "\r\n";
    }
    return out;
}

}  // namespace lumvik
