/*
 * Holds the user-visible wordings in one constant table and picks the one to show. A message
 * constant is used directly as the index of its row, and a check at build time keeps the two in
 * step. The language comes by a separate path: the environment's locale variables give a locale,
 * and the locale gives Swedish or English. A lookup then joins the two, taking the row's English
 * text when English is chosen and there is one, and the Swedish column otherwise. The table is
 * read-only and nothing here is cached, so calls need no particular order.
 */
#include "core/catalogue.h"

#include <QByteArray>
#include <QtGlobal>
#include <array>

namespace lumvik {

namespace {

// A row is the constant, the Swedish column and the English column. An empty English text means
// that the first wording serves both languages, which is why the settings file rows hold English
// in the Swedish column. The Swedish column is the last resort and must not be left empty, and a
// missing English text must be "" and not null, because Text reads its first character. The array
// takes its length from the rows, so a new message needs no count changed here, only a row at the
// place its constant has in Msg.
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
    // After a line that announced a write which then did not begin.
    {Msg::NothingWrittenToUnit, "Inget skrevs till enheten.", "Nothing was written to the unit."},
    // %1: the folder, why it cannot be read and what fixes it.
    {Msg::BackupFolderUnreadable, "Säkerhetskopiornas mapp kan inte läsas, så ingen säkerhetskopia används: %1",
     "The backup folder cannot be read, so no backup is used: %1"},
    // %1 the backup's time, %2 its operation (OperationRepair…): what plain undo puts back.
    {Msg::EarlierWriteInterrupted, "En tidigare skrivning till denna enhet avbröts (%2 %1). \"lumvik-cli undo\" lägger tillbaka enheten som den var före %2 %1.",
     "An earlier write to this unit was interrupted (the %2 of %1). \"lumvik-cli undo\" puts the unit back as it was before the %2 of %1."},
    {Msg::PortInUse, "Porten används av ett annat program", "port in use by another program"},
    {Msg::NoBackupOfUnit, "Det finns ingen säkerhetskopia av denna enhet.", "There is no backup of this unit."},
    {Msg::BackupUnreadable, "Säkerhetskopian kan inte läsas: %1", "The backup cannot be read: %1"},
    {Msg::BackupOfOtherUnit, "Säkerhetskopian gäller en annan enhet (ID %1, denna enhet har ID %2); inget skrivs.",
     "The backup belongs to another unit (ID %1, this unit has ID %2); nothing is written."},
    {Msg::BackupDoesNotFitMemory, "Säkerhetskopian passar inte enhetens minne; inget skrivs.",
     "The backup does not fit this unit's memory; nothing is written."},
    {Msg::PuttingBackBackupOf, "Lägger tillbaka säkerhetskopian från %1 (%2)", "Putting back the backup of %1 (%2)"},
    {Msg::FlashWrittenBack, "Flashminnet återskrivet: %1 byte från adress %2", "Flash written back: %1 bytes from address %2"},
    {Msg::EepromWrittenBack, "Eeprom återskrivet, poster i flashminnet: %1 (och enhetens aktuella punkt)",
     "EEPROM written back, records in the flash: %1 (and the unit's current point)"},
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

    // The window's finish: its message boxes' titles, the Quit, Help and
    // About entries, the backups window, the progress bar's phases (%p is
    // the percentage), a write that failed while the window was closing,
    // why no unit was found, and the interrupted write as the window offers
    // to undo it; both languages.
    {Msg::DialogTitleWarning, "Varning", "Warning"},
    {Msg::DialogTitleError, "Fel", "Error"},
    {Msg::DialogTitleConfirm, "Bekräfta", "Confirm"},
    {Msg::MenuQuit, "Avsluta", "Quit"},
    {Msg::MenuHelp, "&Hjälp", "&Help"},
    {Msg::MenuAbout, "Om Lumvik Logger Repair", "About Lumvik Logger Repair"},
    {Msg::AboutText,
     "<p><b>Lumvik Logger Repair %1</b></p><p>Reparerar, raderar och återställer körjournalen i en Lumvik-enhet.</p>"
     "<p>Licens: ingen licens har getts; alla rättigheter förbehålls upphovsrättsinnehavarna.</p>"
     "<p>Säkerhetskopior sparas i:<br>%2</p><p>Handbok: <code>man lumvik-repair</code></p>",
     "<p><b>Lumvik Logger Repair %1</b></p><p>Repairs, erases and restores the trip log of a Lumvik unit.</p>"
     "<p>Licence: no licence has been granted; all rights are reserved by the copyright holders.</p>"
     "<p>Backups are kept in:<br>%2</p><p>Manual: <code>man lumvik-repair</code></p>"},
    {Msg::BackupsTitle, "Säkerhetskopior", "Backups"},
    {Msg::BackupsColumnTime, "Tid", "Time"},
    {Msg::BackupsColumnUnit, "Enhetens ID", "Unit ID"},
    {Msg::BackupsColumnOperation, "Åtgärd", "Operation"},
    {Msg::BackupsColumnState, "Tillstånd", "State"},
    {Msg::BackupsColumnSize, "Storlek", "Size"},
    {Msg::BackupsNone, "Inga säkerhetskopior i %1", "No backups in %1"},
    {Msg::BackupsUndoSelected, "Ångra denna…", "Undo this one…"},
    {Msg::BackupsOpenFolder, "Öppna mapp", "Open folder"},
    {Msg::BackupOperationRepair, "reparation", "repair"},
    {Msg::BackupOperationErase, "radering", "erase"},
    {Msg::BackupOperationFullErase, "fullständig radering", "full erase"},
    {Msg::BackupOperationRestore, "återställning", "restore"},
    {Msg::BackupOperationUndo, "ångring", "undo"},
    {Msg::ProgressReading, "Läser %p %", "Reading %p%"},
    {Msg::ProgressWriting, "Skriver %p %", "Writing %p%"},
    {Msg::ProgressSending, "Skickar %p %", "Sending %p%"},
    {Msg::ProgressBuildingJournal, "Bygger körjournalen %p %", "Building the journal %p%"},
    {Msg::MenuStop, "Stoppa", "Stop"},
    {Msg::ProgressPrinting, "Skriver ut %p %", "Printing %p%"},
    {Msg::WriteFailedWhileClosing,
     "Skrivningen till enheten slutade inte väl, så fönstret stängs inte. Enheten behöver åtgärdas; loggen visar vad som hände.",
     "The write to the unit did not end well, so the window stays open. The unit needs attention; the log shows what happened."},
    {Msg::NoUnitPortMissing, "Porten %1 finns inte.", "The port %1 does not exist."},
    {Msg::NoUnitNoPermission,
     "Du får inte öppna porten %1. Installera paketets udev-regel (60-lumvik.rules) och koppla in enheten igen.",
     "You may not open the port %1. Install the package's udev rule (60-lumvik.rules) and plug the unit in again."},
    {Msg::NoUnitPortInUse, "Porten %1 används av ett annat program.", "The port %1 is in use by another program."},
    {Msg::NoUnitCannotOpen, "Porten %1 kan inte öppnas: %2", "The port %1 cannot be opened: %2"},
    {Msg::NoUnitNothingBehindFtdi, "Ingen enhet svarade på %1; försök utan --via-ftdi.",
     "No unit answered on %1; try again without --via-ftdi."},
    {Msg::SafeInterruptedUndoNow,
     "En tidigare skrivning till denna enhet avbröts (%2 %1). Välj \"Ångra nu\" för att lägga tillbaka enheten som den var före %2 %1.",
     "An earlier write to this unit was interrupted (the %2 of %1). Choose \"Undo now\" to put the unit back as it was before the %2 of %1."},
    // The journal window, its trip table, map and speed profile, the repair
    // preview and the printed journal; both languages. Findings are short
    // phrases for the trip table's check column.
    {Msg::MenuViewJournal, "Visa körjournal…", "View journal…"},
    {Msg::JournalWindowTitle, "Körjournal – %1", "Journal – %1"},
    {Msg::JournalReading, "Läser körjournalen…", "Reading the journal…"},
    {Msg::JournalReadFailed, "Körjournalen kunde inte läsas.", "The journal could not be read."},
    {Msg::JournalReadAgain, "Läs om", "Read again"},
    {Msg::JournalCancel, "Avbryt", "Cancel"},
    {Msg::JournalFrom, "Från", "From"},
    {Msg::JournalTo, "Till", "To"},
    {Msg::JournalOnlyFindings, "Bara resor med fel", "Only trips with findings"},
    {Msg::JournalPreviewRepair, "Förhandsgranska reparation", "Preview repair"},
    {Msg::JournalRepairNow, "Reparera nu…", "Repair now…"},
    {Msg::JournalPrint, "Skriv ut körjournal…", "Print journal…"},
    {Msg::JournalRepairQuestion,
     "Reparera körjournalen i enheten nu? %1 av %2 poster behålls, resten tas bort. En säkerhetskopia sparas först.",
     "Repair the unit's journal now? %1 of %2 records are kept, the rest is removed. A backup is stored first."},
    {Msg::JournalDatePlaceholder, "ÅÅÅÅ-MM-DD", "YYYY-MM-DD"},
    {Msg::JournalPreviewResult,
     "Förhandsgranskning: %1 av %2 poster skulle behållas och %3 tas bort. Antal fel funna: %4. Inget skrivs.",
     "Preview: %1 of %2 records would be kept and %3 removed. Errors found: %4. Nothing is written."},
    {Msg::JournalSummary, "%1 resor, %2 km, %3 – %4", "%1 trips, %2 km, %3 – %4"},
    {Msg::JournalMonthSummary, "%1: %2 resor, %3 km", "%1: %2 trips, %3 km"},
    {Msg::JournalSpeedProfile, "Medelhastighet mellan punkterna (km/t)", "Average speed between points (km/h)"},
    {Msg::JournalNoTripSelected, "Välj en resa i tabellen", "Select a trip in the table"},
    {Msg::JournalFitSelection, "Visa valda resor", "Fit to selection"},
    {Msg::JournalFitAll, "Visa alla resor", "Fit to all"},
    {Msg::JournalTripTip, "Resa %1: %2 %3–%4, %5 km", "Trip %1: %2 %3–%4, %5 km"},
    {Msg::ProfileMinutes, "%1 min", "%1 min"},
    {Msg::ProfileHours, "%1 tim", "%1 h"},
    {Msg::ProfileDays, "%1 d", "%1 d"},
    {Msg::JournalColumnTrip, "Resa", "Trip"},
    {Msg::JournalColumnDate, "Datum", "Date"},
    {Msg::JournalColumnStart, "Start", "Start"},
    {Msg::JournalColumnEnd, "Slut", "End"},
    {Msg::JournalColumnDuration, "Tid", "Duration"},
    {Msg::JournalColumnDistance, "Sträcka (km)", "Distance (km)"},
    {Msg::JournalColumnStraight, "Fågelvägen (km)", "Straight line (km)"},
    {Msg::JournalColumnAverage, "Medel (km/t)", "Average (km/h)"},
    {Msg::JournalColumnPoints, "Punkter", "Points"},
    {Msg::JournalColumnCheck, "Kontroll", "Check"},
    {Msg::TripKept, "Behålls", "Kept"},
    {Msg::TripPointsDropped, "Punkter tas bort: %1", "Points dropped: %1"},
    {Msg::TripDropped, "Resan tas bort: %1", "Trip dropped: %1"},
    {Msg::FindingOutsideTrip, "punkt utanför en resa", "point outside a trip"},
    {Msg::FindingStartTripMeterNotZero, "trippmätaren är inte noll vid start", "start trip meter not zero"},
    {Msg::FindingStartBeforePreviousEnd, "start före förra resans slut", "starts before the previous end"},
    {Msg::FindingInvalidStartPosition, "ogiltig startposition", "invalid start position"},
    {Msg::FindingInvalidStartTripMeter, "ogiltig trippmätare vid start", "invalid start trip meter"},
    {Msg::FindingInvalidStartTime, "ogiltig starttid", "invalid start time"},
    {Msg::FindingStartDateCorrected, "startdatum justerat", "start date corrected"},
    {Msg::FindingInvalidPosition, "ogiltig position", "invalid position"},
    {Msg::FindingInvalidTripMeter, "ogiltig trippmätare", "invalid trip meter"},
    {Msg::FindingInvalidTime, "ogiltig tid", "invalid time"},
    {Msg::FindingEndDateCorrected, "slutdatum justerat", "end date corrected"},
    {Msg::FindingEndBeforeStart, "slutar före start", "ends before start"},
    {Msg::FindingStraightLineTooLong, "fågelvägen längre än körsträckan", "straight line too long"},
    {Msg::FindingTooShort, "för kort körsträcka", "too short"},
    {Msg::FindingSpeedTooLow, "för låg medelhastighet", "speed too low"},
    {Msg::FindingSpeedTooHigh, "för hög medelhastighet", "speed too high"},
    {Msg::FindingSecondEndPoint, "ytterligare slutpunkt", "second end point"},
    {Msg::FindingSpecialMadeStart, "specialpunkt blir startpunkt", "special point made start"},
    {Msg::FindingNoFollowingPoint, "ingen godkänd punkt efter start", "no end point"},
    {Msg::ReportTitle, "Körjournal", "Driving journal"},
    {Msg::ReportUnit, "Enhet: %1", "Unit: %1"},
    {Msg::ReportPeriod, "Period: %1 – %2", "Period: %1 – %2"},
    {Msg::ReportMade, "Utskriven: %1", "Made: %1"},
    {Msg::ReportColumnFrom, "Från (lat, lon)", "From (lat, lon)"},
    {Msg::ReportColumnTo, "Till (lat, lon)", "To (lat, lon)"},
    {Msg::ReportColumnKm, "km", "km"},
    {Msg::ReportColumnPurpose, "Ärende", "Purpose"},
    {Msg::ReportColumnNote, "Anteckning", "Note"},
    {Msg::ReportColumnMark, "Rep.", "Rep."},
    {Msg::ReportMarkLegend, "Rep.: × resan tas bort vid en reparation, – punkter i resan tas bort",
     "Rep.: × a repair drops the trip, – a repair drops points of the trip"},
    {Msg::ReportMonthTotal, "Summa %1", "Total %1"},
    {Msg::ReportGrandTotal, "Totalt", "Grand total"},
    {Msg::ReportPage, "Sida %1 av %2", "Page %1 of %2"},
    {Msg::ReportWriteFailed, "Rapporten kunde inte skrivas: %1", "The report could not be written: %1"},
    {Msg::ReportSaved, "Körjournalen sparad i %1", "Journal saved to %1"},
    {Msg::ReportStopped, "Rapporten avbröts innan den var klar; %1 har inte ersatts.",
     "The report was stopped before it was complete; %1 has not been replaced."},
    {Msg::ReportPdfFilter, "PDF (*.pdf)", "PDF (*.pdf)"},
    {Msg::ReportPagesQuestion,
     "Körjournalen blir %1 sidor (%2 resor). Vill du skriva ut alla, eller först avgränsa tabellen med filtret "
     "(datum, bara resor med fel)? Utskriften tar med precis de resor tabellen visar.",
     "The journal runs to %1 pages (%2 trips). Print them all, or first narrow the table with the filter (dates, "
     "only trips with findings)? The print holds exactly the trips the table shows."},
    {Msg::ReportPrintAllPages, "Skriv ut alla %1 sidor", "Print all %1 pages"},
    {Msg::ReportNarrowFilter, "Avgränsa med filtret", "Narrow with the filter"},
    {Msg::ReportBlockedByDate, "Inget skrivs ut: %1", "Nothing printed: %1"},
    {Msg::OperationRepair, "reparationen", "repair"},
    {Msg::OperationErase, "raderingen", "erase"},
    {Msg::OperationEraseFull, "den fullständiga raderingen", "full erase"},
    {Msg::OperationRestore, "återställningen", "restore"},
    {Msg::OperationUndo, "ångringen", "undo"},
    {Msg::BackupStateComplete, "fullständig", "complete"},
    {Msg::BackupStateInterrupted, "avbruten", "interrupted"},
    {Msg::BackupStateDamaged, "skadad", "damaged"},
    {Msg::BackupStateNotUndoable, "kan inte ångras (fullständig radering)", "not undoable (full erase)"},
    {Msg::BackupStateNotTrusted, "inte betrodd", "not trusted"},
    {Msg::UndoFullEraseRefused,
     "Säkerhetskopian är från före en fullständig radering, som inte sparar några körjournalsposter: den kan inte ångras. Inget skrivs.",
     "The backup was taken before a full erase, which keeps no trip records: it cannot be undone. Nothing is written."},
    // %1 the backup's file, %2 its state (BACKUP_STATE_...).
    {Msg::UndoPassedOver, "Säkerhetskopian %1 hoppas över (%2).", "The backup %1 is passed over (%2)."},
    // %1 the backup's time, %2 its operation (OPERATION_...).
    {Msg::UndoFromInterrupted, "Lägger tillbaka enheten som den var före den avbrutna %2 %1",
     "Putting the unit back as it was before the interrupted %2 of %1"},
    {Msg::EraseFullQuestion,
     "Vill du verkligen radera körjournalen och skriva över hela dess område? Körjournalen kan inte återställas eller ångras efteråt.",
     "Do you really want to erase the journal and overwrite its whole area? The journal cannot be restored or undone afterwards."},
    // The export dialog's date range.
    {Msg::ExportOnlyTripsStartingFrom, "Bara resor som börjar från", "Only trips starting from"},
    {Msg::ExportRangeTo, "till och med", "up to and including"},
    {Msg::DateNotADate, "Skriv datumet som %1 eller %2.", "Write the date as %1 or %2."},
    {Msg::DateNoSuchDay, "Det datumet finns inte: %1.", "There is no such date: %1."},
    {Msg::DateRangeReversed, "Från-datumet ligger efter till-datumet.", "The from date is after the to date."},
    {Msg::DateQuickRanges, "Snabbval", "Quick ranges"},
    {Msg::DateThisMonth, "Denna månad", "This month"},
    {Msg::DateLastMonth, "Förra månaden", "Last month"},
    {Msg::DateThisYear, "I år", "This year"},
    {Msg::DateLastYear, "Förra året", "Last year"},
    {Msg::DateAll, "Alla datum", "All dates"},
    {Msg::JournalRepairNeedsUnit, "En servicedump är öppen: en reparation skriver bara till en ansluten enhet.",
     "A service dump is open: a repair writes only to a connected unit."},
    {Msg::JournalSourceDumpOpened, "En servicedump har öppnats; körjournalen läses om från den.",
     "A service dump has been opened; the journal is read again from it."},
    {Msg::JournalSourceDumpClosed, "Servicedumpen har stängts; körjournalen läses om från enheten.",
     "The service dump has been closed; the journal is read again from the unit."},
    {Msg::JournalUnitChanged, "Enheten har ändrats i huvudfönstret; körjournalen läses om.",
     "The unit has been changed in the main window; the journal is read again."},
    {Msg::JournalDurationDays, "%1 d %2", "%1 d %2"},
    {Msg::WriteStoppedUndoCommand,
     "Skrivningen till enheten stannade halvvägs (%2 %1). \"lumvik-cli undo\" lägger tillbaka enheten som den var före %2 %1.",
     "The write to the unit stopped half way (the %2 of %1). \"lumvik-cli undo\" puts the unit back as it was before the %2 of %1."},
    {Msg::WriteStoppedUndoMenu,
     "Skrivningen till enheten stannade halvvägs (%2 %1). %3 lägger tillbaka enheten som den var före %2 %1.",
     "The write to the unit stopped half way (the %2 of %1). %3 puts the unit back as it was before the %2 of %1."},
    {Msg::WriteStoppedUndoNow,
     "Skrivningen till enheten stannade halvvägs (%2 %1). Välj \"Ångra nu\" för att lägga tillbaka enheten som den var före %2 %1.",
     "The write to the unit stopped half way (the %2 of %1). Choose \"Undo now\" to put the unit back as it was before the %2 of %1."},
    {Msg::EepromCheckBytesWrong, "Kontrollbytena i enhetens EEPROM stämmer inte; enheten läses inte.",
     "The check bytes of the unit's EEPROM are wrong; the unit is not read."},
    {Msg::RecordCountBeyondArea, "Antalet lagrade poster (%1) ryms inte i det reserverade utrymmet (%2 poster).",
     "The stored record count (%1) does not fit the reserved area (%2 records)."},
    {Msg::NoTrips, "Inga resor.", "No trips."},
    {Msg::NoTripsFromTo, "Inga resor från %1 till %2.", "No trips from %1 to %2."},
    {Msg::NoTripsFrom, "Inga resor från %1 och framåt.", "No trips from %1 on."},
    {Msg::NoTripsTo, "Inga resor till och med %1.", "No trips up to %1."},
    {Msg::WindowNeedsDisplay,
     "lumvik-repair behöver en skärm (varken DISPLAY eller WAYLAND_DISPLAY är satt); lumvik-cli gör samma arbete från en terminal.",
     "lumvik-repair needs a display (neither DISPLAY nor WAYLAND_DISPLAY is set); lumvik-cli does the same work from a terminal."},
    {Msg::ExportFilterCsv, "CSV (*.csv)", "CSV (*.csv)"},
    {Msg::ExportFilterGpx, "GPX 1.1 (*.gpx)", "GPX 1.1 (*.gpx)"},
    {Msg::ExportFilterGeoJson, "GeoJSON (*.geojson *.json)", "GeoJSON (*.geojson *.json)"},
    {Msg::ExportFilterKml, "KML 2.2 (*.kml)", "KML 2.2 (*.kml)"},
    // The journal archive on this computer.
    {Msg::ArchiveNotKept, "Resorna sparades inte i arkivet på den här datorn: %1",
     "The trips were not kept in the archive on this computer: %1"},
    {Msg::EraseNotKeptInArchive,
     "Körjournalen raderas inte: dess resor kunde inte sparas i arkivet på den här datorn (%1)",
     "The journal is not erased: its trips could not be kept in the archive on this computer (%1)"},
    {Msg::TripsKeptInArchive, "%1 resor finns kvar i arkivet på den här datorn.",
     "%1 trips are kept in the archive on this computer."},
    // The logbook kept for the tax office.
    {Msg::LogbookClassBusiness, "Tjänst", "Business"},
    {Msg::LogbookClassPrivate, "Privat", "Private"},
    {Msg::LogbookVehicleOwn, "egen bil", "own car"},
    {Msg::LogbookVehicleCompanyPetrol, "förmånsbil, bensin", "company car, petrol"},
    {Msg::LogbookVehicleCompanyDiesel, "förmånsbil, diesel", "company car, diesel"},
    {Msg::LogbookVehicleCompanyElectric, "förmånsbil, helt eldriven", "company car, fully electric"},
    {Msg::LogbookFiguresTitle, "Siffror för %1 – %2, enhet %3", "Figures for %1 – %2, unit %3"},
    {Msg::LogbookVehicles, "Fordon: %1", "Vehicle: %1"},
    {Msg::LogbookNoVehicle, "inget fordon angivet", "no vehicle given"},
    {Msg::LogbookOdometerStart, "Mätarställning vid periodens början: %1", "Odometer at the start of the period: %1"},
    {Msg::LogbookOdometerEnd, "Mätarställning vid periodens slut: %1", "Odometer at the end of the period: %1"},
    {Msg::LogbookOdometerUnknown, "okänd (ingen mätaravläsning)", "unknown (no odometer reading)"},
    {Msg::LogbookBusinessKm, "Tjänstekörning: %1 km på %2 resor", "Business driving: %1 km in %2 trips"},
    {Msg::LogbookPrivateKm, "Privat körning: %1 km på %2 resor, %3 tillfällen (dagar)", "Private driving: %1 km in %2 trips, %3 occasions (days)"},
    {Msg::LogbookPrivateAgainstLimits, "Privat körning mot gränserna: %1 av %2 tillfällen, %3 av %4 km", "Private driving against the limits: %1 of %2 occasions, %3 of %4 km"},
    {Msg::LogbookPrivateWithin, "Det betyder: den privata körningen ryms inom %1 tillfällen och %2 km om året, så förmånsbilen ger ingen bilförmån för privat bruk.", "That means: private driving stays within %1 occasions and %2 km a year, so the company car gives no taxable car benefit for private use."},
    {Msg::LogbookPrivateOver, "Det betyder: den privata körningen går över %1 tillfällen eller %2 km om året, så den privata användningen beskattas som bilförmån.", "That means: private driving goes beyond %1 occasions or %2 km a year, so the private use is taxed as a car benefit."},
    {Msg::LogbookPrivateOwnCar, "Det betyder: bilen är en egen bil; gränserna för privat körning gäller förmånsbilar.", "That means: the car is one's own; the limits on private driving apply to company cars."},
    {Msg::LogbookBusinessAgainstThreshold, "Tjänstekörning mot %2 km: %1 km", "Business driving against %2 km: %1 km"},
    {Msg::LogbookBusinessOverThreshold, "Det betyder: tjänstekörningen når %1 km, så förmånsvärdet kan sättas ned.", "That means: business driving reaches %1 km, so the car benefit can be lowered."},
    {Msg::LogbookBusinessUnderThreshold, "Det betyder: %1 km tjänstekörning till innan förmånsvärdet kan sättas ned.", "That means: %1 km more business driving before the car benefit can be lowered."},
    {Msg::LogbookAllowance, "Skattefri milersättning från %1, %2: %3 km × %4 kr/mil = %5 kr", "Tax-free mileage allowance from %1, %2: %3 km × %4 kr per mil = %5 kr"},
    {Msg::LogbookAllowanceTotal, "Skattefri milersättning totalt: %1 kr", "Tax-free mileage allowance in all: %1 kr"},
    {Msg::LogbookWithoutClass, "Resor utan klass (tjänst eller privat): %1", "Trips without a class (business or private): %1"},
    {Msg::LogbookWithoutPurpose, "Tjänsteresor utan ärende: %1", "Business trips without a purpose: %1"},
    {Msg::LogbookOdometerDisagrees, "GPS och vägmätare skiljer mer än %1 % mellan avläsningarna %2 och %3: %4 km mot %5 km", "GPS and odometer differ by more than %1 % between the readings of %2 and %3: %4 km against %5 km"},
    {Msg::LogbookReportTitle, "Körjournal", "Logbook"},
    {Msg::LogbookReportRegistration, "Registreringsnummer: %1", "Registration: %1"},
    {Msg::LogbookReportDrivers, "Förare: %1", "Drivers: %1"},
    {Msg::LogbookColumnOdometerStart, "Mätare start", "Odometer start"},
    {Msg::LogbookColumnOdometerEnd, "Mätare slut", "Odometer end"},
    {Msg::LogbookColumnFrom, "Från", "From"},
    {Msg::LogbookColumnTo, "Till", "To"},
    {Msg::LogbookColumnClass, "Klass", "Class"},
    {Msg::LogbookColumnContact, "Företag/kontakt", "Company/contact"},
    {Msg::LogbookColumnDriver, "Förare", "Driver"},
    {Msg::LogbookMonthTotal, "Summa %1: tjänst %2 km, privat %3 km", "Total %1: business %2 km, private %3 km"},
    {Msg::LogbookClosingTitle, "Periodens siffror", "The period's figures"},
    {Msg::LogbookMarkDropped, "† en reparation av enheten skulle ta bort resan; den finns kvar i arkivet", "† a repair of the unit would drop the trip; the archive keeps it"},
    {Msg::LogbookMarkChanged, "‡ ändrad efter att månaden förseglades; ursprungliga värden i bilagan", "‡ changed after its month was sealed; original values in the appendix"},
    {Msg::LogbookSignature, "Underskrift: ______________________________    Datum: ______________", "Signature: ______________________________    Date: ______________"},
    {Msg::LogbookAppendixTitle, "Bilaga: ändringar efter försegling", "Appendix: changes after sealing"},
    {Msg::LogbookAppendixChange, "Resa %1 %2, %3: ursprungligen \"%4\", nu \"%5\" (ändrad %6)", "Trip %1 %2, %3: originally \"%4\", now \"%5\" (changed %6)"},
    {Msg::LogbookAppendixNoChanges, "Inga ändringar efter försegling.", "No changes after sealing."},
    {Msg::LogbookSealedMonthsTitle, "Förseglade månader", "Sealed months"},
    {Msg::LogbookSealedMonth, "%1: %2", "%1: %2"},
    {Msg::LogbookNoSealedMonths, "Ingen månad förseglad.", "No month sealed."},

    // The journal window over the archive.
    {Msg::JournalOnlyInArchive, "Bara i arkivet", "Only in the archive"},
    {Msg::JournalChangedAfterSeal, "%1 · ändrad efter försegling", "%1 · changed after sealing"},
    {Msg::JournalChangedAfterSealTip, "%1 ändrades efter att %2 förseglades; ursprungligt värde: \"%3\"",
     "%1 was changed after %2 was sealed; original value: \"%3\""},
    {Msg::JournalArchiveUnit, "Enhet i arkivet:", "Unit in the archive:"},
    {Msg::JournalArchiveUnitItem, "%1 (%2 resor)", "%1 (%2 trips)"},
    {Msg::JournalArchiveProblem, "Arkivet används inte: %1 Enhetens läsning visas.",
     "The archive is not used: %1 The unit's read is shown."},
    {Msg::JournalSealMonth, "Försegla månad", "Seal month"},
    {Msg::JournalMonthSealed, "%1 förseglad i arkivet: %2", "%1 sealed in the archive: %2"},
    {Msg::JournalSealFailed, "%1 kunde inte förseglas: %2", "%1 could not be sealed: %2"},
    {Msg::JournalPlaceSaved, "Platsen %1 sparad.", "Place %1 saved."},
    {Msg::JournalPlaceRemoved, "Platsen %1 borttagen; resorna behåller det den gav dem.",
     "Place %1 removed; the trips keep what it gave them."},
    {Msg::JournalNoPlaces, "Inga platser har namn ännu.", "No places are named yet."},
    {Msg::JournalVehicleFitted, "Enhet %1 sitter i %2 (%3) från %4.", "Unit %1 is fitted in %2 (%3) from %4."},
    {Msg::JournalVehicleFittedAlways, "Enhet %1 sitter i %2 (%3) från sin första resa.",
     "Unit %1 is fitted in %2 (%3) from its first trip on."},
    {Msg::JournalOdometerKept, "Mätarställning %1 km för enhet %2 den %3 sparad.",
     "Odometer reading %1 km of unit %2 at %3 kept."},

    // The journal window's logbook columns, their editing and filter.
    {Msg::JournalColumnPlaceFrom, "Från plats", "From"},
    {Msg::JournalColumnPlaceTo, "Till plats", "To"},
    {Msg::JournalColumnClass, "Klass", "Class"},
    {Msg::JournalColumnPurpose, "Ärende", "Purpose"},
    {Msg::JournalColumnContact, "Företag/kontakt", "Company/contact"},
    {Msg::JournalColumnDriver, "Förare", "Driver"},
    {Msg::JournalColumnNote, "Anteckning", "Note"},
    {Msg::JournalClassNotChosen, "(ej vald)", "(not chosen)"},
    {Msg::JournalUndoEdit, "Ångra", "Undo"},
    {Msg::JournalNothingToUndo, "Inget att ångra.", "Nothing to undo."},
    {Msg::JournalEditRefused, "Ändringen sparades inte: %1", "The change was not saved: %1"},
    {Msg::JournalUndoRefused, "Ändringen kunde inte ångras: %1", "The change could not be undone: %1"},
    {Msg::JournalEditNotInArchive, "Resan finns inte i arkivet och kan inte ändras.",
     "The trip is not in the archive and cannot be changed."},
    {Msg::JournalClassFilterAll, "Alla resor", "All trips"},
    {Msg::JournalClassFilterNoPurpose, "Utan ärende", "Without purpose"},
    {Msg::JournalClassFilterBusiness, "Tjänsteresor", "Business"},
    {Msg::JournalClassFilterPrivate, "Privata resor", "Private"},
    {Msg::JournalClassFilterUnset, "Klass ej vald", "Class not chosen"},
    {Msg::JournalClassFilterLabel, "Visa:", "Show:"},
    // The journal window's logbook: places on the map, the places list, the vehicle and odometer dialogs, the year's figures.
    {Msg::MapAddPlaceHere, "Lägg till plats här…", "Add place here…"},
    {Msg::LogbookMenu, "Körjournal", "Logbook"},
    {Msg::PlacesMenu, "Platser…", "Places…"},
    {Msg::VehicleMenu, "Fordon…", "Vehicle…"},
    {Msg::OdometerMenu, "Mätarställning…", "Odometer…"},
    {Msg::YearMenu, "Årets siffror…", "Year figures…"},
    {Msg::LogbookSave, "Spara", "Save"},
    {Msg::LogbookClose, "Stäng", "Close"},
    {Msg::LogbookSaveFailed, "Kunde inte sparas: %1", "Could not be saved: %1"},
    {Msg::LogbookNoUnitChosen, "Välj först en enhet i arkivets lista.", "Choose a unit in the archive's list first."},
    {Msg::PlaceNewTitle, "Ny plats", "New place"},
    {Msg::PlaceEditTitle, "Ändra plats", "Edit place"},
    {Msg::PlaceNameLabel, "Namn:", "Name:"},
    {Msg::PlacePositionLabel, "Position (lat, long):", "Position (lat, lon):"},
    {Msg::PlaceRadiusLabel, "Radie:", "Radius:"},
    {Msg::PlaceAddressLabel, "Adress (valfri):", "Address (optional):"},
    {Msg::PlaceClassLabel, "Resor som slutar här blir:", "Trips ending here become:"},
    {Msg::PlaceClassNone, "Inget av dem", "Neither"},
    {Msg::PlacePurposeLabel, "Ärende för resor som slutar här:", "Purpose of trips ending here:"},
    {Msg::PlaceNameTaken, "Det finns redan en plats som heter %1; ändra den i listan Platser eller välj ett annat namn.", "A place named %1 exists already; change it in the Places list or choose another name."},
    {Msg::PlacesTitle, "Platser", "Places"},
    {Msg::PlacesColumnName, "Namn", "Name"},
    {Msg::PlacesColumnPosition, "Position", "Position"},
    {Msg::PlacesColumnRadius, "Radie", "Radius"},
    {Msg::PlacesColumnAddress, "Adress", "Address"},
    {Msg::PlacesColumnClass, "Klass", "Class"},
    {Msg::PlacesColumnPurpose, "Ärende", "Purpose"},
    {Msg::PlacesEdit, "Ändra…", "Edit…"},
    {Msg::PlacesRemove, "Ta bort…", "Remove…"},
    {Msg::PlacesRemoveQuestion, "Ta bort platsen %1? Resorna behåller den klass och det ärende den gav dem.", "Remove the place %1? The trips keep the class and purpose it gave them."},
    {Msg::PlacesEmptyHint, "Inga platser har namn ännu. Högerklicka på kartan där platsen ligger för att lägga till den.", "No places are named yet. Right-click the map where a place lies to add it."},
    {Msg::VehicleTitle, "Fordon för enhet %1", "Vehicle of unit %1"},
    {Msg::VehicleRegistrationLabel, "Registreringsnummer:", "Registration:"},
    {Msg::VehicleKindLabel, "Slag:", "Kind:"},
    {Msg::VehicleFromLabel, "Från datum:", "From date:"},
    {Msg::VehicleFromFirstTrip, "från första resan", "from the first trip"},
    {Msg::VehicleNeedsRegistration, "Skriv fordonets registreringsnummer.", "Enter the vehicle's registration."},
    {Msg::VehicleColumnFrom, "Från", "From"},
    {Msg::VehicleColumnRegistration, "Registreringsnummer", "Registration"},
    {Msg::VehicleColumnKind, "Slag", "Kind"},
    {Msg::OdometerTitle, "Mätarställning för enhet %1", "Odometer of unit %1"},
    {Msg::OdometerDateLabel, "Datum:", "Date:"},
    {Msg::OdometerTimeLabel, "Klockslag (TT:MM):", "Time (HH:MM):"},
    {Msg::OdometerKmLabel, "Mätarställning (km):", "Reading (km):"},
    {Msg::OdometerNeedsDate, "Skriv dagen då mätaren lästes av.", "Enter the day the odometer was read."},
    {Msg::OdometerBadTime, "”%1” är inget klockslag; skriv TT:MM, t.ex. 07:45.", "“%1” is no time of day; write HH:MM, e.g. 07:45."},
    {Msg::OdometerBadKm, "”%1” är ingen mätarställning; skriv km från 0, t.ex. %2.", "“%1” is no odometer reading; write km from 0, e.g. %2."},
    {Msg::OdometerColumnWhen, "Avläst", "Read at"},
    {Msg::OdometerColumnKm, "km", "km"},
    {Msg::YearTitle, "Årets siffror", "Year figures"},
    {Msg::YearLabel, "År:", "Year:"},
    {Msg::YearUnitLabel, "Enhet %1", "Unit %1"},
    {Msg::YearPrintReport, "Skriv ut årsrapport…", "Print year report…"},
    {Msg::YearWritingReport, "Skriver årsrapporten…", "Writing the year report…"},
    {Msg::YearReportSaved, "Årsrapporten sparad i %1", "Year report saved to %1"},
});

// Each row sits at its constant's place, so a lookup is an index and a row
// out of order or missing stops the build.
constexpr bool InEnumOrder()
{
    // The index is compared with the constant's own number, so the first row must be constant 0,
    // the second constant 1 and so on. A row left out in the middle is found at the row after it,
    // whose number is then one too high. A row given twice is found at its second copy, whose
    // number is one too low.
    for (std::size_t i = 0; i < kTexts.size(); ++i)
        if (static_cast<std::size_t>(kTexts[i].msg) != i)
            return false;
    // The loop sees only rows that exist, so a table that merely ends too early would pass it.
    // Comparing the length with the number of constants catches a constant added at the end of Msg
    // without a row, and also a row too many.
    return kTexts.size() == kMessageCount;
}
// Without this check a constant added to Msg without its row would shift the messages after it
// without any sign. If one were put just before NoErrorsFound, asking for NoErrorsFound would read
// the next row and show "Klart!". Only the position is checked: whether the two wordings of a row
// carry the same %1 and %2 must be seen to by hand when a text is changed.
static_assert(InEnumOrder(), "the table's rows must follow the order of Msg, one for each constant");

// Finds the row of a message in constant time, with no search, which is correct only because the
// build has checked the order above. The reference points to static storage in both outcomes, so a
// caller may keep it for as long as the program runs.
const MessageText& Row(Msg msg)
{
    // Msg::End is no message: it shows as an empty text.
    static constexpr MessageText kNone{Msg::End, "", ""};
    // Msg does not turn into a number by itself, hence the cast. The result is unsigned, so the
    // one comparison with the table's size below is enough to keep the index inside the table.
    const auto i = static_cast<std::size_t>(msg);
    // A number past the last row gives the empty row and not a read outside the array. Both texts
    // of that row are empty, so Text and Swedish return an empty string for it without a test of
    // their own.
    return i < kTexts.size() ? kTexts[i] : kNone;
}

// First non-empty of the given variables, as QLocale::system() reads them.
QByteArray LocaleVariable() {
    // The order is the precedence: LC_ALL overrides LC_MESSAGES, which overrides LANG. With
    // LC_ALL=C and LANG=sv_SE.UTF-8 the answer is "C", and the tool speaks English. LC_MESSAGES is
    // the category asked for, since the locale found here also chooses the language of the texts;
    // a variable such as LC_TIME has no say.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        // qgetenv gives an empty array both for a variable that is not set and for one set to
        // nothing, so the test below passes over both in the same way.
        QByteArray value = qgetenv(name);
        // An empty LC_ALL must not hide the variables after it: with LC_ALL= and LANG=sv_SE.UTF-8
        // the loop goes on and returns "sv_SE.UTF-8". The value is returned as it stands, codeset
        // and modifier included; the caller cuts those off.
        if (!value.isEmpty()) return value;
    }
    // None of the three is set to anything. LocaleFromEnvironment takes the empty name as the C
    // locale, which leads to English texts.
    return {};
}

}  // namespace

// Gives the whole table for walking through, as a view and not a copy. The table is static, so the
// span stays valid for the whole run, and the position in it equals the number of the message. The
// rows come raw: an empty English text is passed on as empty, and a reader who wants what the user
// sees must fall back to the Swedish column, as Text does.
std::span<const MessageText> MessageTexts() {
    return kTexts;
}

// Builds a locale from the first locale variable that has a value, cut down to its language and
// territory: "sv_SE.UTF-8" and "sv_SE@euro" both become sv_SE. The environment is read anew at
// each call, so a variable changed in between changes the answer. The result can be a locale for
// which there are no texts, such as de_DE; it still carries German number and date formats, while
// LanguageForLocale answers English for it.
QLocale LocaleFromEnvironment() {
    // A copy of its own, since the name is shortened in place below.
    QByteArray name = LocaleVariable();
    // language[_territory][.codeset][@modifier]: only language and territory count.
    const qsizetype cut = name.indexOf('.') >= 0 ? name.indexOf('.') : name.indexOf('@');
    // The cut is -1 when the name has neither a dot nor an at sign, as in "sv_SE", and the name is
    // then kept whole. In "sv_SE.UTF-8@euro" the cut falls at the dot, which takes the modifier
    // away along with the codeset.
    if (cut >= 0) name.truncate(cut);
    // This must come after the cut, so that "C.UTF-8" has become "C" and is recognised here. The
    // empty name covers both no variable at all and a value that starts with its codeset, such as
    // ".UTF-8", of which nothing is left. All of these mean plain formats that belong to no
    // country.
    if (name.isEmpty() || name == "C" || name == "POSIX") return QLocale::c();
    // QLocale takes the language and territory with an underscore between them, which is just what
    // is left of the name by now. A name it cannot make sense of gives the C locale, not an error,
    // so a misspelt variable ends in English texts and does not stop the program.
    return QLocale(QString::fromLatin1(name));
}

// Maps any locale to one of the two languages the table has columns for. Only the language part
// counts, not the territory, so sv_FI gives Swedish just as sv_SE does.
Language LanguageForLocale(const QLocale& locale) {
    // Everything that is not Swedish is English, the C locale included. A third language would
    // need a case here as well as a column in the table and a branch in Text.
    return locale.language() == QLocale::Swedish ? Language::Swedish : Language::English;
}

// Gives the wording for this catalogue's language with its place markers still in it: %1, %2 and
// the like are for the caller to fill, and %p in the progress texts is left for the progress bar.
// QString::arg fills markers by number and not by position, which lets a translation put %2 before
// %1. Both wordings of a row must therefore use a number for the same value. Msg::End gives an
// empty text.
QString Catalogue::Text(Msg msg) const {
    // Held by reference, as the row is in static storage either way; nothing of the table is
    // copied but the one text returned.
    const MessageText& row = Row(msg);
    // Both conditions are needed. Without the test for an empty text, English users would see
    // nothing at all where a row has one wording for both languages. With it, RepairLogButton
    // gives "Repair log" in English, while Done, whose English is empty, goes on to the line below
    // and gives "Klart!". The table's texts hold letters such as å and signs such as "…" as UTF-8,
    // so they must be decoded as that and not as Latin-1.
    if (language_ == Language::English && *row.english != '\0') return QString::fromUtf8(row.english);
    // Reached for Swedish, and for English where the row has no English text. The column's name is
    // no promise about its language: SettingsFileMissing holds an English sentence here, which is
    // thus shown to Swedish users too.
    return QString::fromUtf8(row.swedish);
}

// Gives the first wording whatever the language, for text that must not change with the user's
// locale. It is static and so needs no catalogue and looks at no language_. For a row whose
// English is empty it returns the same as Text does in either language.
QString Catalogue::Swedish(Msg msg) {
    // Goes through Row like Text does, so Msg::End or a number outside the table gives an empty
    // string here too.
    return QString::fromUtf8(Row(msg).swedish);
}

}  // namespace lumvik
