#pragma once
// What the logbook's dialogs (places, vehicle, odometer, the year's
// figures) share: the window's language and numbers, the archive they read
// and write, the unit chosen in the journal window, and how to ask a
// question (a message box unless a test answers).

#include <QLocale>
#include <QString>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "core/catalogue.h"
#include "journal/archive/archive.h"

namespace lumvik {

struct LogbookAccess {
    const Catalogue* catalogue = nullptr;
    QLocale locale;
    std::filesystem::path archive;
    std::optional<uint64_t> unit;  // none: no unit chosen
    // Answers a yes/no question; empty: a message box.
    std::function<bool(const QString&)> confirm;

    QString Text(Msg msg) const { return catalogue->Text(msg); }
    // The archive opened for one change or read; none with `error` set.
    std::optional<JournalArchive> Open(std::string& error) const { return JournalArchive::Open(archive, error); }
};

}  // namespace lumvik
