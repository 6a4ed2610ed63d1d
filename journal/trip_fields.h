#pragma once
// The figures of a trip, one row each, for everything that shows trips: the
// export formats (CSV columns, GeoJSON properties, KML description), the
// trip table's columns and the printed report's. A row says where the field
// appears and at which column, its id in the exports, its column title and
// how an export writes its value. A new field is one row here, plus how the
// table and the report show it where it appears there.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "core/messages.h"
#include "journal/export_text.h"
#include "journal/journal.h"

namespace lumvik {

enum class TripField {
    Number, Date, Start, End, StartLatitude, StartLongitude, EndLatitude, EndLongitude, From, To,
    Distance, Straight, Duration, Average, Points, Check, Mark, Purpose, Note, Class, Contact, Driver,
};

// Where trips are shown.
enum class TripFieldUse { Export, Table, Report };

// How a format sets the value in its text: a number as it stands, a time
// or a phrase as text (quoted where the format quotes text).
enum class TripFieldKind { Number, Time, Phrase };

struct TripFieldInfo {
    TripField field = TripField::Number;
    // The field's column in the exports, the trip table and the printed
    // report, from 0; -1 where it is not there.
    int8_t exported = -1, shown = -1, printed = -1;
    std::string_view id;  // in the exports: "distance_km"
    Msg header{};         // the trip table's column title
    Msg printedHeader{};  // the report's (its columns are narrower)
    TripFieldKind kind = TripFieldKind::Number;
    // Whether the trip has the value (no end point, no fix or no valid
    // time leave it out). Exported fields only.
    bool (*present)(const JournalTrip& trip) = nullptr;
    // The value without quotes, locale-free: times local with their UTC
    // offset, degrees with 6 decimals, kilometres with 2, speed with 1.
    void (*write)(ExportWriter& w, const JournalTrip& trip) = nullptr;

    constexpr int ColumnIn(TripFieldUse use) const
    {
        return use == TripFieldUse::Export ? exported : use == TripFieldUse::Table ? shown : printed;
    }
};

// The check column's phrase: "ok" or the first failing check's name.
std::string_view TripCheckText(const JournalTrip& trip);

namespace trip_field_detail {

template <auto Member>
bool Has(const JournalTrip& trip)
{
    return (trip.*Member).has_value();
}

inline bool Always(const JournalTrip&)
{
    return true;
}

template <auto Member>
void Time(ExportWriter& w, const JournalTrip& trip)
{
    WriteIsoLocal(w, *(trip.*Member));
}

template <auto Member>
void Degrees(ExportWriter& w, const JournalTrip& trip)
{
    WriteDegrees(w, *(trip.*Member));
}

template <auto Member, int Decimals>
void Fixed(ExportWriter& w, const JournalTrip& trip)
{
    WriteFixed(w, *(trip.*Member), Decimals);
}

inline void Number(ExportWriter& w, const JournalTrip& trip)
{
    WriteInteger(w, static_cast<int64_t>(trip.number));
}

inline void Seconds(ExportWriter& w, const JournalTrip& trip)
{
    WriteInteger(w, *trip.durationSeconds);
}

inline void Check(ExportWriter& w, const JournalTrip& trip)
{
    w << TripCheckText(trip);
}

using K = TripFieldKind;
using F = TripField;
using J = JournalTrip;

// Columns: exported, shown in the table, printed.
inline constexpr TripFieldInfo kAll[] = {
    {F::Number, 0, 0, -1, "trip", Msg::JournalColumnTrip, Msg::JournalColumnTrip, K::Number,
     Always, Number},
    {F::Date, -1, 1, 1, "", Msg::JournalColumnDate, Msg::JournalColumnDate},
    {F::Start, 1, 2, 2, "start", Msg::JournalColumnStart, Msg::JournalColumnStart, K::Time,
     Has<&J::startTime>, Time<&J::startTime>},
    {F::End, 2, 3, 3, "end", Msg::JournalColumnEnd, Msg::JournalColumnEnd, K::Time,
     Has<&J::endTime>, Time<&J::endTime>},
    {F::StartLatitude, 3, -1, -1, "start_lat", {}, {}, K::Number,
     Has<&J::startLatitude>, Degrees<&J::startLatitude>},
    {F::StartLongitude, 4, -1, -1, "start_lon", {}, {}, K::Number,
     Has<&J::startLongitude>, Degrees<&J::startLongitude>},
    {F::EndLatitude, 5, -1, -1, "end_lat", {}, {}, K::Number,
     Has<&J::endLatitude>, Degrees<&J::endLatitude>},
    {F::EndLongitude, 6, -1, -1, "end_lon", {}, {}, K::Number,
     Has<&J::endLongitude>, Degrees<&J::endLongitude>},
    {F::From, -1, 10, 4, "", Msg::JournalColumnPlaceFrom, Msg::ReportColumnFrom},
    {F::To, -1, 11, 5, "", Msg::JournalColumnPlaceTo, Msg::ReportColumnTo},
    {F::Distance, 7, 5, 6, "distance_km", Msg::JournalColumnDistance, Msg::ReportColumnKm,
     K::Number, Has<&J::distanceKm>, Fixed<&J::distanceKm, 2>},
    {F::Straight, 8, 6, -1, "straight_km", Msg::JournalColumnStraight, Msg::JournalColumnStraight,
     K::Number, Has<&J::straightKm>, Fixed<&J::straightKm, 2>},
    {F::Duration, 9, 4, -1, "duration", Msg::JournalColumnDuration, Msg::JournalColumnDuration,
     K::Number, Has<&J::durationSeconds>, Seconds},
    {F::Average, 10, 7, -1, "avg_kmh", Msg::JournalColumnAverage, Msg::JournalColumnAverage,
     K::Number, Has<&J::averageKmh>, Fixed<&J::averageKmh, 1>},
    {F::Points, -1, 8, -1, "", Msg::JournalColumnPoints, Msg::JournalColumnPoints},
    {F::Check, 11, 9, -1, "check", Msg::JournalColumnCheck, Msg::JournalColumnCheck,
     K::Phrase, Always, Check},
    {F::Mark, -1, -1, 0, "", Msg::ReportColumnMark, Msg::ReportColumnMark},
    {F::Purpose, -1, 13, 7, "", Msg::JournalColumnPurpose, Msg::ReportColumnPurpose},
    {F::Note, -1, 16, 8, "", Msg::JournalColumnNote, Msg::ReportColumnNote},
    // What the archive keeps about a trip: the table shows and edits them.
    {F::Class, -1, 12, -1, "", Msg::JournalColumnClass},
    {F::Contact, -1, 14, -1, "", Msg::JournalColumnContact},
    {F::Driver, -1, 15, -1, "", Msg::JournalColumnDriver},
};

}  // namespace trip_field_detail

// Every field.
inline constexpr std::span<const TripFieldInfo> kTripFields = trip_field_detail::kAll;

// How many columns a use has.
constexpr int TripFieldCount(TripFieldUse use)
{
    int count = 0;
    for (const TripFieldInfo& info : kTripFields)
        count += info.ColumnIn(use) >= 0;
    return count;
}

// The field's column in a use; -1 where it does not appear.
constexpr int TripFieldColumn(TripFieldUse use, TripField field)
{
    for (const TripFieldInfo& info : kTripFields)
        if (info.field == field)
            return info.ColumnIn(use);
    return -1;
}

namespace trip_field_detail {

template <TripFieldUse Use>
constexpr auto FieldsIn()
{
    std::array<TripFieldInfo, TripFieldCount(Use)> fields{};
    for (const TripFieldInfo& info : kTripFields)
        if (info.ColumnIn(Use) >= 0)
            fields[static_cast<std::size_t>(info.ColumnIn(Use))] = info;
    return fields;
}

// Each use's columns run 0, 1, 2, ... without a gap or a column twice.
template <TripFieldUse Use>
constexpr bool ColumnsAreWhole()
{
    for (int column = 0; column < TripFieldCount(Use); ++column) {
        int holders = 0;
        for (const TripFieldInfo& info : kTripFields)
            holders += info.ColumnIn(Use) == column;
        if (holders != 1)
            return false;
    }
    return true;
}
static_assert(ColumnsAreWhole<TripFieldUse::Export>() && ColumnsAreWhole<TripFieldUse::Table>() &&
              ColumnsAreWhole<TripFieldUse::Report>());

template <TripFieldUse Use>
inline constexpr auto kFieldsIn = FieldsIn<Use>();

}  // namespace trip_field_detail

// A use's fields in column order.
constexpr std::span<const TripFieldInfo> TripFieldsIn(TripFieldUse use)
{
    switch (use) {
    case TripFieldUse::Export: return trip_field_detail::kFieldsIn<TripFieldUse::Export>;
    case TripFieldUse::Table: return trip_field_detail::kFieldsIn<TripFieldUse::Table>;
    case TripFieldUse::Report: break;
    }
    return trip_field_detail::kFieldsIn<TripFieldUse::Report>;
}

}  // namespace lumvik
