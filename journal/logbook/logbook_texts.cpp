/*
 * Turns trip classes, vehicle kinds, archive field names and a year's figures into catalogue
 * wording. YearSummaryLines does the main work: it formats figures that are already calculated,
 * compares them with the limits from rates.h and returns the lines in a fixed order.
 * JournalSummaryLines sits above it, choosing the units, having each one's figures made and
 * joining the blocks. Nothing is kept between calls.
 */
#include "journal/logbook/logbook_texts.h"

#include <QDate>
#include <algorithm>
#include <cmath>

#include "journal/logbook/odometer.h"
#include "journal/logbook/rates.h"

namespace lumvik {

QString TripClassText(const Catalogue& catalogue, TripClass tripClass)
{
    switch (tripClass) {
    case TripClass::Business: return catalogue.Text(Msg::LogbookClassBusiness);
    case TripClass::Private: return catalogue.Text(Msg::LogbookClassPrivate);
    case TripClass::Unset: break;
    }
    return {};
}

QString VehicleKindText(const Catalogue& catalogue, VehicleKind kind)
{
    switch (kind) {
    case VehicleKind::Own: return catalogue.Text(Msg::LogbookVehicleOwn);
    case VehicleKind::CompanyPetrol: return catalogue.Text(Msg::LogbookVehicleCompanyPetrol);
    case VehicleKind::CompanyDiesel: return catalogue.Text(Msg::LogbookVehicleCompanyDiesel);
    case VehicleKind::CompanyElectric: return catalogue.Text(Msg::LogbookVehicleCompanyElectric);
    }
    // Reached only by a value outside the enum, as the switch covers each kind and has no default.
    return {};
}

QString TripFieldText(const Catalogue& catalogue, const QString& field)
{
    if (field == QLatin1String("class"))
        return catalogue.Text(Msg::LogbookColumnClass);
    if (field == QLatin1String("purpose"))
        return catalogue.Text(Msg::ReportColumnPurpose);
    if (field == QLatin1String("contact"))
        return catalogue.Text(Msg::LogbookColumnContact);
    if (field == QLatin1String("driver"))
        return catalogue.Text(Msg::LogbookColumnDriver);
    if (field == QLatin1String("note"))
        return catalogue.Text(Msg::ReportColumnNote);
    // A field without wording here is shown under the archive's own name rather than dropped.
    return field;
}

QLocale PlainNumbers(QLocale locale)
{
    // The option is added to those already set, so the caller's other number options stay. The
    // locale is a copy, which leaves the caller's own unchanged.
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return locale;
}

namespace {

QString Day(const QLocale& locale, LocalDay day)
{
    // A LocalDay counts days from 1970-01-01, so 0 is that day and 31 is 1970-02-01.
    return locale.toString(QDate(1970, 1, 1).addDays(day), QStringLiteral("yyyy-MM-dd"));
}

}  // namespace

QStringList YearSummaryLines(const YearFigures& fig, const Catalogue& catalogue, const QLocale& anyLocale)
{
    // Grouping is taken off once here, and the helpers below all format through this locale, so
    // callers can pass theirs as it is.
    const QLocale locale = PlainNumbers(anyLocale);
    const auto text = [&](Msg msg) { return catalogue.Text(msg); };
    const auto km = [&](double value) { return locale.toString(value, 'f', 1); };
    // Whole km, as a dashboard shows them; without a value the catalogue's words for unknown stand
    // in, never a 0 that would read as a reading.
    const auto odometer = [&](const std::optional<double>& value) {
        return value ? locale.toString(std::round(*value), 'f', 0) + QStringLiteral(" km") : text(Msg::LogbookOdometerUnknown);
    };
    const QString privateKmLimit = locale.toString(kPrivateKmLimit, 'f', 0);
    const QString businessThreshold = locale.toString(kBusinessKmThreshold, 'f', 0);

    QStringList lines;
    // The three texts go in with one arg call, so a percent sign and digit inside the unit's name
    // is not taken for a marker still to be filled.
    lines << text(Msg::LogbookFiguresTitle).arg(Day(locale, fig.from), Day(locale, fig.to), fig.unit);
    lines << text(Msg::LogbookVehicles)
                 .arg(fig.registrations.empty() ? text(Msg::LogbookNoVehicle)
                                                : QStringList(fig.registrations.begin(), fig.registrations.end())
                                                      .join(QStringLiteral(", ")));
    lines << text(Msg::LogbookOdometerStart).arg(odometer(fig.odometerStart));
    lines << text(Msg::LogbookOdometerEnd).arg(odometer(fig.odometerEnd));
    lines << text(Msg::LogbookBusinessKm).arg(km(fig.businessKm)).arg(fig.businessTrips);
    lines << text(Msg::LogbookPrivateKm).arg(km(fig.privateKm)).arg(fig.privateTrips).arg(fig.privateOccasions);

    lines << text(Msg::LogbookPrivateAgainstLimits)
                 .arg(fig.privateOccasions)
                 .arg(kPrivateOccasionLimit)
                 .arg(km(fig.privateKm), privateKmLimit);
    // A company car is within only when both the occasions and the km are at or under their
    // limits: exactly at both is still within, while one occasion more is over however short the
    // trips. An own car gets its own line whatever the counts.
    if (!fig.companyCar)
        lines << text(Msg::LogbookPrivateOwnCar);
    else if (fig.privateOccasions <= kPrivateOccasionLimit && fig.privateKm <= kPrivateKmLimit)
        lines << text(Msg::LogbookPrivateWithin).arg(kPrivateOccasionLimit).arg(privateKmLimit);
    else
        lines << text(Msg::LogbookPrivateOver).arg(kPrivateOccasionLimit).arg(privateKmLimit);

    lines << text(Msg::LogbookBusinessAgainstThreshold).arg(km(fig.businessKm), businessThreshold);
    // Reaching the threshold exactly counts as over, so the remainder in the other branch is above
    // zero. With a threshold of 30000 km, say, 28500.5 km driven leaves 1499.5.
    if (fig.businessKm >= kBusinessKmThreshold)
        lines << text(Msg::LogbookBusinessOverThreshold).arg(businessThreshold);
    else
        lines << text(Msg::LogbookBusinessUnderThreshold).arg(km(kBusinessKmThreshold - fig.businessKm));

    // One line per part of the allowance, and none when there are no parts; the total below is
    // printed either way. Rates are held in öre, so 1850 is shown as 18.50 with the locale's
    // decimal sign.
    for (const AllowancePart& part : fig.allowance)
        lines << text(Msg::LogbookAllowance)
                     .arg(Day(locale, part.rateFrom), VehicleKindText(catalogue, part.kind), km(part.km),
                          locale.toString(part.orePerMil / 100.0, 'f', 2), locale.toString(part.kronor, 'f', 2));
    lines << text(Msg::LogbookAllowanceTotal).arg(locale.toString(fig.allowanceKronor, 'f', 2));

    lines << text(Msg::LogbookWithoutClass).arg(fig.withoutClass);
    lines << text(Msg::LogbookWithoutPurpose).arg(fig.withoutPurpose);
    // The tolerance is a fraction, so 0.03 is printed as 3. The dates are the local days of the
    // two readings that disagree.
    for (const OdometerDisagreement& d : fig.disagreements)
        lines << text(Msg::LogbookOdometerDisagrees)
                     .arg(locale.toString(kOdometerTolerance * 100, 'f', 0), Day(locale, LocalDayOf(d.from.at)),
                          Day(locale, LocalDayOf(d.to.at)), km(d.gpsKm), km(d.odometerKm));
    return lines;
}

QStringList JournalSummaryLines(const Logbook& book, int year, const QString& unit, const Catalogue& catalogue,
                                const QLocale& locale)
{
    std::vector<QString> units;
    // A named unit is reported even if it has no trips that year. Otherwise units are listed in
    // the order of their first trip of the year, each once.
    if (!unit.isEmpty())
        units.push_back(unit);
    else
        for (const LogbookTrip* t : TripsIn(book, {}, {MakeLocalDay(year, 1, 1), MakeLocalDay(year, 12, 31)}))
            if (std::find(units.begin(), units.end(), t->unit) == units.end())
                units.push_back(t->unit);
    QStringList lines;
    for (const QString& u : units) {
        // The separator is added only before a later unit, so the text neither begins nor ends
        // with an empty line.
        if (!lines.isEmpty())
            lines << QString();
        lines << YearSummaryLines(YearFiguresFor(book, u, year), catalogue, locale);
    }
    return lines;
}

}  // namespace lumvik
