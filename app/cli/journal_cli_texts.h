#pragma once
// The texts lumvik-cli journal shows, in the language of the user's locale:
// a catalogue text with its arguments, and the archive's refusals worded.

#include <QString>
#include <initializer_list>
#include <string>

#include "core/messages.h"
#include "journal/archive/archive.h"
#include "journal/archive/archive_problem.h"

namespace lumvik {

// The text of `msg` in the locale's language, %1, %2... filled in order.
std::string JournalText(Msg msg, std::initializer_list<QString> args = {});
QString JournalQText(Msg msg, std::initializer_list<QString> args = {});
// A UTF-8 text as a QString, for the arguments of a catalogue text.
inline QString Qs(const std::string& text)
{
    return QString::fromStdString(text);
}

// What the archive refused or failed at: its kind worded, or, where it has
// none (SQLite failed), `error` as the detail of a general line.
std::string ArchiveErrorText(const ArchiveError& why, const std::string& error);

// What verify found first, worded.
std::string VerifyText(const VerifyResult& result);

}  // namespace lumvik
