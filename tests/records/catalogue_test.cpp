#include "core/catalogue.h"

#include <gtest/gtest.h>

#include "tests/support/env_guard.h"
#include "tests/support/qstring_print.h"

namespace lumvik {
namespace {

// A few rows that matter, and the lookup rules: exact keys, the active
// language, Swedish where English is missing.
TEST(Catalogue, LookupInTheActiveLanguageWithSwedishFallback) {
    enum Kind { Message, Form, Caption };
    struct Case {
        Kind kind;
        Language language;
        const char* key;
        const char* expected;
    };
    const Case cases[] = {
        // A message in both languages, and one with a trailing blank that a
        // value follows.
        {Message, Language::Swedish, "IDS_1", "Kan ej läsa från Lumvik's seriella eeprom"},
        {Message, Language::English, "IDS_1", "Could not read Lumvik's serial eeprom"},
        {Message, Language::English, "IDS_14", "km) is longer than travel distance ( "},
        {Message, Language::Swedish, "IDS_57", " till "},
        // No English text: the Swedish one in both languages.
        {Message, Language::English, "IDS_41", "Kan ej hämta enhetens ID"},
        // A fixed text, looked up as a message: one wording in both.
        {Message, Language::Swedish, "TXT_RESTORE_FOUND", "Hittat %1st loggposter, med start från index %2"},
        {Message, Language::English, "TXT_RESTORE_FOUND", "Hittat %1st loggposter, med start från index %2"},
        // Form texts by object name; the caption entry keeps the text it was delivered with.
        {Form, Language::Swedish, "repairButton", "Reparera Körjournal"},
        {Form, Language::English, "repairButton", "Repair log"},
        {Form, Language::English, "restoreButton", "Återställ en tidigare körjournal"},
        {Form, Language::English, "MainWindow", "Lumvik Logger Repair, 1.92"},
        {Caption, Language::Swedish, "No To All", "N&o to All"},
        {Caption, Language::English, "Yes", "&Yes"},
        // Unknown or not exactly matching keys give an empty text, also
        // across the groups.
        {Message, Language::Swedish, "IDS_62", ""},
        {Message, Language::English, "ids_1", ""},
        {Message, Language::Swedish, "IDS_1 ", ""},
        {Message, Language::Swedish, "", ""},
        {Message, Language::Swedish, "repairButton", ""},
        {Form, Language::Swedish, "IDS_1", ""},
        {Form, Language::Swedish, "Button1", ""},
        {Caption, Language::English, "Maybe", ""},
    };
    for (const Case& c : cases) {
        const Catalogue catalogue(c.language);
        const QString key = QString::fromUtf8(c.key);
        const QString text = c.kind == Message ? catalogue.GetTextOrDefault(key)
                             : c.kind == Form  ? catalogue.FormText(key)
                                               : catalogue.DialogCaption(key);
        EXPECT_EQ(text, QString::fromUtf8(c.expected)) << c.key << " in language " << int(c.language);
    }
    EXPECT_EQ(Catalogue::FixedText("TXT_NO_RECORD_PASSED"),
              QString::fromUtf8("Inga poster klarade kontrollerna, enheten lämnas oförändrad"));
    EXPECT_EQ(Catalogue::FixedText("IDS_1"), "");
}

// Every entry is found by its key as it is written: no key hides another in
// its lookup, no fixed text has a second wording, and every entry has a text.
TEST(Catalogue, EveryEntryIsReachedByItsKey) {
    for (Language language : {Language::Swedish, Language::English}) {
        const Catalogue catalogue(language);
        for (const CatalogueEntry& e : CatalogueEntries()) {
            const QString key = QString::fromLatin1(e.key);
            const bool english = language == Language::English && *e.english != '\0';
            const QString expected = QString::fromUtf8(english ? e.english : e.swedish);
            EXPECT_FALSE(expected.isEmpty()) << e.key;
            switch (e.group) {
            case EntryGroup::Form:
                EXPECT_EQ(catalogue.FormText(key), expected) << e.key;
                break;
            case EntryGroup::Message:
                EXPECT_EQ(catalogue.GetTextOrDefault(key), expected) << e.key;
                break;
            case EntryGroup::FixedText:
                EXPECT_EQ(*e.english, '\0') << e.key;
                EXPECT_EQ(catalogue.GetTextOrDefault(key), expected) << e.key;
                EXPECT_EQ(Catalogue::FixedText(e.key), expected) << e.key;
                break;
            case EntryGroup::DialogCaption:
                EXPECT_EQ(catalogue.DialogCaption(key), expected) << e.key;
                break;
            }
        }
    }
}

TEST(Catalogue, LanguageFollowsTheLocaleVariables) {
    struct Case {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        Language expected;
    };
    const Case cases[] = {
        {nullptr, nullptr, "sv_SE.UTF-8", Language::Swedish},
        {nullptr, nullptr, "sv_FI@euro", Language::Swedish},
        {nullptr, nullptr, "en_US.UTF-8", Language::English},
        {nullptr, nullptr, "C", Language::English},
        {nullptr, nullptr, "de_DE.UTF-8", Language::English},
        {nullptr, nullptr, nullptr, Language::English},
        {"C", nullptr, "sv_SE.UTF-8", Language::English},
        {"sv_SE.UTF-8", "en_US.UTF-8", "en_US.UTF-8", Language::Swedish},
        {nullptr, "sv_SE.UTF-8", "en_US.UTF-8", Language::Swedish},
        {"", "", "sv_SE", Language::Swedish},
    };
    for (const Case& c : cases) {
        test::EnvGuard env;
        env.Set("LC_ALL", c.lcAll);
        env.Set("LC_MESSAGES", c.lcMessages);
        env.Set("LANG", c.lang);
        EXPECT_EQ(LanguageForLocale(LocaleFromEnvironment()), c.expected)
            << (c.lcAll ? c.lcAll : "-") << " " << (c.lcMessages ? c.lcMessages : "-") << " "
            << (c.lang ? c.lang : "-");
    }
    EXPECT_EQ(LanguageForLocale(QLocale(QLocale::Swedish, QLocale::Finland)), Language::Swedish);
    EXPECT_EQ(LanguageForLocale(QLocale::c()), Language::English);
}

}  // namespace
}  // namespace lumvik
