/*
 * Carries out a parsed journal command against the archive and returns the process's exit status.
 * RunJournalCommand opens the archive, makes sure that a unit used as a filter is in it, and then
 * either hands over to a helper or calls the archive directly. Results go to `out` and failures to
 * `err`. Archive calls report through an error string, which the helpers test themselves and which
 * the remaining actions leave to one common check at the end.
 */
#include "app/cli/journal_cli_run.h"

#include <QFile>
#include <QGuiApplication>
#include <algorithm>
#include <cinttypes>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>

#include "app/cli/cli_run.h"
#include "app/cli/journal_cli_texts.h"
#include "core/catalogue.h"
#include "core/output_file.h"
#include "device/hex_text.h"
#include "journal/archive/archive_location.h"
#include "journal/date_input.h"
#include "journal/dump_read.h"
#include "journal/export.h"
#include "journal/logbook/logbook_csv.h"
#include "journal/logbook/logbook_rows.h"
#include "journal/logbook/logbook_texts.h"
#include "journal/view/journal_report.h"
#include "journal/view/logbook_report.h"
#include "upload/service_dump.h"

namespace lumvik {

namespace {

// One line of the action's report.
void Say(std::FILE* out, const QString& line)
{
    // The text is an argument and not the format, so a percent sign in it prints as it is. The
    // temporary from toUtf8 lives until the end of the statement, long enough for fprintf.
    std::fprintf(out, "%s\n", line.toUtf8().constData());
}

// The line of why the action failed, on standard error; the exit status 1.
int Fail(std::FILE* err, const std::string& why)
{
    std::fprintf(err, "lumvik-cli: %s\n", why.c_str());
    return 1;
}

// Gives local time with its offset, or an empty text when there is no time, which leaves a CSV
// column blank.
std::string Iso(const std::optional<JournalTime>& t)
{
    if (!t)
        return {};
    // The offset is added first and the sum is then split as if it were UTC, so the stored offset
    // decides and not the time zone of this computer. UTC second 0 with an offset of 3600 gives
    // 1970-01-01T01:00:00+01:00.
    const std::time_t local = static_cast<std::time_t>(t->utcSeconds + t->offsetSeconds);
    std::tm tm{};
    gmtime_r(&local, &tm);
    const int offset = t->offsetSeconds;
    // The sign is printed separately, so hours and minutes come from the absolute value: -12600
    // gives 3 and 30, printed as -03:30.
    const int a = offset < 0 ? -offset : offset;
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, offset < 0 ? '-' : '+', a / 3600, a / 60 % 60);
    return text;
}

// A missing value becomes an empty text and not 0, so a column shows the difference between
// unknown and zero.
std::string Fixed(const std::optional<double>& v, int decimals)
{
    if (!v)
        return {};
    char text[40];
    std::snprintf(text, sizeof text, "%.*f", decimals, *v);
    return text;
}

// RFC 4180: a field with a comma, quote or line break in quotes.
std::string Csv(const std::string& field)
{
    if (field.find_first_of(",\"\r\n") == std::string::npos)
        return field;
    // A quote inside the field is doubled: say "hi" becomes "say ""hi""".
    std::string quoted = "\"";
    for (const char c : field)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

// The query of --unit, --from and --to: local dates to UTC instants.
TripQuery QueryOf(const CliOptions& o)
{
    // Only the unit goes into the query. The period is applied afterwards, by SelectedTrips or by
    // the writer that is given o.range.
    TripQuery q;
    q.unitId = o.journal.unitId;
    return q;
}

std::vector<ArchivedTrip> SelectedTrips(JournalArchive& archive, const CliOptions& o, std::string& error)
{
    // An empty list can mean no trips or a failed read, so the caller has to test `error`.
    std::vector<ArchivedTrip> trips = archive.Trips(QueryOf(o), error);
    // The start decides: a trip that begins on the last day of the period and ends after midnight
    // stays in the list.
    if (!o.range.IsWhole())
        std::erase_if(trips, [&](const ArchivedTrip& t) { return !o.range.Contains(t.Figures().startTime); });
    return trips;
}

int ListTrips(JournalArchive& archive, const CliOptions& o, std::FILE* out, std::FILE* err)
{
    std::string error;
    const std::vector<ArchivedTrip> trips = SelectedTrips(archive, o, error);
    if (!error.empty())
        return Fail(err, ArchiveErrorText({}, error));
    // The header and the fprintf below must keep the same fifteen columns in the same order. It is
    // printed even when no trip follows, so an empty result is still a valid table.
    if (o.journal.csv)
        std::fputs("id,unit,start,end,km,start_lat,start_lon,end_lat,end_lon,check,class,purpose,contact,driver,note\r\n",
                   out);
    for (const ArchivedTrip& t : trips) {
        const JournalTrip f = t.Figures();
        // A trip without a verdict is listed as "ok"; this column is in the CSV but not in the
        // text form.
        const std::string check = t.verdict ? CheckFindingName(*t.verdict) : "ok";
        const auto degrees = [](const std::optional<float>& v) {
            return v ? Fixed(double{*v}, 6) : std::string();
        };
        if (o.journal.csv)
            std::fprintf(out, "%" PRId64 ",%s,%s,%s,%s,%s,%s,%s,%s,%s,%s,%s,%s,%s,%s\r\n", t.id,
                         UnitIdText(t.unitId).c_str(), Iso(f.startTime).c_str(), Iso(f.endTime).c_str(),
                         Fixed(f.distanceKm, 2).c_str(), degrees(f.startLatitude).c_str(),
                         degrees(f.startLongitude).c_str(), degrees(f.endLatitude).c_str(),
                         degrees(f.endLongitude).c_str(), Csv(check).c_str(), TripClassName(t.tripClass),
                         Csv(t.purpose).c_str(), Csv(t.contact).c_str(), Csv(t.driver).c_str(), Csv(t.note).c_str());
        else
            std::fprintf(out, "%6" PRId64 "  %s  %-25s  %-25s  %8s km  %-8s  %s\n", t.id, UnitIdText(t.unitId).c_str(),
                         Iso(f.startTime).c_str(), Iso(f.endTime).c_str(), Fixed(f.distanceKm, 2).c_str(),
                         TripClassName(t.tripClass), t.purpose.c_str());
    }
    return 0;
}

int ImportDumps(JournalArchive& archive, const CliOptions& o, std::FILE* out, std::FILE* err)
{
    // Each dump stands alone: a failure sets the status to 1 and the loop goes on, so the dumps
    // before and after it are still imported.
    int status = 0;
    for (const std::string& path : o.journal.dumps) {
        std::ifstream in(path, std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
        // Made anew for each file, so no records or unit ID of one dump can reach the next.
        UnitRead read;
        std::string error;
        const std::string name = std::filesystem::path(path).filename().string();
        // A file that could not be opened has its failbit set, so neither good() nor eof() holds.
        // An empty file passes this test and is left to ReadUnitFromDump to judge.
        if (!in.good() && !in.eof()) {
            Fail(err, JournalText(Msg::JournalCannotReadFile, {Qs(path)}));
            status = 1;
            continue;
        }
        const DumpReadFault fault = ReadUnitFromDump(bytes, name, ExtentFor(o.repair.wholeMemory), read, error);
        // A dump that reads well but names no unit is refused too, because Import needs the ID to
        // file the trips under. The message then tells apart a file that is no dump, a missing
        // unit, and other faults in reading the log.
        if (fault != DumpReadFault::None || !read.unitId) {
            Fail(err, path + ": " +
                          (fault == DumpReadFault::NotADump
                               ? JournalText(Msg::JournalNotADump,
                                             {QString::number(bytes.size()), Qs(ServiceDumpSizeList())})
                           : !read.unitId && fault == DumpReadFault::None ? JournalText(Msg::JournalDumpWithoutUnit)
                                                                          : JournalText(Msg::JournalDumpWithoutLog)));
            status = 1;
            continue;
        }
        // The records are moved out here; after this only the unit ID and the firmware numbers of
        // `read` are used.
        const Journal journal = BuildJournal(std::move(read.records), o.repair, SystemClock());
        ImportResult result;
        if (!archive.Import(*read.unitId, read.firmwareMajor, read.firmwareMinor, journal, result, error)) {
            Fail(err, path + ": " + ArchiveErrorText(archive.lastError(), error));
            status = 1;
            continue;
        }
        Say(out, JournalQText(Msg::JournalImported, {Qs(path), QString::number(result.added),
                                                     QString::number(result.unitTrips), Qs(UnitIdText(*read.unitId))}));
    }
    return status;
}

std::string LocalStamp(int64_t utc)
{
    // Takes the offset that applied at that instant and not today's, so entries from summer and
    // winter can show different offsets.
    return Iso(JournalTime{utc, LocalOffsetAt(utc)});
}

int ShowHistory(JournalArchive& archive, const CliOptions& o, std::FILE* out, std::FILE* err)
{
    std::string error;
    const std::vector<HistoryEntry> entries = archive.History(o.journal.trip, error);
    if (!error.empty())
        return Fail(err, ArchiveErrorText({}, error));
    for (const HistoryEntry& e : entries) {
        // Empty for entries that concern no single unit, such as a seal over all units.
        const QString unit = e.unitId ? Qs(UnitIdText(*e.unitId)) : QString();
        QString what;
        // The kind decides which fields of the entry make sense; whatever is not an import, a seal
        // or a logbook fact is worded as an edit of a trip. An edit may get two additions: one
        // when it came after a seal, and one when its source begins with "place:", whose six
        // characters are cut off, so "place:Home" shows "Home". For an import, the first 16
        // characters of the new value are shown, or fewer if it is shorter.
        if (e.kind == "import")
            what = JournalQText(Msg::JournalHistoryImport, {Qs(e.field), unit, Qs(e.newValue.substr(0, 16))});
        else if (e.kind == "seal")
            what = e.unitId ? JournalQText(Msg::JournalHistorySealUnit, {Qs(e.field), unit, Qs(e.newValue)})
                            : JournalQText(Msg::JournalHistorySealAll, {Qs(e.field), Qs(e.newValue)});
        else if (IsLogbookFact(e.kind))
            what = JournalQText(Msg::JournalHistoryFact, {Qs(e.kind), Qs(FactKey(e)), Qs(e.oldValue), Qs(e.newValue)});
        else
            what = JournalQText(Msg::JournalHistoryEdit, {QString::number(e.trip.value_or(0)), Qs(e.field),
                                                         Qs(e.oldValue), Qs(e.newValue)}) +
                   (e.afterSeal ? JournalQText(Msg::JournalHistoryAfterSeal, {Qs(e.oldValue)}) : QString()) +
                   (e.source.starts_with("place:") ? JournalQText(Msg::JournalHistoryByPlace, {Qs(e.source.substr(6))})
                                                   : QString());
        std::fprintf(out, "%6" PRId64 "  %s  %s\n", e.seq, LocalStamp(e.time).c_str(), what.toUtf8().constData());
    }
    return 0;
}

QString UnitText(const CliOptions& o)
{
    // Also serves vehicle and odometer, whose UNIT-ID the parser stores in the same field. Empty
    // means that no unit was chosen.
    return o.journal.unitId ? QString::fromStdString(UnitIdText(*o.journal.unitId)) : QString();
}

int ListPlaces(JournalArchive& archive, std::FILE* out, std::FILE* err)
{
    std::string error;
    const std::vector<Place> places = archive.Places(error);
    if (!error.empty())
        return Fail(err, ArchiveErrorText({}, error));
    const Catalogue catalogue = Catalogue::FromEnvironment();
    // An empty list is no failure: a notice is printed and the status stays 0.
    if (places.empty())
        Say(out, catalogue.Text(Msg::JournalNoPlaces));
    for (const Place& p : places) {
        // Class, purpose and address follow only where they are set, so a bare place ends after
        // its radius, as in "Home  52.500000,13.400000  150 m".
        QString line = QStringLiteral("%1  %2,%3  %4 m").arg(p.name).arg(p.position.latitude, 0, 'f', 6)
                           .arg(p.position.longitude, 0, 'f', 6).arg(p.radiusMetres, 0, 'f', 0);
        if (p.tripClass != TripClass::Unset)
            line += "  " + TripClassText(catalogue, p.tripClass);
        if (!p.purpose.isEmpty())
            line += "  \"" + p.purpose + "\"";
        if (!p.address.isEmpty())
            line += "  (" + p.address + ")";
        Say(out, line);
    }
    return 0;
}

// The logbook of the selected unit(s), the CSV or the report of the period.
int WriteLogbook(JournalArchive& archive, const CliOptions& o, std::FILE* out, std::FILE* err)
{
    std::string error;
    Logbook book;
    // The archive is read before the output is opened, so a failed read returns without having
    // touched the file.
    if (!ReadLogbook(archive, o.journal.unitId, book, error))
        return Fail(err, ArchiveErrorText({}, error));
    OutputFile file;
    // Without --output the file is never opened, and the CSV goes to `out` further down.
    if (!o.outputPath.empty() && !file.Open(o.outputPath, error)) {
        return Fail(err, JournalText(Msg::JournalCannotWrite, {Qs(o.outputPath), Qs(error)}));
    }
    if (o.journal.action == JournalAction::Export) {
        const QByteArray csv = LogbookCsv(MakeLogbookRows(book, UnitText(o), o.range));
        if (o.outputPath.empty()) {
            std::fwrite(csv.constData(), 1, static_cast<std::size_t>(csv.size()), out);
            // fwrite may only have filled a buffer, but an error already noted on the stream still
            // turns into status 1.
            return std::ferror(out) ? 1 : 0;
        }
        file.stream().write(csv.constData(), csv.size());
        // Success is reported only after Commit, as errors in writing can show up as late as that.
        if (!file.Commit(error)) {
            return Fail(err, JournalText(Msg::JournalCannotWrite, {Qs(o.outputPath), Qs(error)}));
        }
        return 0;
    }
    // Qt needs an application object for fonts and painting, even into a PDF. The pointer keeps it
    // alive until the function returns, and it is made only for the report, so the CSV does
    // without it.
    const std::unique_ptr<QGuiApplication> painting = MakePaintingApplication();
    LogbookReportRequest request;
    request.unit = UnitText(o);
    request.period = o.range;
    request.made = QDateTime::currentDateTime();
    QString why;
    if (WriteLogbookReportPdf(file, book, request, Catalogue::FromEnvironment(), LocaleFromEnvironment(), {}, why) !=
        ReportWrite::Written) {
        return Fail(err, JournalText(Msg::JournalCannotWrite, {Qs(o.outputPath), why}));
    }
    return 0;
}

int WriteFromArchive(JournalArchive& archive, const CliOptions& o, std::FILE* out, std::FILE* err)
{
    // The report and the CSV need the whole logbook; the other export formats need just the trips
    // and go through WriteJournal. The parser has already put the period into o.range for both
    // ways.
    if (o.journal.action == JournalAction::Report || o.exportFormat == ExportFormat::Csv)
        return WriteLogbook(archive, o, out, err);
    std::string error;
    // Reads the unit's trips without a limit in time; WriteJournal gets o.range and applies it.
    const std::vector<ArchivedTrip> trips = archive.Trips(QueryOf(o), error);
    if (!error.empty())
        return Fail(err, ArchiveErrorText({}, error));
    const Journal journal = JournalOf(trips);
    OutputFile file;
    if (!o.outputPath.empty() && !file.Open(o.outputPath, error)) {
        return Fail(err, JournalText(Msg::JournalCannotWrite, {Qs(o.outputPath), Qs(error)}));
    }
    {
        if (o.outputPath.empty()) {
            // WriteJournal writes to a C++ stream while `out` is a C one, so the text is built in
            // memory first.
            std::ostringstream text;
            WriteJournal(journal, o.exportFormat, text, o.range);
            std::fputs(text.str().c_str(), out);
            return std::ferror(out) ? 1 : 0;
        }
        WriteJournal(journal, o.exportFormat, file.stream(), o.range);
        if (!file.Commit(error)) {
            return Fail(err, JournalText(Msg::JournalCannotWrite, {Qs(o.outputPath), Qs(error)}));
        }
        return 0;
    }
    return 0;
}

// The unit --unit names, when it is not in the archive: a read of its
// trips would say nothing, and a seal of them would vouch for nothing.
bool UnitMissing(JournalArchive& archive, const CliOptions& o, std::string& error)
{
    if (!o.journal.unitId)
        return false;
    // If the units cannot be read, the answer is false as well and the reason stays in `error`, so
    // false alone does not prove that the unit is there.
    const std::vector<ArchivedUnit> units = archive.Units(error);
    return error.empty() && std::none_of(units.begin(), units.end(), [&](const ArchivedUnit& u) {
               return u.unitId == *o.journal.unitId;
           });
}

}  // namespace

int RunJournalCommand(const CliOptions& o, std::FILE* out, std::FILE* err)
{
    // The file given with --journal comes first, then the general archive path, then the default
    // location.
    const std::string& given = o.journal.archivePath.empty() ? o.archivePath : o.journal.archivePath;
    const std::filesystem::path path = given.empty() ? DefaultArchivePath() : std::filesystem::path(given);
    std::string error;
    ArchiveError why;
    std::optional<JournalArchive> archive = JournalArchive::Open(path, error, why);
    if (!archive)
        return Fail(err, ArchiveErrorText(why, error));
    // For these actions --unit is a filter on what the archive already holds, so an unknown ID is
    // an error and not an empty result. Vehicle and odometer carry a unit too, but theirs goes
    // straight to the archive call.
    switch (o.journal.action) {
    case JournalAction::Trips:
    case JournalAction::Seal:
    case JournalAction::Summary:
    case JournalAction::Export:
    case JournalAction::Report:
        if (UnitMissing(*archive, o, error))
            return Fail(err, ArchiveErrorText({ArchiveProblem::NoSuchUnit, UnitIdText(*o.journal.unitId), {}, {}},
                                              error));
        break;
    default: break;
    }
    // Cases that return have dealt with their own errors. Those that break leave `error` to the
    // check after the switch and print their success line only when the archive call went well.
    switch (o.journal.action) {
    case JournalAction::Units: {
        const std::vector<ArchivedUnit> units = archive->Units(error);
        for (const ArchivedUnit& u : units)
            Say(out, JournalQText(Msg::JournalUnitLine, {Qs(UnitIdText(u.unitId)), Qs(u.firmware).leftJustified(6),
                                                         QString::number(u.trips)}));
        break;
    }
    case JournalAction::Trips: return ListTrips(*archive, o, out, err);
    case JournalAction::Import: return ImportDumps(*archive, o, out, err);
    case JournalAction::History: return ShowHistory(*archive, o, out, err);
    case JournalAction::Seal: {
        std::string hash;
        char month[16];
        // Zero-padded to the form the user typed: 2024 and 3 give "2024-03".
        std::snprintf(month, sizeof month, "%04d-%02d", o.journal.sealYear, o.journal.sealMonth);
        if (archive->Seal(o.journal.sealYear, o.journal.sealMonth, o.journal.unitId, hash, error))
            Say(out, JournalQText(Msg::JournalSealed, {QString::fromLatin1(month), Qs(hash)}));
        break;
    }
    case JournalAction::Verify: {
        const VerifyResult result = archive->Verify(error);
        // A check that could not be carried out goes to the common error ending. One that was
        // carried out and found a mismatch is a result: it is printed to `out`, yet returns 1 so
        // that scripts notice.
        if (!error.empty())
            break;
        if (result.Intact()) {
            Say(out, JournalQText(Msg::JournalChainIntact, {QString::number(result.entries)}));
            return 0;
        }
        Say(out, Qs(VerifyText(result)));
        return 1;
    }
    case JournalAction::Set: {
        // Zero changed trips is still a success, for instance when the new values equal the old
        // ones; it merely gets a different line.
        std::size_t changed = 0;
        if (archive->Edit(o.journal.tripIds, o.journal.edit, changed, error))
            Say(out, changed == 0 ? JournalQText(Msg::JournalNothingChanged)
                                  : JournalQText(Msg::JournalTripsChanged, {QString::number(changed)}));
        break;
    }
    case JournalAction::Export:
    case JournalAction::Report: return WriteFromArchive(*archive, o, out, err);
    case JournalAction::PlaceAdd:
        if (archive->SetPlace(o.journal.place, error))
            Say(out, Catalogue::FromEnvironment().Text(Msg::JournalPlaceSaved).arg(o.journal.place.name));
        break;
    case JournalAction::PlaceRemove:
        if (archive->RemovePlace(o.journal.place.name, error))
            Say(out, Catalogue::FromEnvironment().Text(Msg::JournalPlaceRemoved).arg(o.journal.place.name));
        break;
    case JournalAction::Places: return ListPlaces(*archive, out, err);
    case JournalAction::Vehicle: {
        const Catalogue catalogue = Catalogue::FromEnvironment();
        // unitId is dereferenced untested here and for the odometer, which relies on
        // ParseJournalArguments refusing both commands without a valid UNIT-ID. A fittedFrom of 0
        // means that no --from was given, and picks the message without a date.
        if (archive->FitVehicle(*o.journal.unitId, o.journal.registration, o.journal.kind, o.journal.fittedFrom, error))
            Say(out, o.journal.fittedFrom == 0
                         ? catalogue.Text(Msg::JournalVehicleFittedAlways)
                               .arg(UnitText(o), o.journal.registration, VehicleKindText(catalogue, o.journal.kind))
                         : catalogue.Text(Msg::JournalVehicleFitted)
                               .arg(UnitText(o), o.journal.registration, VehicleKindText(catalogue, o.journal.kind),
                                    DayText(o.journal.fittedFrom, LocaleFromEnvironment())));
        break;
    }
    case JournalAction::Odometer:
        // The archive gets the full value; the line shows one decimal, so 12345.67 is confirmed as
        // 12345.7.
        if (archive->AddReading(*o.journal.unitId, o.journal.readingAt, o.journal.readingKm, error))
            Say(out, Catalogue::FromEnvironment()
                         .Text(Msg::JournalOdometerKept)
                         .arg(PlainNumbers(LocaleFromEnvironment()).toString(o.journal.readingKm, 'f', 1), UnitText(o),
                              QString::fromStdString(Iso(o.journal.readingAt))));
        break;
    case JournalAction::Summary: {
        Logbook book;
        // If the logbook cannot be read nothing is printed here, and the check below reports why.
        if (ReadLogbook(*archive, o.journal.unitId, book, error))
            for (const QString& line : JournalSummaryLines(book, o.journal.year, UnitText(o),
                                                           Catalogue::FromEnvironment(), LocaleFromEnvironment()))
                Say(out, line);
        break;
    }
    }
    // lastError gives the kind of problem and `error` its text; both must come from the same
    // archive, before another call on it.
    if (!error.empty())
        return Fail(err, ArchiveErrorText(archive->lastError(), error));
    return 0;
}

}  // namespace lumvik
