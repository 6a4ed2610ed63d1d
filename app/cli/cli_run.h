#pragma once
// Runs one parsed lumvik-cli command against the unit and gives the exit
// status: 0 when the operation reached its normal end, 1 otherwise.

#include <QGuiApplication>
#include <memory>

#include "app/cli/cli_options.h"
#include "app/cli/cli_ui.h"

namespace lumvik {

int RunCliCommand(const CliOptions& options, TerminalUi::Streams streams, bool progressBar);

// The application the report's fonts need, unless there is one already.
std::unique_ptr<QGuiApplication> MakePaintingApplication();

}  // namespace lumvik
