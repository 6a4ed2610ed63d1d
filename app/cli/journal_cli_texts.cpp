/*
 * Turns message ids, archive refusals and verify findings into finished text in the language that
 * the environment selects. The catalogue supplies a pattern with %1, %2 and so on, and Fill puts
 * the values into it. ArchiveErrorText and VerifyText pick the message for a problem kind; the
 * first goes through JournalText or JournalQText, the second calls Fill itself. Nothing is kept
 * between calls: the catalogue is fetched anew for each text.
 */
#include "app/cli/journal_cli_texts.h"

#include <QStringList>

#include "core/catalogue.h"

namespace lumvik {

namespace {

// %1 to %9 of `text` filled in one pass, so that a value holding "%2" (a
// purpose, a file name) stays as it is.
QString Fill(const QString& text, const QStringList& values)
{
    // The result is built apart from `text`, so inserted values are never scanned again: "%1: %2"
    // with the values "a%2" and "b" gives "a%2: b".
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // One digit is looked at, so "%12" is value 1 followed by a "2". At the last character
        // there is no next one, and -1 keeps a closing "%" as plain text. "%0" and a number beyond
        // the values given also stay as written.
        const int n = i + 1 < text.size() ? text[i + 1].digitValue() : -1;
        if (text[i] == u'%' && n >= 1 && n <= values.size()) {
            out += values[n - 1];
            // Steps over the digit; the loop's own increment then moves past it.
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

QString JournalQText(Msg msg, std::initializer_list<QString> args)
{
    return Fill(Catalogue::FromEnvironment().Text(msg), QStringList(args));
}

std::string JournalText(Msg msg, std::initializer_list<QString> args)
{
    return JournalQText(msg, args).toStdString();
}

std::string ArchiveErrorText(const ArchiveError& why, const std::string& error)
{
    const QString subject = Qs(why.subject), detail = Qs(why.detail);
    // A refused file: where its last copy is, so the user can go back to it.
    const auto refused = [&](Msg msg) {
        QString text = JournalQText(msg, {subject, detail});
        // The sentence about the last copy is a separate catalogue text appended to the refusal,
        // so any space between the two has to come from the texts themselves.
        text += why.lastCopy.empty() ? JournalQText(Msg::ArchiveNoCopyYet)
                                     : JournalQText(Msg::ArchiveLastCopy, {Qs(why.lastCopy)});
        return text.toStdString();
    };
    // There is no default: a kind without a case ends at the general storage line below, as None
    // and Storage do.
    switch (why.problem) {
    case ArchiveProblem::None:
    case ArchiveProblem::Storage: break;
    case ArchiveProblem::NotAFile: return JournalText(Msg::ArchiveNotAFile, {subject});
    case ArchiveProblem::NotAFolder: return JournalText(Msg::ArchiveNotAFolder, {subject});
    case ArchiveProblem::OwnedByOther:
        // The same problem has two wordings, one for a folder and one for a file, with the same
        // arguments in the same order.
        return JournalText(why.folder ? Msg::ArchiveFolderOwnedByOther : Msg::ArchiveOwnedByOther, {subject, detail});
    case ArchiveProblem::OpenToOthers:
        return JournalText(why.folder ? Msg::ArchiveFolderOpenToOthers : Msg::ArchiveOpenToOthers, {subject, detail});
    case ArchiveProblem::CannotCreate: return JournalText(Msg::ArchiveCannotCreate, {subject, detail});
    case ArchiveProblem::CannotOpen: return refused(Msg::ArchiveCannotOpen);
    case ArchiveProblem::Damaged: return refused(Msg::ArchiveDamaged);
    case ArchiveProblem::Foreign: return refused(Msg::ArchiveForeign);
    case ArchiveProblem::Newer: return refused(Msg::ArchiveNewer);
    case ArchiveProblem::CannotMigrate: return refused(Msg::ArchiveCannotMigrate);
    case ArchiveProblem::NoCopy: return JournalText(Msg::ArchiveNoCopy, {detail});
    case ArchiveProblem::NoSuchTrip: return JournalText(Msg::ArchiveNoSuchTrip, {subject});
    case ArchiveProblem::NoSuchPlace: return JournalText(Msg::ArchiveNoSuchPlace, {subject});
    case ArchiveProblem::NoSuchUnit: return JournalText(Msg::ArchiveNoSuchUnit, {subject});
    case ArchiveProblem::PlaceWithoutName: return JournalText(Msg::JournalUsagePlaceName);
    case ArchiveProblem::VehicleWithoutRegistration: return JournalText(Msg::ArchiveVehicleWithoutRegistration);
    case ArchiveProblem::NegativeReading: return JournalText(Msg::ArchiveNegativeReading, {subject});
    case ArchiveProblem::NothingToSeal: return JournalText(Msg::ArchiveNothingToSeal, {subject});
    }
    // The one place where `error` is used; the worded kinds above rely on `why` alone.
    return JournalText(Msg::ArchiveStorageFailed, {Qs(error)});
}

std::string VerifyText(const VerifyResult& result)
{
    // A placeholder that the cases below replace; None returns before it could be looked up.
    Msg msg = Msg::End;
    switch (result.problem) {
    case VerifyProblem::None: return result.why;
    case VerifyProblem::EntriesMissing: msg = Msg::JournalVerifyEntriesMissing; break;
    case VerifyProblem::EntryChanged: msg = Msg::JournalVerifyEntryChanged; break;
    case VerifyProblem::EditDisagrees: msg = Msg::JournalVerifyEditDisagrees; break;
    case VerifyProblem::FactDisagrees: msg = Msg::JournalVerifyFactDisagrees; break;
    case VerifyProblem::ImportDisagrees: msg = Msg::JournalVerifyImportDisagrees; break;
    case VerifyProblem::TripWithoutImport: msg = Msg::JournalVerifyTripWithoutImport; break;
    case VerifyProblem::TripDisagrees: msg = Msg::JournalVerifyTripDisagrees; break;
    case VerifyProblem::FactNowDisagrees: msg = Msg::JournalVerifyFactNowDisagrees; break;
    case VerifyProblem::FactWithoutEntry: msg = Msg::JournalVerifyFactWithoutEntry; break;
    }
    // The number of values is known only at run time, which JournalQText's initializer list cannot
    // express, so Fill is called directly.
    QStringList values;
    for (const std::string& v : result.values)
        values << Qs(v);
    return Fill(Catalogue::FromEnvironment().Text(msg), values).toStdString();
}

}  // namespace lumvik
