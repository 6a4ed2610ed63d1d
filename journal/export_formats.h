#pragma once
// The journal's file formats, one row each: what --format, --help, the bash
// completion, the format-by-extension rule and the window's export dialog
// read. A new format is one row here and its writer.

#include <optional>
#include <ostream>
#include <span>
#include <string_view>

#include "core/messages.h"
#include "journal/date_range.h"
#include "journal/journal.h"

namespace lumvik {

enum class ExportFormat { Csv, Gpx, GeoJson, Kml };

// Writes the trips of `range` as they go; `creator` is the program a file
// names as its maker, where the format has such a field.
using JournalWriter = void (*)(const Journal& journal, std::ostream& out, const DateRange& range,
                               std::string_view creator);

struct ExportFormatInfo {
    ExportFormat format;
    std::string_view name;   // as --format takes it
    std::string_view title;  // as --help names it
    // Lower case, without the dot; the first is the one a file name without
    // an extension is given.
    std::span<const std::string_view> extensions;
    Msg dialogFilter;  // the save dialog's filter, "CSV (*.csv)"
    std::string_view mimeType;
    JournalWriter write;
};

// Every format, in the order --help and the dialog list them.
std::span<const ExportFormatInfo> ExportFormats();
const ExportFormatInfo& ExportFormatInfoOf(ExportFormat format);

// The format of a name as --format takes it.
std::optional<ExportFormat> ExportFormatNamed(std::string_view name);
// The format a file's name calls for by its extension (any case); none for
// another extension.
std::optional<ExportFormat> ExportFormatForFileName(std::string_view fileName);

}  // namespace lumvik
