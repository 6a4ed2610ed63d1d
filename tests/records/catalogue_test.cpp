#include "core/catalogue.h"

#include <gtest/gtest.h>

#include <set>

#include "tests/support/env_guard.h"
#include "tests/support/qstring_print.h"

namespace lumvik {
namespace {

TEST(Catalogue, MessageLookupInTheActiveLanguageWithSwedishFallback) {
    struct Case {
        Language language;
        const char* key;
        const char* expected;
    };
    const Case cases[] = {
        {Language::English, "IDS_1", "Could not read Lumvik's serial eeprom"},
        {Language::Swedish, "IDS_1", "Kan ej läsa från Lumvik's seriella eeprom"},
        {Language::English, "IDS_3", "Kan ej läsa från flashminnet."},
        {Language::English, "IDS_14", "km) is longer than travel distance ( "},
        {Language::English, "IDS_15", "km), index"},
        {Language::English, "IDS_19", "Adjusting invalid specialpont to startpoint, index:"},
        {Language::English, "IDS_20", "Ivalid coorinates, index: "},
        {Language::Swedish, "IDS_18", "), index: "},
        {Language::Swedish, "IDS_57", " till "},
        {Language::Swedish, "IDS_41", "Kan ej hämta enhetens ID"},
        {Language::English, "IDS_41", "Kan ej hämta enhetens ID"},
        {Language::English, "IDS_65", "Kunde ej nollställa flashminnet i körjournalen"},
        // Unknown or not exactly matching keys give an empty text.
        {Language::Swedish, "IDS_62", ""},
        {Language::English, "ids_1", ""},
        {Language::Swedish, "IDS_1 ", ""},
        {Language::Swedish, "", ""},
    };
    for (const Case& c : cases) {
        const Catalogue catalogue(c.language);
        EXPECT_EQ(catalogue.GetTextOrDefault(QString::fromLatin1(c.key)), QString::fromUtf8(c.expected))
            << c.key << " in language " << int(c.language);
    }
}

TEST(Catalogue, EnglishCoversExactlyTheFirstMessagesAndThe10To20Range) {
    std::set<QString> english;
    for (int n : {0, 1, 2}) english.insert(QStringLiteral("IDS_%1").arg(n));
    for (int n = 10; n <= 20; ++n) english.insert(QStringLiteral("IDS_%1").arg(n));

    std::set<QString> keys;
    for (const CatalogueEntry& e : CatalogueEntries()) {
        if (e.group != EntryGroup::Message) continue;
        const QString key = QString::fromLatin1(e.key);
        EXPECT_TRUE(keys.insert(key).second) << "duplicate " << e.key;
        EXPECT_NE(*e.swedish, '\0') << e.key;
        EXPECT_EQ(*e.english != '\0', english.count(key) == 1) << e.key;
    }
    std::set<QString> expectedKeys;
    for (int n = 0; n <= 61; ++n) expectedKeys.insert(QStringLiteral("IDS_%1").arg(n));
    expectedKeys.insert(QStringLiteral("IDS_65"));
    EXPECT_EQ(keys, expectedKeys);
}

TEST(Catalogue, FormTextsSwitchOnlyWhereEnglishExists) {
    const Catalogue swedish(Language::Swedish);
    const Catalogue english(Language::English);
    EXPECT_EQ(english.FormText("Button1"), "Repair log");
    EXPECT_EQ(swedish.FormText("Button1"), QString::fromUtf8("Reparera Körjournal"));
    EXPECT_EQ(english.FormText("Button4"), QString::fromUtf8("Återställ en tidigare körjournal"));
    EXPECT_EQ(english.FormText("TForm1"), "Lumvik Logger Repair, 1.92");

    const char* const formKeys[] = {"TForm1", "Button1", "Button2", "Button3", "Button4",
                                    "CheckBox1", "CheckBox2", "Label1", "Label2", "Label3",
                                    "Label4", "Label5"};
    const std::set<QString> withoutEnglish = {"TForm1", "Button4", "CheckBox2", "Label4", "Label5"};
    for (const char* key : formKeys) {
        EXPECT_FALSE(swedish.FormText(key).isEmpty()) << key;
        EXPECT_EQ(Catalogue::EnglishFormText(key).isEmpty(), withoutEnglish.count(key) == 1) << key;
    }
    EXPECT_EQ(Catalogue::EnglishFormText("Label1"), "Lowest allowed averagespeed (km/h)");
}

TEST(Catalogue, DialogCaptionsAreTheSameInBothLanguages) {
    for (Language language : {Language::Swedish, Language::English}) {
        const Catalogue c(language);
        EXPECT_EQ(c.DialogCaption("Yes"), "&Yes");
        EXPECT_EQ(c.DialogCaption("No To All"), "N&o to All");
        EXPECT_EQ(c.DialogCaption("Yes To All"), "Yes to &All");
        EXPECT_EQ(c.DialogCaption("Information"), "Information");
        EXPECT_EQ(c.DialogCaption("Maybe"), "");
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
        EXPECT_EQ(Catalogue::FromEnvironment().language(), c.expected)
            << (c.lcAll ? c.lcAll : "-") << " " << (c.lcMessages ? c.lcMessages : "-") << " "
            << (c.lang ? c.lang : "-");
    }
    EXPECT_EQ(Catalogue::ForLocale(QLocale(QLocale::Swedish, QLocale::Finland)).language(),
              Language::Swedish);
    EXPECT_EQ(Catalogue::ForLocale(QLocale::c()).language(), Language::English);
}

}  // namespace
}  // namespace lumvik
