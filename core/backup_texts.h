#pragma once
// How backups appear in the texts: an operation's name in the user's
// language, a state's text, and any field read from a file made safe to
// print (a file's fields are the file's, not ours).

#include <QString>
#include <string>

#include "core/backup_state.h"
#include "core/catalogue.h"

namespace lumvik {

// The operation a backup stores, inside a sentence ("reparationen" /
// "repair"); a word the tool never writes is shown as it stands, made
// printable.
QString OperationText(const Catalogue& catalogue, const std::string& operation);
QString BackupStateText(const Catalogue& catalogue, BackupState state);

// `text` with every control character (C0, DEL, C1) and invalid UTF-8
// replaced by '?', and at most `limit` characters long ("…" ends a cut one).
std::string PrintableField(const std::string& text, std::size_t limit = std::string::npos);

}  // namespace lumvik
