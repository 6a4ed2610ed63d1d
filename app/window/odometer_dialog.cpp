/*
 * Takes a vehicle odometer reading for the chosen unit and lists those already kept. The
 * constructor builds the fields and fills the list. AddReading checks date, time and km in that
 * order, stops at the first one refused, and otherwise stores the reading, fills the list again
 * and reports what was kept. A moment is held as UTC seconds with its own offset, so lists and
 * messages show the clock time that applied then.
 */
#include "app/window/odometer_dialog.h"

#include <QDateTime>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <algorithm>

#include "device/hex_text.h"
#include "journal/date_input.h"
#include "journal/logbook/logbook_texts.h"

namespace lumvik {

namespace {

// An odometer shows at most seven digits of km.
constexpr double kMostKm = 10'000'000;

// Removes spaces, so that "12 345" can be read, and tries the user's locale before the plain C
// form. The order decides what a point means: with German settings "12.345" is 12345, while
// "12345.6" fails there and is read as 12345.6 by the second try.
std::optional<double> ReadKm(const QString& given, const QLocale& locale)
{
    QString text = given.simplified();
    text.remove(QLatin1Char(' '));
    bool ok = false;
    double km = locale.toDouble(text, &ok);
    if (!ok)
        km = QLocale::c().toDouble(text, &ok);
    if (!ok || km < 0 || km > kMostKm)
        return std::nullopt;
    return km;
}

}  // namespace

// Gives "7:05" as 425. "7:5" is refused because the minutes need two digits, and "24:00" fits the
// pattern but fails the range, so the highest result is 1439. Midnight and empty text both give 0,
// so callers must test whether there is a value, not whether it is zero.
std::optional<int> ReadClockInput(const QString& given)
{
    const QString text = given.trimmed();
    if (text.isEmpty())
        return 0;
    static const QRegularExpression clock(QStringLiteral("^(\\d{1,2})[:.](\\d{2})$"));
    const QRegularExpressionMatch m = clock.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const int hour = m.captured(1).toInt(), minute = m.captured(2).toInt();
    if (hour > 23 || minute > 59)
        return std::nullopt;
    return hour * 60 + minute;
}

// Expects minutes from 0 to 1439, which is what ReadClockInput returns; 125 becomes 02:05. The
// offset is the one in force at that moment and not today's, so a summer reading entered in winter
// keeps summer time.
JournalTime LocalMoment(LocalDay day, int minutes)
{
    const QDateTime local(DateOf(day), QTime(minutes / 60, minutes % 60));  // the process's time zone
    return {local.toSecsSinceEpoch(), local.offsetFromUtc()};
}

OdometerDialog::OdometerDialog(LogbookAccess access, QWidget* parent) : UnitEntriesForm(std::move(access), parent)
{
    setObjectName(QStringLiteral("odometerDialog"));
    const QString unit = access_.unit ? QString::fromStdString(UnitIdText(*access_.unit)) : QString();
    setWindowTitle(access_.Text(Msg::OdometerTitle).arg(unit));
    resize(460, 380);

    date_ = new QLineEdit(this);
    date_->setObjectName(QStringLiteral("odometerDate"));
    // Today's date is just a hint at the expected form. The field itself stays empty, and
    // AddReading does not fall back on the hint.
    date_->setPlaceholderText(DayText(LocalDayOf({QDateTime::currentSecsSinceEpoch(), QDateTime::currentDateTime().offsetFromUtc()}), access_.locale));
    time_ = new QLineEdit(this);
    time_->setObjectName(QStringLiteral("odometerTime"));
    time_->setPlaceholderText(QStringLiteral("00:00"));
    km_ = new QLineEdit(this);
    km_->setObjectName(QStringLiteral("odometerKm"));
    add_ = new QPushButton(access_.Text(Msg::LogbookSave), this);
    add_->setObjectName(QStringLiteral("addReadingButton"));
    connect(add_, &QPushButton::clicked, this, &OdometerDialog::AddReading);

    auto* form = new QFormLayout;
    form->addRow(access_.Text(Msg::OdometerDateLabel), date_);
    form->addRow(access_.Text(Msg::OdometerTimeLabel), time_);
    form->addRow(access_.Text(Msg::OdometerKmLabel), km_);
    Arrange(form, add_, {date_, time_, km_}, QStringLiteral("readingsList"),
            {access_.Text(Msg::OdometerColumnWhen), access_.Text(Msg::OdometerColumnKm)}, QStringLiteral("odometerStatus"));
    Reload();
}

void OdometerDialog::Reload()
{
    const std::optional<Logbook> book = ReadBookAgain();
    if (!book)
        return;
    const QString unit = QString::fromStdString(UnitIdText(*access_.unit));
    // These point into the book, which must stay alive and unchanged until the rows are made.
    std::vector<const OdometerReading*> readings;
    for (const OdometerReading& r : book->readings)
        if (r.unit == unit)
            readings.push_back(&r);
    // Sorted by the instant and not by the clock time shown. 10:00 at two hours ahead of UTC comes
    // before 09:30 at one hour ahead, as they are 08:00 and 08:30 UTC.
    std::sort(readings.begin(), readings.end(),
              [](const OdometerReading* a, const OdometerReading* b) { return a->at.utcSeconds < b->at.utcSeconds; });
    const QLocale numbers = PlainNumbers(access_.locale);
    for (const OdometerReading* r : readings) {
        const int row = list_->rowCount();
        list_->insertRow(row);
        // Adding the stored offset and formatting as UTC gives the reading's own clock time: 08:00
        // UTC with 7200 seconds shows 10:00. Converting to the process's zone could show another
        // hour.
        const QDateTime local = QDateTime::fromSecsSinceEpoch(r->at.utcSeconds + r->at.offsetSeconds, Qt::UTC);
        list_->setItem(row, 0, new QTableWidgetItem(DayText(LocalDayOf(r->at), access_.locale) + QLatin1Char(' ') +
                                                    local.toString(QStringLiteral("HH:mm"))));
        auto* km = new QTableWidgetItem(numbers.toString(r->km, 'f', 1));
        km->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        list_->setItem(row, 1, km);
    }
    list_->resizeColumnsToContents();
}

bool OdometerDialog::AddReading()
{
    if (!access_.unit)
        return false;
    const DayInput day = ReadDayInput(date_->text(), access_.locale);
    if (!day.Accepted() || !day.day) {
        // An accepted input may still hold no day, which needs its own message. The problem is
        // read only when the input was not accepted.
        Say(day.Accepted() ? access_.Text(Msg::OdometerNeedsDate)
                           : DateProblemText(*access_.catalogue, access_.locale, *day.problem, date_->text()),
            true);
        date_->setFocus();
        return false;
    }
    const std::optional<int> minutes = ReadClockInput(time_->text());
    if (!minutes) {
        Say(access_.Text(Msg::OdometerBadTime).arg(time_->text().trimmed()), true);
        time_->setFocus();
        return false;
    }
    const std::optional<double> km = ReadKm(km_->text(), access_.locale);
    if (!km) {
        // The message carries a sample number in the user's notation, to show which decimal sign
        // is expected.
        Say(access_.Text(Msg::OdometerBadKm).arg(km_->text().trimmed(), PlainNumbers(access_.locale).toString(12345.6, 'f', 1)),
            true);
        km_->setFocus();
        return false;
    }
    const JournalTime at = LocalMoment(*day.day, *minutes);
    std::string error;
    std::optional<JournalArchive> archive = access_.Open(error);
    // Both steps report through the same error text, and nothing is added when the archive did not
    // open. The fields keep their text on failure, so the user can try again.
    if (!archive || !archive->AddReading(*access_.unit, at, *km, error)) {
        Say(access_.Text(Msg::LogbookSaveFailed).arg(QString::fromStdString(error).simplified()), true);
        return false;
    }
    Reload();
    const QDateTime local = QDateTime::fromSecsSinceEpoch(at.utcSeconds + at.offsetSeconds, Qt::UTC);
    Say(access_.Text(Msg::JournalOdometerKept)
            .arg(PlainNumbers(access_.locale).toString(*km, 'f', 1), QString::fromStdString(UnitIdText(*access_.unit)),
                 DayText(*day.day, access_.locale) + QLatin1Char(' ') + local.toString(QStringLiteral("HH:mm"))),
        false);
    // Date and time stay for a further entry. The signal comes after the reading is stored, so a
    // listener that reads the archive finds it there.
    km_->clear();
    emit Changed();
    return true;
}

}  // namespace lumvik
