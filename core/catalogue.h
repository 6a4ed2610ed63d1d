#pragma once
// The message catalogue: every text the window and the operations show, by
// its constant (core/messages.h). Each has a Swedish and an (often empty)
// English text; Swedish is complete, and wherever English is missing the
// Swedish text is shown. The language is picked once from the locale at
// start-up.

#include <QLocale>
#include <QString>
#include <span>

#include "core/messages.h"

namespace lumvik {

enum class Language { Swedish = 1, English = 2 };

struct MessageText {
    Msg msg;
    const char* swedish;  // UTF-8; for a text of one wording, that wording
    const char* english;  // UTF-8, empty when there is no English text
};

// The whole compiled-in table, in the order of Msg.
std::span<const MessageText> MessageTexts();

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

    // The text in the active language; the Swedish text when the English
    // one is empty.
    QString Text(Msg msg) const;

    // The Swedish text, for code that has no catalogue at hand and shows a
    // text of one wording (the same in every language).
    static QString Swedish(Msg msg);

private:
    Language language_;
};

}  // namespace lumvik
