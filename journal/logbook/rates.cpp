#include "journal/logbook/rates.h"

#include <array>

namespace lumvik {

namespace {

// Tax-free car allowance (skattefri bilersättning) in öre per mil, as the
// Swedish tax agency publishes it, quoted by:
//  - to 2022: 18.50 kr own car, 6.50 kr company car on diesel, 9.50 kr company
//    car on other fuels (electricity included):
//    https://www.abax.com/se/milersattning-och-bilersattning-2022 ,
//    http://www.revelino.se/bra-att-veta/information-och-fakta/bilersattning/ (2021);
//    18.50 kr since 2009: https://rustik.se/hall/plats/read/1985-har-man-ratt-till-milersattning-med-elbil
//  - from 2023-01-01: 25 kr own car, 12 kr company car on petrol or diesel,
//    9.50 kr for a fully electric company car (unchanged):
//    https://xn--lnapengar-snabbln-8qbp.se/milersattning-2025/ ,
//    https://rustik.se/hall/plats/read/1985-har-man-ratt-till-milersattning-med-elbil
//  The change of 1 January 2023 (the income tax act, 12 ch.; 18.50 → 25 kr
//    own car, 6.50/9.50 → 12 kr company car, fully electric unchanged at
//    9.50 kr): https://retora.se/aktuellt/hoejda-schablonbelopp-foer-reseavdrag/ ,
//    and the accountants' body's guide to the rates in force:
//    https://faronline.se/dokument/rattserien/ratt-lon/m/rl_milersattning
//  The tax agency's own page on deductions for business trips (9.50 kr for a
//  diesel plug-in hybrid): https://skatteverket.se/privat/skatter/arbeteochinkomst/avdragforprivatpersoner/b.4.5fc8c94513259a4ba1d800042789.html
// The first rows begin with 2009 for every kind: the company-car rates of
// that time are quoted for 2021 and 2022 only.
constexpr std::array kRates = std::to_array<AllowanceRate>({
    {2009, 1, 1, VehicleKind::Own, 1850},
    {2023, 1, 1, VehicleKind::Own, 2500},
    {2009, 1, 1, VehicleKind::CompanyPetrol, 950},
    {2023, 1, 1, VehicleKind::CompanyPetrol, 1200},
    {2009, 1, 1, VehicleKind::CompanyDiesel, 650},
    {2023, 1, 1, VehicleKind::CompanyDiesel, 1200},
    {2009, 1, 1, VehicleKind::CompanyElectric, 950},
    {2023, 1, 1, VehicleKind::CompanyElectric, 950},
});
// The limits (rates.h): at most 10 occasions and 100 mil of private use a
// year, https://www.gpsjournal.se/fragor-svar-korjournal/privata-resor-i-ringa-omfattning-hur-raknas-antal-tillfallen/
// and https://www.co-redovisning.se/blogg/bilforman-2025 ; 3,000 mil of
// business driving lowers the benefit by a quarter,
// https://www.ziklo.com/foretag/fleet-services/for-forare/bestalla/vad-hander-med-mitt-formansvarde-om-jag-kor-mer-an-3000-tjanstemil-per-ar/

}  // namespace

std::span<const AllowanceRate> AllowanceRates() { return kRates; }

LocalDay RateFrom(const AllowanceRate& rate)
{
    return MakeLocalDay(rate.fromYear, rate.fromMonth, rate.fromDay).value_or(0);
}

const AllowanceRate* AllowanceRateOn(VehicleKind kind, LocalDay day)
{
    const AllowanceRate* best = nullptr;
    for (const AllowanceRate& r : kRates)
        if (r.kind == kind && RateFrom(r) <= day && (!best || RateFrom(r) >= RateFrom(*best)))
            best = &r;
    return best;
}

}  // namespace lumvik
