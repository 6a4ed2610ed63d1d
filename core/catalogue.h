#pragma once
// The message catalogue: every text the window and the operations show. Form
// texts, log messages and the standard dialog captions each have a Swedish and
// an (often empty) English text; Swedish is complete, and wherever English is
// missing the Swedish text is shown. Fixed texts are the same in both
// languages. The language is picked once from the locale at start-up.

#include <QLocale>
#include <QString>
#include <span>

namespace lumvik {

enum class Language { Swedish = 1, English = 2 };

enum class EntryGroup {
    Form,           // the window's caption and its controls' texts, keyed by object name
    Message,        // log and question texts, keyed IDS_0 … IDS_65
    FixedText,      // texts of one wording in both languages, keyed TXT_…
    DialogCaption,  // captions of the standard dialogs' buttons and titles
};

struct CatalogueEntry {
    EntryGroup group;
    const char* key;
    const char* swedish;  // UTF-8; for a fixed text, its one wording
    const char* english;  // UTF-8, empty when there is no English text (always for a fixed text)
};

// The whole compiled-in table.
std::span<const CatalogueEntry> CatalogueEntries();

// The start-up locale, read as the system locale is on Linux: LC_ALL, then
// LC_MESSAGES, then LANG; unset, empty, "C" and "POSIX" give the C locale.
QLocale LocaleFromEnvironment();

// Swedish when the locale's language is Swedish (any country), else English.
Language LanguageForLocale(const QLocale& locale);

class Catalogue {
public:
    explicit Catalogue(Language language = Language::Swedish) : language_(language) {}
    static Catalogue ForLocale(const QLocale& locale) { return Catalogue(LanguageForLocale(locale)); }
    static Catalogue FromEnvironment() { return ForLocale(LocaleFromEnvironment()); }

    // Message or fixed text of exactly this key: a message in the active
    // language, the Swedish text when that is empty; a fixed text as it is;
    // an empty text for an unknown key.
    QString GetTextOrDefault(const QString& key) const;

    // A fixed text, for code that has no catalogue at hand (the same in
    // every language); empty for an unknown key.
    static QString FixedText(const char* key);

    // Text of the window or one of its controls, by object name, in the
    // active language (same fallback rule as a message).
    QString FormText(const QString& key) const;

    // Caption of a standard dialog element ("Yes", "No To All", …) in the
    // active language (same fallback rule).
    QString DialogCaption(const QString& key) const;

private:
    QString Lookup(EntryGroup group, const QString& key) const;

    Language language_;
};

}  // namespace lumvik
