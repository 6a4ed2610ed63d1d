/*
 * Pins how distances, speeds, counts, addresses and dates turn into text under different regional
 * settings. Most tests build a QLocale and pass it to the formatter explicitly, so expectations
 * don't hang on the machine's own locale. Times enter as fractional day counts built by one shared
 * helper, and the expected strings are written out by hand except where regional data supplies the
 * date. The last test first checks the removal of zone fields on bare format strings, then its
 * effect on whole formatted times with a zone set in the environment.
 */
#include "core/locale_format.h"

#include <gtest/gtest.h>

#include <QDate>

#include "tests/support/env_guard.h"
#include "tests/support/qstring_print.h"

namespace lumvik {
namespace {

// Whole days since 30 December 1899 plus the time as a fraction of 86400 seconds. For 14:03:09
// that is 50589 s, so about 0.5855 is added; midnight adds nothing.
double DayCount(int y, int m, int d, int h = 0, int mi = 0, int s = 0) {
    return static_cast<double>(QDate(1899, 12, 30).daysTo(QDate(y, m, d))) +
           ((h * 60 + mi) * 60 + s) / 86400.0;
}

TEST(LocaleFormat, NumbersFollowTheDecimalSeparatorButNeverGroup) {
    struct Case {
        const char* locale;
        const char* km;       // 1720 m
        const char* bigKm;    // 1234567 m
        const char* speed;    // 45.36 km/h
        const char* bigSpeed; // 1999.96 km/h
        const char* zeroKm;
        const char* negKm;    // -540 m: the sign is a hyphen-minus everywhere
        const char* negSpeed; // -54 km/h
    };
    // Kilometres are rounded to two decimals and speeds to one: 1234567 m gives 1234.57, and
    // 1999.96 carries over to 2000.0 without gaining a group separator.
    const Case cases[] = {
        {"sv_SE", "1,72", "1234,57", "45,4", "2000,0", "0,00", "-0,54", "-54,0"},
        {"en_US", "1.72", "1234.57", "45.4", "2000.0", "0.00", "-0.54", "-54.0"},
        {"de_DE", "1,72", "1234,57", "45,4", "2000,0", "0,00", "-0,54", "-54,0"},
        {"fi_FI", "1,72", "1234,57", "45,4", "2000,0", "0,00", "-0,54", "-54,0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        const QLocale l(QString::fromLatin1(c.locale));
        EXPECT_EQ(FormatKm(l, 1720.0f), c.km);
        EXPECT_EQ(FormatKm(l, 1234567.0f), c.bigKm);
        EXPECT_EQ(FormatKm(l, 0.0f), c.zeroKm);
        EXPECT_EQ(FormatSpeed(l, 45.36f), c.speed);
        EXPECT_EQ(FormatSpeed(l, 1999.96f), c.bigSpeed);
        EXPECT_EQ(FormatKm(l, -540.0f), c.negKm);
        EXPECT_EQ(FormatSpeed(l, -54.0f), c.negSpeed);
        EXPECT_EQ(FormatCount(l, 5000), "5000");
        EXPECT_EQ(FormatCount(l, 1234567), "1234567");
        EXPECT_EQ(FormatCount(l, 0), "0");
        // Addresses are upper-case hex padded to six digits; a longer one such as 0x12ABCDEF keeps
        // its eight digits instead of being cut.
        EXPECT_EQ(FormatAddress(l, 0x1000), "001000h");
        EXPECT_EQ(FormatAddress(l, 0xABC), "000ABCh");
        EXPECT_EQ(FormatAddress(l, 0x12ABCDEF), "12ABCDEFh");
    }
}

TEST(LocaleFormat, WindowCountsGroupFromAThousandOn) {
    struct Case {
        const char* locale;
        int64_t value;
        const char* text;
    };
    const Case cases[] = {
        {"sv_SE", 999, "999"},
        {"sv_SE", 1000, "1\u00a0000"},
        {"sv_SE", 882796, "882\u00a0796"},
        {"en_GB", 882796, "882,796"},
        {"en_GB", 1234567, "1,234,567"},
        {"de_DE", 906834, "906.834"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        QLocale l(QString::fromLatin1(c.locale));
        // A locale told to leave groups out still groups a window's count.
        l.setNumberOptions(QLocale::OmitGroupSeparator);
        // The Swedish separator is a no-break space, two bytes in UTF-8, so the expected text must
        // be decoded as UTF-8 and not as Latin-1.
        EXPECT_EQ(FormatGroupedCount(l, c.value), QString::fromUtf8(c.text));
    }
}

TEST(LocaleFormat, DatesUseTheRegionalShortDateAndLongTime) {
    const QLocale sv(QLocale::Swedish, QLocale::Sweden);
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const double t = DayCount(2024, 3, 5, 14, 3, 9);

    EXPECT_EQ(FormatShortDate(sv, t), "2024-03-05");
    EXPECT_EQ(FormatDateTime(sv, t), "2024-03-05 14:03:09");
    EXPECT_EQ(FormatShortDate(us, t), "3/5/24");
    const QString usText = FormatDateTime(us, t);
    // Only the two ends are compared, which leaves open what kind of space stands before PM.
    EXPECT_TRUE(usText.startsWith("3/5/24 2:03:09")) << usText.toStdString();
    EXPECT_TRUE(usText.endsWith("PM")) << usText.toStdString();

    // Just before midnight stays on its day; the date is not zone-converted.
    EXPECT_EQ(FormatShortDate(sv, DayCount(2024, 3, 5, 23, 59, 59)), "2024-03-05");
    EXPECT_EQ(FormatDateTime(sv, DayCount(2008, 1, 1)), "2008-01-01 00:00:00");
}

TEST(LocaleFormat, ZoneFieldsAreRemovedFromTimeFormats) {
    struct Case {
        const char* format;
        const char* expected;
    };
    // A zone field goes together with its adjoining blank or parentheses, wherever it stands.
    // Quoted text is literal: the t in 'at' stays, and a doubled quote does not end the quoted
    // part.
    const Case cases[] = {
        {"HH:mm:ss t", "HH:mm:ss"},
        {"t HH:mm:ss", "HH:mm:ss"},
        {"H:mm:ss (t)", "H:mm:ss"},
        {"h:mm:ss AP tttt", "h:mm:ss AP"},
        {"h:mm t AP", "h:mm AP"},
        {"HH:mm:ss 'at' t", "HH:mm:ss 'at'"},
        {"HH 'o''clock' mm", "HH 'o''clock' mm"},
        {"HH:mm:ss", "HH:mm:ss"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RemoveZoneFields(QString::fromLatin1(c.format)), c.expected) << c.format;
    }

    // Whatever zone is set, no regional format shows it.
    test::EnvGuard env;
    // A POSIX rule with summer time from late March to late October, so the 5 March time below
    // falls in winter and a leaked zone name would read CET.
    env.Set("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    const double t = DayCount(2024, 3, 5, 14, 3, 9);
    for (const char* name : {"sv_SE", "en_US", "en_GB", "de_DE", "zh_CN", "fa_IR", "ja_JP", "ko_KR"}) {
        const QLocale l(QString::fromLatin1(name));
        const QString text = FormatDateTime(l, t);
        EXPECT_FALSE(text.contains("CET") || text.contains("UTC") || text.contains('('))
            << name << ": " << text.toStdString();
        // The expected date comes from the locale itself, so the check holds whatever order,
        // digits or separators the region uses.
        EXPECT_TRUE(text.startsWith(l.toString(QDate(2024, 3, 5), QLocale::ShortFormat) + ' '))
            << name << ": " << text.toStdString();
    }
}

}  // namespace
}  // namespace lumvik
