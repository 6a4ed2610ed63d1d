#include "core/catalogue.h"

#include <gtest/gtest.h>

#include "tests/support/env_guard.h"
#include "tests/support/qstring_print.h"

namespace lumvik {
namespace {

// A few rows that matter, and the lookup rules: the active language,
// Swedish where English is missing.
TEST(Catalogue, TextInTheActiveLanguageWithSwedishFallback) {
    struct Case {
        Language language;
        Msg msg;
        const char* expected;
    };
    const Case cases[] = {
        // A message in both languages, and one with a trailing blank that a
        // value follows.
        {Language::Swedish, Msg::CannotReadSerialEeprom, "Kan ej läsa från Lumvik's seriella eeprom"},
        {Language::English, Msg::CannotReadSerialEeprom, "Could not read Lumvik's serial eeprom"},
        {Language::English, Msg::KmIsLongerThanDriven, "km) is longer than travel distance ( "},
        {Language::Swedish, Msg::DateTo, " till "},
        // No English text: the Swedish one in both languages.
        {Language::English, Msg::CannotFetchUnitId, "Kan ej hämta enhetens ID"},
        {Language::English, Msg::FoundRecordsFromIndex, "Hittat %1st loggposter, med start från index %2"},
        // Control texts and dialog captions follow the same rule.
        {Language::Swedish, Msg::RepairLogButton, "Reparera Körjournal"},
        {Language::English, Msg::RepairLogButton, "Repair log"},
        {Language::English, Msg::RestoreEarlierLogButton, "Återställ en tidigare körjournal"},
        // The end marker is no message.
        {Language::Swedish, Msg::End, ""},
    };
    for (const Case& c : cases) {
        const Catalogue catalogue(c.language);
        EXPECT_EQ(catalogue.Text(c.msg), QString::fromUtf8(c.expected))
            << int(c.msg) << " in language " << int(c.language);
    }
    EXPECT_EQ(Catalogue::Swedish(Msg::NoRecordPassedChecks),
              QString::fromUtf8("Inga poster klarade kontrollerna, enheten lämnas oförändrad"));
    EXPECT_EQ(Catalogue::Swedish(Msg::CannotReadSerialEeprom), QString::fromUtf8("Kan ej läsa från Lumvik's seriella eeprom"));
}

// Every constant has its own row with a Swedish text, and the English one
// when it has one.
TEST(Catalogue, EveryMessageHasItsRow) {
    const auto texts = MessageTexts();
    ASSERT_EQ(texts.size(), kMessageCount);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const MessageText& row = texts[i];
        const Msg msg = static_cast<Msg>(i);
        EXPECT_EQ(row.msg, msg);
        EXPECT_NE(*row.swedish, '\0') << i;
        EXPECT_EQ(Catalogue(Language::Swedish).Text(msg), QString::fromUtf8(row.swedish)) << i;
        EXPECT_EQ(Catalogue(Language::English).Text(msg), QString::fromUtf8(*row.english ? row.english : row.swedish)) << i;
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
