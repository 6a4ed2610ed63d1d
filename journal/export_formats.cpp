/*
 * Holds the table of journal formats and finds a row by enum value, by name or by file extension.
 * Each row carries its writer behind one common signature, so a caller can go from a name to a
 * format to a row and write without a switch of its own. The table is static, so the spans and
 * references handed out stay valid while the program runs.
 */
#include "journal/export_formats.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

#include "journal/export.h"
#include "journal/export_geojson.h"
#include "journal/export_kml.h"

namespace lumvik {

namespace {

constexpr std::string_view kCsvExtensions[] = {"csv"};
constexpr std::string_view kGpxExtensions[] = {"gpx"};
constexpr std::string_view kGeoJsonExtensions[] = {"geojson", "json"};
constexpr std::string_view kKmlExtensions[] = {"kml"};

// The lambdas fit writers with different parameters to JournalWriter; only the GPX one passes
// `creator` on. The array's size must grow with a new row, and a size above the number of rows
// would leave one with a null writer.
const std::array<ExportFormatInfo, 4> kFormats{{
    {ExportFormat::Csv, "csv", "CSV", kCsvExtensions, Msg::ExportFilterCsv, "text/csv",
     [](const Journal& j, std::ostream& out, const DateRange& range, std::string_view) {
         WriteJournalCsv(j, out, range);
     }},
    {ExportFormat::Gpx, "gpx", "GPX 1.1", kGpxExtensions, Msg::ExportFilterGpx, "application/gpx+xml",
     [](const Journal& j, std::ostream& out, const DateRange& range, std::string_view creator) {
         WriteJournalGpx(j, out, range, creator);
     }},
    {ExportFormat::GeoJson, "geojson", "GeoJSON", kGeoJsonExtensions, Msg::ExportFilterGeoJson,
     "application/geo+json",
     [](const Journal& j, std::ostream& out, const DateRange& range, std::string_view) {
         WriteJournalGeoJson(j, out, range);
     }},
    {ExportFormat::Kml, "kml", "KML 2.2", kKmlExtensions, Msg::ExportFilterKml,
     "application/vnd.google-earth.kml+xml",
     [](const Journal& j, std::ostream& out, const DateRange& range, std::string_view) {
         WriteJournalKml(j, out, range);
     }},
}};

// The unsigned char matters: std::tolower is undefined for the negative values a plain char can
// hold.
std::string Lower(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

}  // namespace

std::span<const ExportFormatInfo> ExportFormats()
{
    return kFormats;
}

const ExportFormatInfo& ExportFormatInfoOf(ExportFormat format)
{
    for (const ExportFormatInfo& info : kFormats)
        if (info.format == format)
            return info;
    // A value without a row gets the first one, CSV, so the reference is always to a real row.
    return kFormats.front();
}

// An exact match, case included: "csv" is found, "CSV" is not.
std::optional<ExportFormat> ExportFormatNamed(std::string_view name)
{
    for (const ExportFormatInfo& info : kFormats)
        if (info.name == name)
            return info.format;
    return std::nullopt;
}

std::optional<ExportFormat> ExportFormatForFileName(std::string_view fileName)
{
    // The directories go first, so that a dot in one is not taken for the extension's:
    // "trips.gpx/out" has none.
    const auto slash = fileName.find_last_of('/');
    const std::string_view base = slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
    const auto dot = base.find_last_of('.');
    // A name that only begins with a dot, such as ".csv", has no extension.
    if (dot == std::string_view::npos || dot == 0)
        return std::nullopt;
    const std::string extension = Lower(base.substr(dot + 1));
    for (const ExportFormatInfo& info : kFormats)
        if (std::find(info.extensions.begin(), info.extensions.end(), extension) != info.extensions.end())
            return info.format;
    return std::nullopt;
}

}  // namespace lumvik
