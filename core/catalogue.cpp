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
    {Message, "SAFE_INTERRUPTED", "En tidigare skrivning till denna enhet avbröts (%1, %2). Kör \"lumvik-cli undo\" för att lägga tillbaka enheten som den var före den.",
     "An earlier write to this unit was interrupted (%1, %2). Run \"lumvik-cli undo\" to put the unit back as it was before it."},
    {Message, "SAFE_PORT_IN_USE", "Porten används av ett annat program", "port in use by another program"},
    {Message, "UNDO_NO_BACKUP", "Det finns ingen säkerhetskopia av denna enhet.", "There is no backup of this unit."},
    {Message, "UNDO_BAD_FILE", "Säkerhetskopian kan inte läsas: %1", "The backup cannot be read: %1"},
    {Message, "UNDO_OTHER_UNIT", "Säkerhetskopian gäller en annan enhet (ID %1, denna enhet har ID %2); inget skrivs.",
     "The backup belongs to another unit (ID %1, this unit has ID %2); nothing is written."},
    {Message, "UNDO_OTHER_GEOMETRY", "Säkerhetskopian passar inte enhetens minne; inget skrivs.",
     "The backup does not fit this unit's memory; nothing is written."},
    {Message, "UNDO_FROM", "Lägger tillbaka säkerhetskopian från %1 (%2)", "Putting back the backup of %1 (%2)"},
    {Message, "UNDO_FLASH", "Flashminnet återskrivet: %1 byte från adress %2", "Flash written back: %1 bytes from address %2"},
    {Message, "UNDO_EEPROM", "Eeprom återskrivet, antal poster: %1", "EEPROM written back, record count: %1"},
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
