#include "app/cli/journal_cli_run.h"

#include <QFile>
#include <QGuiApplication>
#include <cinttypes>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>

#include "app/cli/cli_run.h"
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

namespace lumvik {

namespace {

std::string Iso(const std::optional<JournalTime>& t)
{
    if (!t)
        return {};
    const std::time_t local = static_cast<std::time_t>(t->utcSeconds + t->offsetSeconds);
    std::tm tm{};
    gmtime_r(&local, &tm);
    const int offset = t->offsetSeconds;
    const int a = offset < 0 ? -offset : offset;
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, offset < 0 ? '-' : '+', a / 3600, a / 60 % 60);
    return text;
}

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
    std::string quoted = "\"";
    for (const char c : field)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

// The query of --unit, --from and --to: local dates to UTC instants.
TripQuery QueryOf(const CliOptions& o)
{
    TripQuery q;
    q.unitId = o.journal.unitId;
    return q;
}

std::vector<ArchivedTrip> SelectedTrips(JournalArchive& archive, const CliOptions& o, std::string& error)
{
    std::vector<ArchivedTrip> trips = archive.Trips(QueryOf(o), error);
    if (!o.range.IsWhole())
        std::erase_if(trips, [&](const ArchivedTrip& t) { return !o.range.Contains(t.Figures().startTime); });
    return trips;
}

int ListTrips(JournalArchive& archive, const CliOptions& o, std::FILE* out, std::FILE* err)
{
    std::string error;
    const std::vector<ArchivedTrip> trips = SelectedTrips(archive, o, error);
    if (!error.empty()) {
        std::fprintf(err, "lumvik-cli: %s\n", error.c_str());
        return 1;
    }
    if (o.journal.csv)
        std::fputs("id,unit,start,end,km,start_lat,start_lon,end_lat,end_lon,check,class,purpose,contact,driver,note\r\n",
                   out);
    for (const ArchivedTrip& t : trips) {
        const JournalTrip f = t.Figures();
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
    int status = 0;
    for (const std::string& path : o.journal.dumps) {
        std::ifstream in(path, std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
        UnitRead read;
        std::string error;
        const std::string name = std::filesystem::path(path).filename().string();
        if (!in.good() && !in.eof()) {
            std::fprintf(err, "lumvik-cli: cannot read %s\n", path.c_str());
            status = 1;
            continue;
        }
        const DumpReadFault fault = ReadUnitFromDump(bytes, name, ExtentFor(o.repair.wholeMemory), read, error);
        if (fault != DumpReadFault::None || !read.unitId) {
            std::fprintf(err, "lumvik-cli: %s: %s\n", path.c_str(),
                         fault == DumpReadFault::NotADump ? error.c_str()
                         : !read.unitId && fault == DumpReadFault::None
                             ? "its name carries no unit ID, so its trips cannot be kept under one"
                             : "no trip log can be read from it");
            status = 1;
            continue;
        }
        const Journal journal = BuildJournal(std::move(read.records), o.repair, SystemClock());
        ImportResult result;
        if (!archive.Import(*read.unitId, read.firmwareMajor, read.firmwareMinor, journal, result, error)) {
            std::fprintf(err, "lumvik-cli: %s: %s\n", path.c_str(), error.c_str());
            status = 1;
            continue;
        }
        std::fprintf(out, "%s: %zu trips added, %zu of unit %s in the archive\n", path.c_str(), result.added,
                     result.unitTrips, UnitIdText(*read.unitId).c_str());
    }
    return status;
}

std::string LocalStamp(int64_t utc)
{
    return Iso(JournalTime{utc, LocalOffsetAt(utc)});
}

int ShowHistory(JournalArchive& archive, const CliOptions& o, std::FILE* out, std::FILE* err)
{
    std::string error;
    const std::vector<HistoryEntry> entries = archive.History(o.journal.trip, error);
    if (!error.empty()) {
        std::fprintf(err, "lumvik-cli: %s\n", error.c_str());
        return 1;
    }
    for (const HistoryEntry& e : entries) {
        std::string what;
        if (e.kind == "import")
            what = "import of trips " + e.field + " of unit " + (e.unitId ? UnitIdText(*e.unitId) : "") + " (" +
                   e.newValue.substr(0, 16) + ")";
        else if (e.kind == "seal")
            what = "seal of " + e.field + (e.unitId ? " for unit " + UnitIdText(*e.unitId) : " for all units") +
                   ": " + e.newValue;
        else if (IsLogbookFact(e.kind))
            what = e.kind + " " + FactKey(e) + ": '" + e.oldValue + "' -> '" + e.newValue + "'";
        else
            what = "trip " + std::to_string(e.trip.value_or(0)) + " " + e.field + ": '" + e.oldValue + "' -> '" +
                   e.newValue + "'" + (e.afterSeal ? "  [changed after its month was sealed; was '" + e.oldValue + "']" : "") +
                   (e.source.starts_with("place:") ? "  (set by place " + e.source.substr(6) + ")" : "");
        std::fprintf(out, "%6" PRId64 "  %s  %s\n", e.seq, LocalStamp(e.time).c_str(), what.c_str());
    }
    return 0;
}

void Say(std::FILE* out, const QString& line)
{
    std::fprintf(out, "%s\n", line.toUtf8().constData());
}

QString UnitText(const CliOptions& o)
{
    return o.journal.unitId ? QString::fromStdString(UnitIdText(*o.journal.unitId)) : QString();
}

int ListPlaces(JournalArchive& archive, std::FILE* out, std::FILE* err)
{
    std::string error;
    const std::vector<Place> places = archive.Places(error);
    if (!error.empty()) {
        std::fprintf(err, "lumvik-cli: %s\n", error.c_str());
        return 1;
    }
    const Catalogue catalogue = Catalogue::FromEnvironment();
    if (places.empty())
        Say(out, catalogue.Text(Msg::JournalNoPlaces));
    for (const Place& p : places) {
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
    if (!ReadLogbook(archive, o.journal.unitId, book, error)) {
        std::fprintf(err, "lumvik-cli: %s\n", error.c_str());
        return 1;
    }
    OutputFile file;
    if (!o.outputPath.empty() && !file.Open(o.outputPath, error)) {
        std::fprintf(err, "lumvik-cli: cannot write %s: %s\n", o.outputPath.c_str(), error.c_str());
        return 1;
    }
    if (o.journal.action == JournalAction::Export) {
        const QByteArray csv = LogbookCsv(MakeLogbookRows(book, UnitText(o), o.range));
        if (o.outputPath.empty()) {
            std::fwrite(csv.constData(), 1, static_cast<std::size_t>(csv.size()), out);
            return std::ferror(out) ? 1 : 0;
        }
        file.stream().write(csv.constData(), csv.size());
        if (!file.Commit(error)) {
            std::fprintf(err, "lumvik-cli: cannot write %s: %s\n", o.outputPath.c_str(), error.c_str());
            return 1;
        }
        return 0;
    }
    const std::unique_ptr<QGuiApplication> painting = MakePaintingApplication();
    LogbookReportRequest request;
    request.unit = UnitText(o);
    request.period = o.range;
    request.made = QDateTime::currentDateTime();
    QString why;
    if (WriteLogbookReportPdf(file, book, request, Catalogue::FromEnvironment(), LocaleFromEnvironment(), {}, why) !=
        ReportWrite::Written) {
        std::fprintf(err, "lumvik-cli: cannot write %s: %s\n", o.outputPath.c_str(), why.toUtf8().constData());
        return 1;
    }
    return 0;
}

int WriteFromArchive(JournalArchive& archive, const CliOptions& o, std::FILE* out, std::FILE* err)
{
    if (o.journal.action == JournalAction::Report || o.exportFormat == ExportFormat::Csv)
        return WriteLogbook(archive, o, out, err);
    std::string error;
    const std::vector<ArchivedTrip> trips = archive.Trips(QueryOf(o), error);
    if (!error.empty()) {
        std::fprintf(err, "lumvik-cli: %s\n", error.c_str());
        return 1;
    }
    const Journal journal = JournalOf(trips);
    OutputFile file;
    if (!o.outputPath.empty() && !file.Open(o.outputPath, error)) {
        std::fprintf(err, "lumvik-cli: cannot write %s: %s\n", o.outputPath.c_str(), error.c_str());
        return 1;
    }
    {
        if (o.outputPath.empty()) {
            std::ostringstream text;
            WriteJournal(journal, o.exportFormat, text, o.range);
            std::fputs(text.str().c_str(), out);
            return std::ferror(out) ? 1 : 0;
        }
        WriteJournal(journal, o.exportFormat, file.stream(), o.range);
        if (!file.Commit(error)) {
            std::fprintf(err, "lumvik-cli: cannot write %s: %s\n", o.outputPath.c_str(), error.c_str());
            return 1;
        }
        return 0;
    }
    return 0;
}

}  // namespace

int RunJournalCommand(const CliOptions& o, std::FILE* out, std::FILE* err)
{
    const std::string& given = o.journal.archivePath.empty() ? o.archivePath : o.journal.archivePath;
    const std::filesystem::path path = given.empty() ? DefaultArchivePath() : std::filesystem::path(given);
    std::string error;
    std::optional<JournalArchive> archive = JournalArchive::Open(path, error);
    if (!archive) {
        std::fprintf(err, "lumvik-cli: %s\n", error.c_str());
        return 1;
    }
    switch (o.journal.action) {
    case JournalAction::Units: {
        const std::vector<ArchivedUnit> units = archive->Units(error);
        for (const ArchivedUnit& u : units)
            std::fprintf(out, "%s  firmware %-6s %zu trips\n", UnitIdText(u.unitId).c_str(), u.firmware.c_str(), u.trips);
        break;
    }
    case JournalAction::Trips: return ListTrips(*archive, o, out, err);
    case JournalAction::Import: return ImportDumps(*archive, o, out, err);
    case JournalAction::History: return ShowHistory(*archive, o, out, err);
    case JournalAction::Seal: {
        std::string hash;
        if (archive->Seal(o.journal.sealYear, o.journal.sealMonth, o.journal.unitId, hash, error))
            std::fprintf(out, "%04d-%02d sealed: %s\n", o.journal.sealYear, o.journal.sealMonth, hash.c_str());
        break;
    }
    case JournalAction::Verify: {
        const VerifyResult result = archive->Verify(error);
        if (!error.empty())
            break;
        if (result.Intact()) {
            std::fprintf(out, "%" PRId64 " entries, chain intact\n", result.entries);
            return 0;
        }
        std::fprintf(out, "%s\n", result.why.c_str());
        return 1;
    }
    case JournalAction::Set:
        if (archive->Edit(o.journal.tripIds, o.journal.edit, error))
            std::fprintf(out, "%zu trips changed\n", o.journal.tripIds.size());
        break;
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
        if (archive->AddReading(*o.journal.unitId, o.journal.readingAt, o.journal.readingKm, error))
            Say(out, Catalogue::FromEnvironment()
                         .Text(Msg::JournalOdometerKept)
                         .arg(PlainNumbers(LocaleFromEnvironment()).toString(o.journal.readingKm, 'f', 1), UnitText(o),
                              QString::fromStdString(Iso(o.journal.readingAt))));
        break;
    case JournalAction::Summary: {
        Logbook book;
        if (ReadLogbook(*archive, o.journal.unitId, book, error))
            for (const QString& line : JournalSummaryLines(book, o.journal.year, UnitText(o),
                                                           Catalogue::FromEnvironment(), LocaleFromEnvironment()))
                Say(out, line);
        break;
    }
    }
    if (!error.empty()) {
        std::fprintf(err, "lumvik-cli: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

}  // namespace lumvik
