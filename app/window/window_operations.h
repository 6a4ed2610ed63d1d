#pragma once
// The window's own forms of two operations, run on the worker thread like
// every other:
//  - the journal export into a file, written as lumvik-cli writes its files
//    (core/output_file.h): put in its place only when the export has ended
//    well, so a failed export never leaves half a file (an earlier file of
//    that name stays as it was);
//  - the memory dump as the dump button runs it: a missing settings file is
//    explained in the catalogue's language (where the file belongs, and the
//    command that writes its values), and a failed connection to the service
//    server says in words what went wrong and with which server.

#include <QString>

#include "core/operation_context.h"
#include "journal/export.h"

namespace lumvik {

Outcome RunExportToFile(const OperationContext& ctx, const ExportOptions& options, const QString& path);

Outcome RunWindowMemoryDump(const OperationContext& ctx);

}  // namespace lumvik
