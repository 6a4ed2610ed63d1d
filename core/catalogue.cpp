#include "core/catalogue.h"

#include <QByteArray>
#include <QtGlobal>
#include <array>

namespace lumvik {

namespace {

using enum EntryGroup;

constexpr std::array kEntries = std::to_array<CatalogueEntry>({
    // The window's caption, as delivered (the title itself shows the build's
    // version), and its controls, by object name. The form file holds only
    // the layout.
    {Form, "MainWindow", "Lumvik Logger Repair, 1.92", ""},
    {Form, "repairButton", "Reparera Körjournal", "Repair log"},
    {Form, "dumpButton", "Sänd Flash och EEPROM data till Varnholt", "Send Flash and EEPROM data to Varnholt"},
    {Form, "eraseButton", "Radera Körjournal", "Erase logger"},
    {Form, "restoreButton", "Återställ en tidigare körjournal", ""},
    {Form, "fullEraseCheck", "Gör fullständig överskrivning av gammal data (omöjligt att återställa)", "Make full erase of logger memory area (not possible to restore)"},
    {Form, "wholeMemoryCheck", "Sök efter data i hela körjournalsminnet", ""},
    {Form, "minSpeedLabel", "Lägsta tillåtna medelhastighet (km/t)", "Lowest allowed averagespeed (km/h)"},
    {Form, "minDistanceLabel", "Kortast tillåtna körsträcka (meter)", "Shortest allowed distance (meters)"},
    {Form, "dumpNote", "Denna knapp gör en kopia av all data i enheten och skickar till Varnholt", "This button makes a copy of all data and sends it to Varnholt"},
    {Form, "restoreNote", "Raderar befintlig körjournal och försöker ta fram tidigare körjournaldata", ""},
    {Form, "maxSpeedLabel", "Högsta tillåtna medelhastighet (km/t)", ""},
    {Message, "IDS_0", "Ansluter till ftp server...", "Connecting to ftp server..."},
    {Message, "IDS_1", "Kan ej läsa från Lumvik's seriella eeprom", "Could not read Lumvik's serial eeprom"},
    {Message, "IDS_2", "Finns ingen körjournaldata", "No logger data"},
    {Message, "IDS_3", "Kan ej läsa från flashminnet.", ""},
    {Message, "IDS_4", "Antal poster med körjournaldata: ", ""},
    {Message, "IDS_5", "Start adress för Loggerdata: ", ""},
    {Message, "IDS_6", "Reserverat utrymme för körjournal (antal poster): ", ""},
    {Message, "IDS_7", "Kan ej läsa körjournaldata.", ""},
    {Message, "IDS_8", "Hoppar över oväntad slutpunkt, index ", ""},
    {Message, "IDS_9", "Trippmätare (startpunkt) är inte noll, index: ", ""},
    {Message, "IDS_10", "Tidstämpel på startpunkten ligger före föregående slutpunkt, index: ", "Timestamp on the startingpoint is before previous endpoint, index:"},
    {Message, "IDS_11", "Varning: Slutpunkt efterföljs av ytterligare slutpunkt, index: ", "Warning: Endpoint follows by one more endpoint, index:"},
    {Message, "IDS_12", "Slutpunktens tidpunkt ligger före Startpunkten, index ", "Endpoint timestamp is before Startpoint, index"},
    {Message, "IDS_13", "Avståndet mellan start och slutpunkt (", "straight distance between start and endpoint ("},
    {Message, "IDS_14", "km) är längre än körsträckan (", "km) is longer than travel distance ( "},
    {Message, "IDS_15", "km), index ", "km), index"},
    {Message, "IDS_16", "Allt för kort körsträcka, index ", "Too short travel distance, index"},
    {Message, "IDS_17", "Otillåten medelhastighet (", "Invalid average speed ("},
    {Message, "IDS_18", "), index: ", "), index: "},
    {Message, "IDS_19", "Justerar ogiltig specialpunkt till startpunkt, index: ", "Adjusting invalid specialpont to startpoint, index:"},
    {Message, "IDS_20", "Ogiltiga koordinater, på slutpunkt, index: ", "Ivalid coorinates, index: "},
    {Message, "IDS_21", "Ogiltig körsträcka, på slutpunkt, index: ", ""},
    {Message, "IDS_22", "Ogiltigt datum/tid, på slutpunkt, index: ", ""},
    {Message, "IDS_23", "Varning: Ingen slutpunkt efterföljs startpunkt, index: ", ""},
    {Message, "IDS_24", "Ogiltiga koordinater, på startpunkt, index: ", ""},
    {Message, "IDS_25", "Ogiltig körsträcka, på startpunkt, index: ", ""},
    {Message, "IDS_26", "Ogiltigt datum/tid, på startpunkt, index: ", ""},
    {Message, "IDS_27", "Antal fel funna: ", ""},
    {Message, "IDS_28", "Återställer körjournal...", ""},
    {Message, "IDS_29", "Kan ej programmera Flashminnet.", ""},
    {Message, "IDS_30", "Kan ej programmera eeprom.", ""},
    {Message, "IDS_31", "Inga fel funna!", ""},
    {Message, "IDS_32", "Klart!", ""},
    {Message, "IDS_33", "Hittar ingen Navimotra eller Lumvik", ""},
    {Message, "IDS_34", "Navimotra", ""},
    {Message, "IDS_35", "Lumvik", ""},
    {Message, "IDS_36", ", Firmware ", ""},
    {Message, "IDS_37", ", ansluten...", ""},
    {Message, "IDS_38", "Det här programmet stödjer inte Navimotra, vänligen använd Navimotra Updater istället", ""},
    {Message, "IDS_39", "Din enhet saknar körjournal", ""},
    {Message, "IDS_40", "Hämtar ID...", ""},
    // Shown when reading the unit's ID fails; "Kan hämta" would read as success.
    {Message, "IDS_41", "Kan ej hämta enhetens ID", ""},
    {Message, "IDS_42", "ID: ", ""},
    {Message, "IDS_43", "Läser EEPROM...", ""},
    {Message, "IDS_44", "Justerat startdatum från ", ""},
    {Message, "IDS_45", "Läser Flash...", ""},
    {Message, "IDS_46", "Page size =", ""},
    {Message, "IDS_47", "Kan ej läsa flashminnet.", ""},
    {Message, "IDS_48", ".LumvikEEFlash", ""},
    {Message, "IDS_49", "Vi är anslutna till servern", ""},
    {Message, "IDS_50", "Startar filöverföring...", ""},
    {Message, "IDS_51", "Uppladdning av data lyckat!", ""},
    {Message, "IDS_52", "Filnamn: ", ""},
    {Message, "IDS_53", "Kunde ej ladda upp data", ""},
    {Message, "IDS_54", "FTP sessionen avslutad", ""},
    {Message, "IDS_55", "Kunde ej avsluta FTP sessionen korrekt", ""},
    {Message, "IDS_56", "Misslyckades att ansluta till ftp-server", ""},
    {Message, "IDS_57", " till ", ""},
    {Message, "IDS_58", "Justerat slutdatum från ", ""},
    {Message, "IDS_59", "Vill du verkligen radera körjournalen?", ""},
    {Message, "IDS_60", "Raderar...", ""},
    {Message, "IDS_61", "Programmet kräver firmware 0.8 eller nyare, uppdatera firmware först", ""},
    {Message, "IDS_65", "Kunde ej nollställa flashminnet i körjournalen", ""},

    // Fixed texts: one wording in both languages. %1, %2 take counts, dates
    // and names formatted for the locale.
    // The restore speaks Swedish in every language.
    {FixedText, "TXT_RESTORE_OVERWRITE_QUESTION", "Det finns befintlig körjournaldata, denna kommer att raderas om du fortsätter, vill du fortsätta?", ""},
    {FixedText, "TXT_OPERATION_CANCELLED", "Operationen avbruten", ""},
    {FixedText, "TXT_RESTORE_EXISTING_SPAN", "Befintlig körjournal har tidsspan: %1 --> %2", ""},
    {FixedText, "TXT_RESTORE_NOTHING_FOUND", "Hittade inga poster att återställa", ""},
    {FixedText, "TXT_RESTORE_FOUND", "Hittat %1st loggposter, med start från index %2", ""},
    {FixedText, "TXT_RESTORE_FOUND_SPAN", "Tidsspan: %1 --> %2", ""},
    {FixedText, "TXT_RESTORE_QUESTION", "Vill du återställa denna data på %1 loggposter?", ""},
    {FixedText, "TXT_RESTORING", "Återställer data...", ""},
    {FixedText, "TXT_RESTORE_NO_WHOLE_TRIP", "Ingen korrekt data finns att återställa", ""},
    {FixedText, "TXT_RESTORE_TOO_MANY", "För många poster att återställa (%1), enheten lämnas oförändrad", ""},
    {FixedText, "TXT_RESTORE_DONE", "Klart!", ""},
    // The repair's refusals to write back.
    {FixedText, "TXT_NO_RECORD_PASSED", "Inga poster klarade kontrollerna, enheten lämnas oförändrad", ""},
    {FixedText, "TXT_REPAIR_TOO_MANY", "För många poster att spara (%1), enheten lämnas oförändrad", ""},
    // The service server settings, shown as errors before a memory dump.
    // %1 in the file texts is TXT_SETTINGS_FILE; in the key texts %1 is the
    // key and %2 is TXT_SETTINGS_FILE.
    {FixedText, "TXT_SETTINGS_FILE", "service server settings file %1", ""},
    {FixedText, "TXT_SETTINGS_MISSING", "The %1 does not exist; it must hold the keys host, user and password.", ""},
    {FixedText, "TXT_SETTINGS_UNREADABLE", "The %1 cannot be read.", ""},
    {FixedText, "TXT_SETTINGS_NOT_KEY_VALUE", "The %1 cannot be read as key=value lines.", ""},
    {FixedText, "TXT_SETTINGS_KEY_MISSING", "The key \"%1\" is missing in the %2.", ""},
    {FixedText, "TXT_SETTINGS_KEY_NOT_SCRAMBLED", "The key \"%1\" in the %2 is not a scrambled value (an even number of hexadecimal digits, at least 4).", ""},
    {FixedText, "TXT_SETTINGS_KEY_DAMAGED", "The key \"%1\" in the %2 is damaged: its length byte does not match the number of characters it holds.", ""},
    {FixedText, "TXT_SETTINGS_HOST_NOT_A_SERVER", "The key \"host\" in the %1 does not name a server (host or host:port).", ""},
    {FixedText, "TXT_SETTINGS_USER_EMPTY", "The key \"user\" in the %1 is empty.", ""},
    // %1 the key, %2 TXT_SETTINGS_FILE, %3 and %4 the two line numbers.
    {FixedText, "TXT_SETTINGS_KEY_TWICE", "The key \"%1\" is given twice in the %2, on lines %3 and %4.", ""},
    // A warning, not an error: %1 TXT_SETTINGS_FILE, %2 the file's path.
    {FixedText, "TXT_SETTINGS_OPEN_TO_OTHERS", "Warning: the %1 can be read or changed by other users; make it yours alone with \"chmod 600 %2\".", ""},
    {FixedText, "TXT_HOST_NOT_A_SERVER", "The service server's host setting does not name a server.", ""},

    // The safety net: backups before writes, undo, interrupted writes, the
    // port lock and the window's File menu; both languages.
    {Message, "SAFE_BACKUP_FAILED", "Ingen säkerhetskopia kunde sparas, så inget skrevs till enheten: %1",
     "No backup could be stored, so nothing was written to the unit: %1"},
    // %1 the backup's time, %2 its operation (OPERATION_...): what plain undo puts back.
    {Message, "SAFE_INTERRUPTED", "En tidigare skrivning till denna enhet avbröts (%2 %1). \"lumvik-cli undo\" lägger tillbaka enheten som den var före %2 %1.",
     "An earlier write to this unit was interrupted (the %2 of %1). \"lumvik-cli undo\" puts the unit back as it was before the %2 of %1."},
    {Message, "SAFE_PORT_IN_USE", "Porten används av ett annat program", "port in use by another program"},
    {Message, "UNDO_NO_BACKUP", "Det finns ingen säkerhetskopia av denna enhet.", "There is no backup of this unit."},
    {Message, "UNDO_BAD_FILE", "Säkerhetskopian kan inte läsas: %1", "The backup cannot be read: %1"},
    {Message, "UNDO_OTHER_UNIT", "Säkerhetskopian gäller en annan enhet (ID %1, denna enhet har ID %2); inget skrivs.",
     "The backup belongs to another unit (ID %1, this unit has ID %2); nothing is written."},
    {Message, "UNDO_OTHER_GEOMETRY", "Säkerhetskopian passar inte enhetens minne; inget skrivs.",
     "The backup does not fit this unit's memory; nothing is written."},
    {Message, "UNDO_FROM", "Lägger tillbaka säkerhetskopian från %1 (%2)", "Putting back the backup of %1 (%2)"},
    {Message, "UNDO_FLASH", "Flashminnet återskrivet: %1 byte från adress %2", "Flash written back: %1 bytes from address %2"},
    {Message, "UNDO_EEPROM", "Eeprom återskrivet, poster i flashminnet: %1 (och enhetens aktuella punkt)",
     "EEPROM written back, records in the flash: %1 (and the unit's current point)"},
    {Message, "UNDO_QUESTION", "Lägga tillbaka enheten som den var före %2 %1?", "Put the unit back as it was before the %2 of %1?"},
    {Message, "MENU_FILE", "&Arkiv", "&File"},
    {Message, "MENU_UNDO", "Ångra senaste ändringen…", "Undo last change…"},
    {Message, "MENU_BACKUPS", "Säkerhetskopior…", "Backups…"},
    {Message, "CLOSE_WHEN_DONE", "Fönstret stängs när åtgärden är klar.", "The window will close when the operation has ended."},
    {Message, "CLOSE_CANCEL_QUESTION", "Åtgärden har ännu inte skrivit något till enheten. Avbryta den nu?",
     "The operation has not written anything to the unit yet. Cancel it now?"},
    {Message, "UNDO_NOW_BUTTON", "Ångra nu", "Undo now"},
    {Message, "CONTINUE_BUTTON", "Fortsätt", "Continue"},
    {Message, "SAFE_PAST_AREA_END", "Skrivningen skulle nå förbi körjournalens område i flashminnet (slut %1); flashminnet lämnas oförändrat.",
     "The write would reach past the end of the trip log's area in the flash memory (end %1); the flash memory is left unchanged."},
    {Message, "SAFE_FOLDER_FAILED", "Mappen med säkerhetskopior kan inte öppnas: %1", "The backup folder cannot be opened: %1"},

    // The repair's dry run and the journal export; both languages.
    {Message, "REPAIR_DRY_RUN", "Provkörning: %1 poster skulle behållas och skrivas, inget skrivs.",
     "Dry run: %1 records would be kept and written; nothing is written."},
    {Message, "EXPORT_WRITE_FAILED", "Körjournalen kunde inte skrivas ut.", "The journal could not be written out."},

    // The window's journal export and service dumps, and the texts for a
    // dump that cannot reach the service server; both languages. %1 in the
    // upload sentences is the server as host:port.
    {Message, "MENU_EXPORT", "Exportera körjournal…", "Export journal…"},
    {Message, "MENU_OPEN_DUMP", "Öppna servicedump…", "Open service dump…"},
    {Message, "MENU_CLOSE_DUMP", "Stäng servicedump", "Close service dump"},
    {Message, "EXPORT_DIALOG_TITLE", "Exportera körjournal", "Export journal"},
    {Message, "EXPORT_CANNOT_WRITE", "Filen %1 kan inte skrivas: %2", "The file %1 cannot be written: %2"},
    {Message, "EXPORT_SAVED", "Körjournalen sparad i %1", "Journal saved to %1"},
    {Message, "OPEN_DUMP_DIALOG_TITLE", "Öppna servicedump", "Open service dump"},
    {Message, "DUMP_FILE_FILTER", "Servicedump (*.LumvikEEFlash)", "Service dump (*.LumvikEEFlash)"},
    {Message, "DUMP_OPEN_FAILED", "Servicedumpen %1 kan inte öppnas: %2", "The service dump %1 cannot be opened: %2"},
    {Message, "DUMP_TITLE", "%1 – %2 (servicedump, skrivskyddad)", "%1 – %2 (service dump, read-only)"},
    {Message, "UPLOAD_COULD_NOT_CONNECT", "Kunde inte ansluta till serviceservern %1.",
     "Could not connect to the service server %1."},
    {Message, "UPLOAD_HOST_NOT_FOUND", "Serviceservern %1 kunde inte hittas (okänt värdnamn).",
     "The service server %1 could not be found (unknown host name)."},
    {Message, "UPLOAD_LOGIN_REFUSED", "Serviceservern %1 nekade inloggningen (fel användarnamn eller lösenord).",
     "The service server %1 refused the login (user name or password wrong)."},
    {Message, "UPLOAD_TIMED_OUT", "Serviceservern %1 svarade inte i tid.", "The service server %1 did not answer in time."},
    {Message, "UPLOAD_CONNECTION_LOST", "Förbindelsen med serviceservern %1 bröts.",
     "The connection to the service server %1 was lost."},
    {Message, "UPLOAD_REFUSED", "Serviceservern %1 tog inte emot överföringen.",
     "The service server %1 did not accept the transfer."},
    {Message, "UPLOAD_STOPPED", "Överföringen till serviceservern %1 avbröts.",
     "The transfer to the service server %1 was stopped."},
    {Message, "UPLOAD_FAILED", "Överföringen till serviceservern %1 misslyckades.",
     "The transfer to the service server %1 failed."},
    {Message, "UPLOAD_DETAIL", "Teknisk information: %1", "Technical details: %1"},
    {Message, "SETTINGS_MISSING_HELP",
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
    {Message, "DIALOG_TITLE_WARNING", "Varning", "Warning"},
    {Message, "DIALOG_TITLE_ERROR", "Fel", "Error"},
    {Message, "DIALOG_TITLE_CONFIRM", "Bekräfta", "Confirm"},
    {Message, "MENU_QUIT", "Avsluta", "Quit"},
    {Message, "MENU_HELP", "&Hjälp", "&Help"},
    {Message, "MENU_ABOUT", "Om Lumvik Logger Repair", "About Lumvik Logger Repair"},
    {Message, "ABOUT_TEXT",
     "<p><b>Lumvik Logger Repair %1</b></p><p>Reparerar, raderar och återställer körjournalen i en Lumvik-enhet.</p>"
     "<p>Licens: ingen licens har getts; alla rättigheter förbehålls upphovsrättsinnehavarna.</p>"
     "<p>Säkerhetskopior sparas i:<br>%2</p><p>Handbok: <code>man lumvik-repair</code></p>",
     "<p><b>Lumvik Logger Repair %1</b></p><p>Repairs, erases and restores the trip log of a Lumvik unit.</p>"
     "<p>Licence: no licence has been granted; all rights are reserved by the copyright holders.</p>"
     "<p>Backups are kept in:<br>%2</p><p>Manual: <code>man lumvik-repair</code></p>"},
    {Message, "BACKUPS_TITLE", "Säkerhetskopior", "Backups"},
    {Message, "BACKUPS_COLUMN_TIME", "Tid", "Time"},
    {Message, "BACKUPS_COLUMN_UNIT", "Enhetens ID", "Unit ID"},
    {Message, "BACKUPS_COLUMN_OPERATION", "Åtgärd", "Operation"},
    {Message, "BACKUPS_COLUMN_STATE", "Tillstånd", "State"},
    {Message, "BACKUPS_COLUMN_SIZE", "Storlek", "Size"},
    {Message, "BACKUPS_NONE", "Inga säkerhetskopior i %1", "No backups in %1"},
    {Message, "BACKUPS_UNDO_SELECTED", "Ångra denna…", "Undo this one…"},
    {Message, "BACKUPS_OPEN_FOLDER", "Öppna mapp", "Open folder"},
    {Message, "BACKUP_OPERATION_REPAIR", "reparation", "repair"},
    {Message, "BACKUP_OPERATION_ERASE", "radering", "erase"},
    {Message, "BACKUP_OPERATION_FULL_ERASE", "fullständig radering", "full erase"},
    {Message, "BACKUP_OPERATION_RESTORE", "återställning", "restore"},
    {Message, "BACKUP_OPERATION_UNDO", "ångring", "undo"},
    {Message, "PROGRESS_READING", "Läser %p %", "Reading %p%"},
    {Message, "PROGRESS_WRITING", "Skriver %p %", "Writing %p%"},
    {Message, "PROGRESS_SENDING", "Skickar %p %", "Sending %p%"},
    {Message, "WRITE_FAILED_WHILE_CLOSING",
     "Skrivningen till enheten slutade inte väl, så fönstret stängs inte. Enheten behöver åtgärdas; loggen visar vad som hände.",
     "The write to the unit did not end well, so the window stays open. The unit needs attention; the log shows what happened."},
    {Message, "NO_UNIT_PORT_MISSING", "Porten %1 finns inte.", "The port %1 does not exist."},
    {Message, "NO_UNIT_NO_PERMISSION",
     "Du får inte öppna porten %1. Installera paketets udev-regel (60-lumvik.rules) och koppla in enheten igen.",
     "You may not open the port %1. Install the package's udev rule (60-lumvik.rules) and plug the unit in again."},
    {Message, "NO_UNIT_PORT_IN_USE", "Porten %1 används av ett annat program.", "The port %1 is in use by another program."},
    {Message, "NO_UNIT_CANNOT_OPEN", "Porten %1 kan inte öppnas: %2", "The port %1 cannot be opened: %2"},
    {Message, "NO_UNIT_NOTHING_BEHIND_FTDI", "Ingen enhet svarade på %1; försök utan --via-ftdi.",
     "No unit answered on %1; try again without --via-ftdi."},
    {Message, "SAFE_INTERRUPTED_UNDO_NOW",
     "En tidigare skrivning till denna enhet avbröts (%2 %1). Välj \"Ångra nu\" för att lägga tillbaka enheten som den var före %2 %1.",
     "An earlier write to this unit was interrupted (the %2 of %1). Choose \"Undo now\" to put the unit back as it was before the %2 of %1."},
    // The journal window, its trip table, map and speed profile, the repair
    // preview and the printed journal; both languages. Findings are short
    // phrases for the trip table's check column.
    {Message, "MENU_VIEW_JOURNAL", "Visa körjournal…", "View journal…"},
    {Message, "JOURNAL_WINDOW_TITLE", "Körjournal – %1", "Journal – %1"},
    {Message, "JOURNAL_READING", "Läser körjournalen…", "Reading the journal…"},
    {Message, "JOURNAL_READ_FAILED", "Körjournalen kunde inte läsas.", "The journal could not be read."},
    {Message, "JOURNAL_READ_AGAIN", "Läs om", "Read again"},
    {Message, "JOURNAL_CANCEL", "Avbryt", "Cancel"},
    {Message, "JOURNAL_FROM", "Från", "From"},
    {Message, "JOURNAL_TO", "Till", "To"},
    {Message, "JOURNAL_ONLY_FINDINGS", "Bara resor med fel", "Only trips with findings"},
    {Message, "JOURNAL_PREVIEW_REPAIR", "Förhandsgranska reparation", "Preview repair"},
    {Message, "JOURNAL_REPAIR_NOW", "Reparera nu…", "Repair now…"},
    {Message, "JOURNAL_PRINT", "Skriv ut körjournal…", "Print journal…"},
    {Message, "JOURNAL_REPAIR_QUESTION",
     "Reparera körjournalen i enheten nu? %1 av %2 poster behålls, resten tas bort. En säkerhetskopia sparas först.",
     "Repair the unit's journal now? %1 of %2 records are kept, the rest is removed. A backup is stored first."},
    {Message, "JOURNAL_DATE_PLACEHOLDER", "ÅÅÅÅ-MM-DD", "YYYY-MM-DD"},
    {Message, "JOURNAL_PREVIEW_RESULT", "Förhandsgranskning: %1 av %2 poster skulle behållas (%3 fel); inget skrivs.",
     "Preview: %1 of %2 records would be kept (%3 findings); nothing is written."},
    {Message, "JOURNAL_SUMMARY", "%1 resor, %2 km, %3 – %4", "%1 trips, %2 km, %3 – %4"},
    {Message, "JOURNAL_MONTH_SUMMARY", "%1: %2 resor, %3 km", "%1: %2 trips, %3 km"},
    {Message, "JOURNAL_SPEED_PROFILE", "Medelhastighet mellan punkterna (km/t)", "Average speed between points (km/h)"},
    {Message, "JOURNAL_NO_TRIP_SELECTED", "Välj en resa i tabellen", "Select a trip in the table"},
    {Message, "JOURNAL_COLUMN_TRIP", "Resa", "Trip"},
    {Message, "JOURNAL_COLUMN_DATE", "Datum", "Date"},
    {Message, "JOURNAL_COLUMN_START", "Start", "Start"},
    {Message, "JOURNAL_COLUMN_END", "Slut", "End"},
    {Message, "JOURNAL_COLUMN_DURATION", "Tid", "Duration"},
    {Message, "JOURNAL_COLUMN_DISTANCE", "Sträcka (km)", "Distance (km)"},
    {Message, "JOURNAL_COLUMN_STRAIGHT", "Fågelvägen (km)", "Straight line (km)"},
    {Message, "JOURNAL_COLUMN_AVERAGE", "Medel (km/t)", "Average (km/h)"},
    {Message, "JOURNAL_COLUMN_POINTS", "Punkter", "Points"},
    {Message, "JOURNAL_COLUMN_CHECK", "Kontroll", "Check"},
    {Message, "TRIP_KEPT", "Behålls", "Kept"},
    {Message, "TRIP_POINTS_DROPPED", "Punkter tas bort: %1", "Points dropped: %1"},
    {Message, "TRIP_DROPPED", "Resan tas bort: %1", "Trip dropped: %1"},
    {Message, "FINDING_OUTSIDE_TRIP", "punkt utanför en resa", "point outside a trip"},
    {Message, "FINDING_START_TRIP_METER_NOT_ZERO", "trippmätaren är inte noll vid start", "start trip meter not zero"},
    {Message, "FINDING_START_BEFORE_PREVIOUS_END", "start före förra resans slut", "starts before the previous end"},
    {Message, "FINDING_INVALID_START_POSITION", "ogiltig startposition", "invalid start position"},
    {Message, "FINDING_INVALID_START_TRIP_METER", "ogiltig trippmätare vid start", "invalid start trip meter"},
    {Message, "FINDING_INVALID_START_TIME", "ogiltig starttid", "invalid start time"},
    {Message, "FINDING_START_DATE_CORRECTED", "startdatum justerat", "start date corrected"},
    {Message, "FINDING_INVALID_POSITION", "ogiltig position", "invalid position"},
    {Message, "FINDING_INVALID_TRIP_METER", "ogiltig trippmätare", "invalid trip meter"},
    {Message, "FINDING_INVALID_TIME", "ogiltig tid", "invalid time"},
    {Message, "FINDING_END_DATE_CORRECTED", "slutdatum justerat", "end date corrected"},
    {Message, "FINDING_END_BEFORE_START", "slutar före start", "ends before start"},
    {Message, "FINDING_STRAIGHT_LINE_TOO_LONG", "fågelvägen längre än körsträckan", "straight line too long"},
    {Message, "FINDING_TOO_SHORT", "för kort körsträcka", "too short"},
    {Message, "FINDING_SPEED_TOO_LOW", "för låg medelhastighet", "speed too low"},
    {Message, "FINDING_SPEED_TOO_HIGH", "för hög medelhastighet", "speed too high"},
    {Message, "FINDING_SECOND_END_POINT", "ytterligare slutpunkt", "second end point"},
    {Message, "FINDING_SPECIAL_MADE_START", "specialpunkt blir startpunkt", "special point made start"},
    {Message, "FINDING_NO_FOLLOWING_POINT", "ingen godkänd punkt efter start", "no end point"},
    {Message, "REPORT_TITLE", "Körjournal", "Driving journal"},
    {Message, "REPORT_UNIT", "Enhet: %1", "Unit: %1"},
    {Message, "REPORT_PERIOD", "Period: %1 – %2", "Period: %1 – %2"},
    {Message, "REPORT_MADE", "Utskriven: %1", "Made: %1"},
    {Message, "REPORT_COLUMN_DATE", "Datum", "Date"},
    {Message, "REPORT_COLUMN_START", "Start", "Start"},
    {Message, "REPORT_COLUMN_END", "Slut", "End"},
    {Message, "REPORT_COLUMN_FROM", "Från (lat, lon)", "From (lat, lon)"},
    {Message, "REPORT_COLUMN_TO", "Till (lat, lon)", "To (lat, lon)"},
    {Message, "REPORT_COLUMN_KM", "km", "km"},
    {Message, "REPORT_COLUMN_PURPOSE", "Ärende", "Purpose"},
    {Message, "REPORT_COLUMN_NOTE", "Anteckning", "Note"},
    {Message, "REPORT_MONTH_TOTAL", "Summa %1", "Total %1"},
    {Message, "REPORT_GRAND_TOTAL", "Totalt", "Grand total"},
    {Message, "REPORT_PAGE", "Sida %1 av %2", "Page %1 of %2"},
    {Message, "REPORT_WRITE_FAILED", "Rapporten kunde inte skrivas: %1", "The report could not be written: %1"},
    {Message, "REPORT_SAVED", "Körjournalen sparad i %1", "Journal saved to %1"},
    {Message, "REPORT_PDF_FILTER", "PDF (*.pdf)", "PDF (*.pdf)"},
    // Trustworthy backups: operation names as the texts use them, the
    // states a backup can be in, undo's refusals and choices, the full
    // erase's question; both languages.
    {Message, "OPERATION_REPAIR", "reparationen", "repair"},
    {Message, "OPERATION_ERASE", "raderingen", "erase"},
    {Message, "OPERATION_ERASE_FULL", "den fullständiga raderingen", "full erase"},
    {Message, "OPERATION_RESTORE", "återställningen", "restore"},
    {Message, "OPERATION_UNDO", "ångringen", "undo"},
    {Message, "BACKUP_STATE_COMPLETE", "fullständig", "complete"},
    {Message, "BACKUP_STATE_INTERRUPTED", "avbruten", "interrupted"},
    {Message, "BACKUP_STATE_DAMAGED", "skadad", "damaged"},
    {Message, "BACKUP_STATE_NOT_UNDOABLE", "kan inte ångras (fullständig radering)", "not undoable (full erase)"},
    {Message, "BACKUP_STATE_NOT_TRUSTED", "inte betrodd", "not trusted"},
    {Message, "UNDO_FULL_ERASE_REFUSED",
     "Säkerhetskopian är från före en fullständig radering, som inte sparar några körjournalsposter: den kan inte ångras. Inget skrivs.",
     "The backup was taken before a full erase, which keeps no trip records: it cannot be undone. Nothing is written."},
    // %1 the backup's file, %2 its state (BACKUP_STATE_...).
    {Message, "UNDO_PASSED_OVER", "Säkerhetskopian %1 hoppas över (%2).", "The backup %1 is passed over (%2)."},
    // %1 the backup's time, %2 its operation (OPERATION_...).
    {Message, "UNDO_FROM_INTERRUPTED", "Lägger tillbaka enheten som den var före den avbrutna %2 %1",
     "Putting the unit back as it was before the interrupted %2 of %1"},
    {Message, "ERASE_FULL_QUESTION",
     "Vill du verkligen radera körjournalen och skriva över hela dess område? Körjournalen kan inte återställas eller ångras efteråt.",
     "Do you really want to erase the journal and overwrite its whole area? The journal cannot be restored or undone afterwards."},
    // The export dialog's date range.
    {Message, "EXPORT_ONLY_TRIPS_STARTING_FROM", "Bara resor som börjar från", "Only trips starting from"},
    {Message, "EXPORT_RANGE_TO", "till och med", "up to and including"},

    {DialogCaption, "Warning", "Warning", ""},
    {DialogCaption, "Error", "Error", ""},
    {DialogCaption, "Information", "Information", ""},
    {DialogCaption, "Confirm", "Confirm", ""},
    {DialogCaption, "Yes", "&Yes", ""},
    {DialogCaption, "No", "&No", ""},
    {DialogCaption, "OK", "OK", ""},
    {DialogCaption, "Cancel", "Cancel", ""},
    {DialogCaption, "Abort", "&Abort", ""},
    {DialogCaption, "Retry", "&Retry", ""},
    {DialogCaption, "Ignore", "&Ignore", ""},
    {DialogCaption, "All", "&All", ""},
    {DialogCaption, "No To All", "N&o to All", ""},
    {DialogCaption, "Yes To All", "Yes to &All", ""},
    {DialogCaption, "Help", "&Help", ""},
});

const CatalogueEntry* Find(EntryGroup group, const QString& key) {
    for (const CatalogueEntry& e : kEntries) {
        if (e.group == group && key == QLatin1String(e.key)) return &e;
    }
    return nullptr;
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

std::span<const CatalogueEntry> CatalogueEntries() {
    return kEntries;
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

QString Catalogue::Lookup(EntryGroup group, const QString& key) const {
    const CatalogueEntry* e = Find(group, key);
    if (!e) return {};
    if (language_ == Language::English && *e->english != '\0') return QString::fromUtf8(e->english);
    return QString::fromUtf8(e->swedish);
}

QString Catalogue::GetTextOrDefault(const QString& key) const {
    // A fixed text has no English wording, so the same rule gives its one text.
    return Find(Message, key) ? Lookup(Message, key) : Lookup(EntryGroup::FixedText, key);
}

QString Catalogue::FixedText(const char* key) {
    const CatalogueEntry* e = Find(EntryGroup::FixedText, QLatin1String(key));
    return e ? QString::fromUtf8(e->swedish) : QString();
}

QString Catalogue::FormText(const QString& key) const {
    return Lookup(Form, key);
}

QString Catalogue::DialogCaption(const QString& key) const {
    return Lookup(EntryGroup::DialogCaption, key);
}

}  // namespace lumvik
