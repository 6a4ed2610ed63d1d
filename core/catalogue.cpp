#include "core/catalogue.h"

#include <QByteArray>
#include <QtGlobal>
#include <array>

namespace lumvik {

namespace {

constexpr std::array kTexts = std::to_array<MessageText>({
    // The window's controls (the form file holds only the layout).
    {Msg::RepairLogButton, "Reparera Körjournal", "Repair log"},
    {Msg::SendMemoryToServiceButton, "Sänd Flash och EEPROM data till Varnholt", "Send Flash and EEPROM data to Varnholt"},
    {Msg::EraseLogButton, "Radera Körjournal", "Erase logger"},
    {Msg::RestoreEarlierLogButton, "Återställ en tidigare körjournal", ""},
    {Msg::FullEraseCheck, "Gör fullständig överskrivning av gammal data (omöjligt att återställa)", "Make full erase of logger memory area (not possible to restore)"},
    {Msg::SearchWholeMemoryCheck, "Sök efter data i hela körjournalsminnet", ""},
    {Msg::LowestAverageSpeedLabel, "Lägsta tillåtna medelhastighet (km/t)", "Lowest allowed averagespeed (km/h)"},
    {Msg::ShortestDistanceLabel, "Kortast tillåtna körsträcka (meter)", "Shortest allowed distance (meters)"},
    {Msg::DumpButtonNote, "Denna knapp gör en kopia av all data i enheten och skickar till Varnholt", "This button makes a copy of all data and sends it to Varnholt"},
    {Msg::RestoreButtonNote, "Raderar befintlig körjournal och försöker ta fram tidigare körjournaldata", ""},
    {Msg::HighestAverageSpeedLabel, "Högsta tillåtna medelhastighet (km/t)", ""},
    // The operations' lines and questions: a text, then the value the line
    // carries, if any.
    {Msg::ConnectingToFtpServer, "Ansluter till ftp server...", "Connecting to ftp server..."},
    {Msg::CannotReadSerialEeprom, "Kan ej läsa från Lumvik's seriella eeprom", "Could not read Lumvik's serial eeprom"},
    {Msg::NoLoggerData, "Finns ingen körjournaldata", "No logger data"},
    {Msg::CannotReadFromFlash, "Kan ej läsa från flashminnet.", ""},
    {Msg::LoggerRecordCount, "Antal poster med körjournaldata: ", ""},
    {Msg::LoggerStartAddress, "Start adress för Loggerdata: ", ""},
    {Msg::ReservedRecordCount, "Reserverat utrymme för körjournal (antal poster): ", ""},
    {Msg::CannotReadTripLog, "Kan ej läsa körjournaldata.", ""},
    {Msg::SkippingUnexpectedEndPoint, "Hoppar över oväntad slutpunkt, index ", ""},
    {Msg::StartTripMeterNotZero, "Trippmätare (startpunkt) är inte noll, index: ", ""},
    {Msg::StartBeforePreviousEnd, "Tidstämpel på startpunkten ligger före föregående slutpunkt, index: ", "Timestamp on the startingpoint is before previous endpoint, index:"},
    {Msg::EndPointFollowedByEndPoint, "Varning: Slutpunkt efterföljs av ytterligare slutpunkt, index: ", "Warning: Endpoint follows by one more endpoint, index:"},
    {Msg::EndBeforeStart, "Slutpunktens tidpunkt ligger före Startpunkten, index ", "Endpoint timestamp is before Startpoint, index"},
    {Msg::StraightDistanceBetweenStartAndEnd, "Avståndet mellan start och slutpunkt (", "straight distance between start and endpoint ("},
    {Msg::KmIsLongerThanDriven, "km) är längre än körsträckan (", "km) is longer than travel distance ( "},
    {Msg::KmIndex, "km), index ", "km), index"},
    {Msg::TooShortDistance, "Allt för kort körsträcka, index ", "Too short travel distance, index"},
    {Msg::InvalidAverageSpeed, "Otillåten medelhastighet (", "Invalid average speed ("},
    {Msg::CloseParenIndex, "), index: ", "), index: "},
    {Msg::AdjustingSpecialPointToStart, "Justerar ogiltig specialpunkt till startpunkt, index: ", "Adjusting invalid specialpont to startpoint, index:"},
    {Msg::InvalidEndPosition, "Ogiltiga koordinater, på slutpunkt, index: ", "Ivalid coorinates, index: "},
    {Msg::InvalidEndTripMeter, "Ogiltig körsträcka, på slutpunkt, index: ", ""},
    {Msg::InvalidEndTime, "Ogiltigt datum/tid, på slutpunkt, index: ", ""},
    {Msg::NoEndPointAfterStart, "Varning: Ingen slutpunkt efterföljs startpunkt, index: ", ""},
    {Msg::InvalidStartPosition, "Ogiltiga koordinater, på startpunkt, index: ", ""},
    {Msg::InvalidStartTripMeter, "Ogiltig körsträcka, på startpunkt, index: ", ""},
    {Msg::InvalidStartTime, "Ogiltigt datum/tid, på startpunkt, index: ", ""},
    {Msg::ErrorsFound, "Antal fel funna: ", ""},
    {Msg::RestoringTripLog, "Återställer körjournal...", ""},
    {Msg::CannotProgramFlash, "Kan ej programmera Flashminnet.", ""},
    {Msg::CannotProgramEeprom, "Kan ej programmera eeprom.", ""},
    {Msg::NoErrorsFound, "Inga fel funna!", ""},
    {Msg::Done, "Klart!", ""},
    {Msg::NoNavimotraOrLumvik, "Hittar ingen Navimotra eller Lumvik", ""},
    {Msg::Navimotra, "Navimotra", ""},
    {Msg::Lumvik, "Lumvik", ""},
    {Msg::FirmwareLabel, ", Firmware ", ""},
    {Msg::Connected, ", ansluten...", ""},
    {Msg::NavimotraNotSupported, "Det här programmet stödjer inte Navimotra, vänligen använd Navimotra Updater istället", ""},
    {Msg::UnitHasNoTripLog, "Din enhet saknar körjournal", ""},
    {Msg::FetchingId, "Hämtar ID...", ""},
    // Shown when reading the unit's ID fails; "Kan hämta" would read as success.
    {Msg::CannotFetchUnitId, "Kan ej hämta enhetens ID", ""},
    {Msg::IdLabel, "ID: ", ""},
    {Msg::ReadingEeprom, "Läser EEPROM...", ""},
    {Msg::AdjustedStartDateFrom, "Justerat startdatum från ", ""},
    {Msg::ReadingFlash, "Läser Flash...", ""},
    {Msg::PageSize, "Page size =", ""},
    {Msg::CannotReadFlash, "Kan ej läsa flashminnet.", ""},
    {Msg::DumpFileSuffix, ".LumvikEEFlash", ""},
    {Msg::ConnectedToServer, "Vi är anslutna till servern", ""},
    {Msg::StartingFileTransfer, "Startar filöverföring...", ""},
    {Msg::UploadSucceeded, "Uppladdning av data lyckat!", ""},
    {Msg::FileName, "Filnamn: ", ""},
    {Msg::CouldNotUpload, "Kunde ej ladda upp data", ""},
    {Msg::FtpSessionEnded, "FTP sessionen avslutad", ""},
    {Msg::CouldNotEndFtpSession, "Kunde ej avsluta FTP sessionen korrekt", ""},
    {Msg::CouldNotConnectToFtpServer, "Misslyckades att ansluta till ftp-server", ""},
    {Msg::DateTo, " till ", ""},
    {Msg::AdjustedEndDateFrom, "Justerat slutdatum från ", ""},
    {Msg::ReallyEraseTripLogQuestion, "Vill du verkligen radera körjournalen?", ""},
    {Msg::Erasing, "Raderar...", ""},
    {Msg::FirmwareTooOld, "Programmet kräver firmware 0.8 eller nyare, uppdatera firmware först", ""},
    {Msg::CouldNotClearTripLogFlash, "Kunde ej nollställa flashminnet i körjournalen", ""},

    // One wording in both languages. %1, %2 take counts, dates and names
    // formatted for the locale.
    // The restore speaks Swedish in every language.
    {Msg::RestoreOverwritesExistingQuestion, "Det finns befintlig körjournaldata, denna kommer att raderas om du fortsätter, vill du fortsätta?", ""},
    {Msg::OperationCancelled, "Operationen avbruten", ""},
    {Msg::ExistingLogSpan, "Befintlig körjournal har tidsspan: %1 --> %2", ""},
    {Msg::NoRecordsToRestore, "Hittade inga poster att återställa", ""},
    {Msg::FoundRecordsFromIndex, "Hittat %1st loggposter, med start från index %2", ""},
    {Msg::FoundSpan, "Tidsspan: %1 --> %2", ""},
    {Msg::RestoreRecordsQuestion, "Vill du återställa denna data på %1 loggposter?", ""},
    {Msg::RestoringData, "Återställer data...", ""},
    {Msg::NoCorrectDataToRestore, "Ingen korrekt data finns att återställa", ""},
    {Msg::TooManyRecordsToRestore, "För många poster att återställa (%1), enheten lämnas oförändrad", ""},
    // The repair's refusals to write back.
    {Msg::NoRecordPassedChecks, "Inga poster klarade kontrollerna, enheten lämnas oförändrad", ""},
    {Msg::TooManyRecordsToKeep, "För många poster att spara (%1), enheten lämnas oförändrad", ""},
    // The service server settings, shown as errors before a memory dump.
    // %1 in the file texts is SettingsFileNamed; in the key texts %1 is the
    // key and %2 is SettingsFileNamed.
    {Msg::SettingsFileNamed, "service server settings file %1", ""},
    {Msg::SettingsFileMissing, "The %1 does not exist; it must hold the keys host, user and password.", ""},
    {Msg::SettingsFileUnreadable, "The %1 cannot be read.", ""},
    {Msg::SettingsNotKeyValueLines, "The %1 cannot be read as key=value lines.", ""},
    {Msg::SettingsKeyMissing, "The key \"%1\" is missing in the %2.", ""},
    {Msg::SettingsKeyNotScrambled, "The key \"%1\" in the %2 is not a scrambled value (an even number of hexadecimal digits, at least 4).", ""},
    {Msg::SettingsKeyDamaged, "The key \"%1\" in the %2 is damaged: its length byte does not match the number of characters it holds.", ""},
    {Msg::SettingsHostNotAServer, "The key \"host\" in the %1 does not name a server (host or host:port).", ""},
    {Msg::SettingsUserEmpty, "The key \"user\" in the %1 is empty.", ""},
    // %1 the key, %2 SettingsFileNamed, %3 and %4 the two line numbers.
    {Msg::SettingsKeyTwice, "The key \"%1\" is given twice in the %2, on lines %3 and %4.", ""},
    // A warning, not an error: %1 SettingsFileNamed, %2 the file's path.
    {Msg::SettingsOpenToOthers, "Warning: the %1 can be read or changed by other users; make it yours alone with \"chmod 600 %2\".", ""},
    {Msg::HostSettingNotAServer, "The service server's host setting does not name a server.", ""},

    // The safety net: backups before writes, undo, interrupted writes, the
    // port lock and the window's File menu; both languages.
    {Msg::NoBackupStoredNothingWritten, "Ingen säkerhetskopia kunde sparas, så inget skrevs till enheten: %1",
     "No backup could be stored, so nothing was written to the unit: %1"},
    {Msg::EarlierWriteInterrupted, "En tidigare skrivning till denna enhet avbröts (%1, %2). Kör \"lumvik-cli undo\" för att lägga tillbaka enheten som den var före den.",
     "An earlier write to this unit was interrupted (%1, %2). Run \"lumvik-cli undo\" to put the unit back as it was before it."},
    {Msg::PortInUse, "Porten används av ett annat program", "port in use by another program"},
    {Msg::NoBackupOfUnit, "Det finns ingen säkerhetskopia av denna enhet.", "There is no backup of this unit."},
    {Msg::BackupUnreadable, "Säkerhetskopian kan inte läsas: %1", "The backup cannot be read: %1"},
    {Msg::BackupOfOtherUnit, "Säkerhetskopian gäller en annan enhet (ID %1, denna enhet har ID %2); inget skrivs.",
     "The backup belongs to another unit (ID %1, this unit has ID %2); nothing is written."},
    {Msg::BackupDoesNotFitMemory, "Säkerhetskopian passar inte enhetens minne; inget skrivs.",
     "The backup does not fit this unit's memory; nothing is written."},
    {Msg::PuttingBackBackupOf, "Lägger tillbaka säkerhetskopian från %1 (%2)", "Putting back the backup of %1 (%2)"},
    {Msg::FlashWrittenBack, "Flashminnet återskrivet: %1 byte från adress %2", "Flash written back: %1 bytes from address %2"},
    {Msg::EepromWrittenBack, "Eeprom återskrivet, antal poster: %1", "EEPROM written back, record count: %1"},
    {Msg::PutUnitBackQuestion, "Lägga tillbaka enheten som den var före %2 %1?", "Put the unit back as it was before the %2 of %1?"},
    {Msg::FileMenu, "&Arkiv", "&File"},
    {Msg::UndoLastChangeMenu, "Ångra senaste ändringen…", "Undo last change…"},
    {Msg::BackupsMenu, "Säkerhetskopior…", "Backups…"},
    {Msg::WindowClosesWhenDone, "Fönstret stängs när åtgärden är klar.", "The window will close when the operation has ended."},
    {Msg::CancelBeforeWriteQuestion, "Åtgärden har ännu inte skrivit något till enheten. Avbryta den nu?",
     "The operation has not written anything to the unit yet. Cancel it now?"},
    {Msg::UndoNowButton, "Ångra nu", "Undo now"},
    {Msg::ContinueButton, "Fortsätt", "Continue"},
    {Msg::WriteWouldPassAreaEnd, "Skrivningen skulle nå förbi körjournalens område i flashminnet (slut %1); flashminnet lämnas oförändrat.",
     "The write would reach past the end of the trip log's area in the flash memory (end %1); the flash memory is left unchanged."},
    {Msg::BackupFolderUnopenable, "Mappen med säkerhetskopior kan inte öppnas: %1", "The backup folder cannot be opened: %1"},

    // The repair's dry run and the journal export; both languages.
    {Msg::DryRunWouldKeep, "Provkörning: %1 poster skulle behållas och skrivas, inget skrivs.",
     "Dry run: %1 records would be kept and written; nothing is written."},
    {Msg::JournalNotWrittenOut, "Körjournalen kunde inte skrivas ut.", "The journal could not be written out."},

    // The window's journal export and service dumps, and the texts for a
    // dump that cannot reach the service server; both languages. %1 in the
    // upload sentences is the server as host:port.
    {Msg::ExportJournalMenu, "Exportera körjournal…", "Export journal…"},
    {Msg::OpenServiceDumpMenu, "Öppna servicedump…", "Open service dump…"},
    {Msg::CloseServiceDumpMenu, "Stäng servicedump", "Close service dump"},
    {Msg::ExportJournalTitle, "Exportera körjournal", "Export journal"},
    {Msg::FileCannotBeWritten, "Filen %1 kan inte skrivas: %2", "The file %1 cannot be written: %2"},
    {Msg::JournalSavedTo, "Körjournalen sparad i %1", "Journal saved to %1"},
    {Msg::OpenServiceDumpTitle, "Öppna servicedump", "Open service dump"},
    {Msg::ServiceDumpFileFilter, "Servicedump (*.LumvikEEFlash)", "Service dump (*.LumvikEEFlash)"},
    {Msg::ServiceDumpCannotBeOpened, "Servicedumpen %1 kan inte öppnas: %2", "The service dump %1 cannot be opened: %2"},
    {Msg::ServiceDumpWindowTitle, "%1 – %2 (servicedump, skrivskyddad)", "%1 – %2 (service dump, read-only)"},
    {Msg::CouldNotConnectToServiceServer, "Kunde inte ansluta till serviceservern %1.",
     "Could not connect to the service server %1."},
    {Msg::ServiceServerNotFound, "Serviceservern %1 kunde inte hittas (okänt värdnamn).",
     "The service server %1 could not be found (unknown host name)."},
    {Msg::ServiceServerRefusedLogin, "Serviceservern %1 nekade inloggningen (fel användarnamn eller lösenord).",
     "The service server %1 refused the login (user name or password wrong)."},
    {Msg::ServiceServerDidNotAnswer, "Serviceservern %1 svarade inte i tid.", "The service server %1 did not answer in time."},
    {Msg::ServiceServerConnectionLost, "Förbindelsen med serviceservern %1 bröts.",
     "The connection to the service server %1 was lost."},
    {Msg::ServiceServerRefusedTransfer, "Serviceservern %1 tog inte emot överföringen.",
     "The service server %1 did not accept the transfer."},
    {Msg::TransferStopped, "Överföringen till serviceservern %1 avbröts.",
     "The transfer to the service server %1 was stopped."},
    {Msg::TransferFailed, "Överföringen till serviceservern %1 misslyckades.",
     "The transfer to the service server %1 failed."},
    {Msg::TechnicalDetails, "Teknisk information: %1", "Technical details: %1"},
    {Msg::SettingsFileMissingHelp,
     "Inställningsfilen för serviceservern finns inte: %1\n\n"
     "Skapa den med tre rader:\nhost=…\nuser=…\npassword=…\n"
     "där värdena är vad \"lumvik-cli scramble\" skriver ut för serverns adress (värd eller värd:port), "
     "användarnamnet och lösenordet (den frågar efter texten, så lösenordet inte hamnar i skalets historik). Gör filen läsbar bara för dig (chmod 600).",
     "The service server settings file does not exist: %1\n\n"
     "Create it with three lines:\nhost=…\nuser=…\npassword=…\n"
     "where the values are what \"lumvik-cli scramble\" prints for the server's address (host or host:port), "
     "the user name and the password (it asks for the text, so the password stays out of the shell's history). Make the file readable by you alone (chmod 600)."},

    // Captions of the standard dialogs' titles and buttons.
    {Msg::WarningCaption, "Warning", ""},
    {Msg::ErrorCaption, "Error", ""},
    {Msg::ConfirmCaption, "Confirm", ""},
    {Msg::YesButton, "&Yes", ""},
    {Msg::NoButton, "&No", ""},
    {Msg::OkButton, "OK", ""},
    // %1 the port, %2 the system's reason.
    {Msg::PortCannotBeOpened, "Porten %1 kan inte öppnas: %2", "The port %1 cannot be opened: %2"},
});

// Each row sits at its constant's place, so a lookup is an index and a row
// out of order or missing stops the build.
constexpr bool InEnumOrder()
{
    for (std::size_t i = 0; i < kTexts.size(); ++i)
        if (static_cast<std::size_t>(kTexts[i].msg) != i)
            return false;
    return kTexts.size() == kMessageCount;
}
static_assert(InEnumOrder(), "the table's rows must follow the order of Msg, one for each constant");

const MessageText& Row(Msg msg)
{
    // Msg::End is no message: it shows as an empty text.
    static constexpr MessageText kNone{Msg::End, "", ""};
    const auto i = static_cast<std::size_t>(msg);
    return i < kTexts.size() ? kTexts[i] : kNone;
}

// First non-empty of the given variables, as QLocale::system() reads them.
QByteArray LocaleVariable() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        QByteArray value = qgetenv(name);
        if (!value.isEmpty()) return value;
    }
    return {};
}

}  // namespace

std::span<const MessageText> MessageTexts() {
    return kTexts;
}

QLocale LocaleFromEnvironment() {
    QByteArray name = LocaleVariable();
    // language[_territory][.codeset][@modifier]: only language and territory count.
    const qsizetype cut = name.indexOf('.') >= 0 ? name.indexOf('.') : name.indexOf('@');
    if (cut >= 0) name.truncate(cut);
    if (name.isEmpty() || name == "C" || name == "POSIX") return QLocale::c();
    return QLocale(QString::fromLatin1(name));
}

Language LanguageForLocale(const QLocale& locale) {
    return locale.language() == QLocale::Swedish ? Language::Swedish : Language::English;
}

QString Catalogue::Text(Msg msg) const {
    const MessageText& row = Row(msg);
    if (language_ == Language::English && *row.english != '\0') return QString::fromUtf8(row.english);
    return QString::fromUtf8(row.swedish);
}

QString Catalogue::Swedish(Msg msg) {
    return QString::fromUtf8(Row(msg).swedish);
}

}  // namespace lumvik
