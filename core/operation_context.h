#pragma once
// What every operation works with: the one device object, the user interface,
// the catalogue in the chosen language, the locale for numbers and dates, the
// clock that says what "now" is, and the token that asks the operation to stop.

#include <QLocale>
#include <QString>
#include <stop_token>

#include "core/catalogue.h"
#include "core/operation_ui.h"
#include "device/lumvik_device.h"
#include "core/clock.h"

namespace lumvik {

class BackupStore;

// How an operation ended: at its normal end, or anywhere else (refused,
// nothing to do, cancelled, failed).
enum class OperationResult { Completed, Stopped };

struct OperationContext {
    LumvikDevice& device;
    OperationUi& ui;
    const Catalogue& catalogue;
    QLocale locale;
    Clock clock;
    // Asks the operation to stop: the prologue hands it to the device, which
    // ends its transfers at the next block, and the upload ends its transfer.
    // By default a token that never stops.
    std::stop_token stop = {};
    // Where backups go before a write; none: write without keeping one.
    BackupStore* backups = nullptr;

    QString Text(Msg msg) const { return catalogue.Text(msg); }
    // The line of one text followed by its value, when given.
    void Log(Msg msg, const QString& value = QString()) const { ui.AddLine(Text(msg) + value); }

    // Ends an operation early, after its prologue connected the unit: adds
    // `line` when it is not empty and disconnects.
    OperationResult StopWith(const QString& line) const
    {
        if (!line.isEmpty())
            ui.AddLine(line);
        device.Disconnect();
        return OperationResult::Stopped;
    }
    // The same with the text of `msg`.
    OperationResult Stop(Msg msg) const { return StopWith(Text(msg)); }
    OperationResult Stop() const { return StopWith(QString()); }
};

}  // namespace lumvik
