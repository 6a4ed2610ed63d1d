#pragma once
// What every operation works with: the one device object, the user interface,
// the catalogue in the chosen language, the locale for numbers and dates, the
// clock that says what "now" is, and the token that asks the operation to stop.

#include <QLocale>
#include <QString>
#include <stop_token>

#include "core/catalogue.h"
#include "core/operation_ui.h"
#include "core/outcome.h"
#include "device/lumvik_device.h"
#include "core/clock.h"

namespace lumvik {

class BackupStore;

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
    // `line` when it is not empty and disconnects. A failure while the stop
    // token asks to stop ends as interrupted, whatever failed.
    Outcome StopWith(Reason reason, const QString& line) const
    {
        if (!line.isEmpty())
            ui.AddLine(line);
        device.Disconnect();
        return Outcome::Because(stop.stop_requested() && reason != Reason::None ? Reason::Interrupted : reason);
    }
    // The same with the text of `msg`, or no line.
    Outcome Stop(Reason reason, Msg msg) const { return StopWith(reason, Text(msg)); }
    Outcome Stop(Reason reason) const { return StopWith(reason, QString()); }
    // Disconnects and passes on how a step of the operation ended.
    Outcome Stop(const Outcome& outcome) const
    {
        device.Disconnect();
        return outcome;
    }
};

}  // namespace lumvik
