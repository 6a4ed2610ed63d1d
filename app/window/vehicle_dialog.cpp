/*
 * Lets the user record which vehicle a unit sits in and from which day, and lists the fittings
 * recorded so far. The constructor makes the fields, hands them to Arrange and then calls Reload,
 * which fills the list and may prefill the fields. Fit checks the input, writes it to the archive,
 * reloads the list and emits Changed. Day 0 stands throughout for a fitting that holds from the
 * first trip.
 */
#include "app/window/vehicle_dialog.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include "device/hex_text.h"
#include "journal/date_input.h"
#include "journal/logbook/logbook_texts.h"

namespace lumvik {

VehicleDialog::VehicleDialog(LogbookAccess access, QWidget* parent) : UnitEntriesForm(std::move(access), parent)
{
    setObjectName(QStringLiteral("vehicleDialog"));
    const QString unit = access_.unit ? QString::fromStdString(UnitIdText(*access_.unit)) : QString();
    setWindowTitle(access_.Text(Msg::VehicleTitle).arg(unit));
    resize(560, 380);

    registration_ = new QLineEdit(this);
    registration_->setObjectName(QStringLiteral("vehicleRegistration"));
    kind_ = new QComboBox(this);
    kind_->setObjectName(QStringLiteral("vehicleKind"));
    // Each item carries its enum value as data, so Fit and Reload find the kind without depending
    // on the item's place or translated text.
    for (const VehicleKind k : {VehicleKind::Own, VehicleKind::CompanyPetrol, VehicleKind::CompanyDiesel,
                                VehicleKind::CompanyElectric})
        kind_->addItem(VehicleKindText(*access_.catalogue, k), static_cast<int>(k));
    from_ = new QLineEdit(this);
    from_->setObjectName(QStringLiteral("vehicleFrom"));
    from_->setPlaceholderText(access_.Text(Msg::VehicleFromFirstTrip));
    fit_ = new QPushButton(access_.Text(Msg::LogbookSave), this);
    fit_->setObjectName(QStringLiteral("fitVehicleButton"));
    connect(fit_, &QPushButton::clicked, this, &VehicleDialog::Fit);

    auto* form = new QFormLayout;
    form->addRow(access_.Text(Msg::VehicleRegistrationLabel), registration_);
    form->addRow(access_.Text(Msg::VehicleKindLabel), kind_);
    form->addRow(access_.Text(Msg::VehicleFromLabel), from_);
    // The column order here must match the order of the cells in Reload.
    Arrange(form, fit_, {registration_, kind_, from_}, QStringLiteral("fittingsList"),
            {access_.Text(Msg::VehicleColumnFrom), access_.Text(Msg::VehicleColumnRegistration),
             access_.Text(Msg::VehicleColumnKind)},
            QStringLiteral("vehicleStatus"));
    // Has to follow Arrange, which creates the list that is filled.
    Reload();
}

void VehicleDialog::Reload()
{
    const std::optional<Logbook> book = ReadBookAgain();
    if (!book)
        return;
    // A logbook is returned only with a unit chosen, so the unit can be read here without a check.
    const QString unit = QString::fromStdString(UnitIdText(*access_.unit));
    const VehicleFitting* latest = nullptr;
    for (const VehicleFitting& f : book->fittings) {
        if (f.unit != unit)
            continue;
        // With equal days the later entry in the book wins: for days 0, 19000 and 19000 the third
        // is the latest.
        if (!latest || f.from >= latest->from)
            latest = &f;
        const int row = list_->rowCount();
        list_->insertRow(row);
        const QStringList cells{f.from == 0 ? access_.Text(Msg::VehicleFromFirstTrip) : DayText(f.from, access_.locale),
                                f.registration, VehicleKindText(*access_.catalogue, f.kind)};
        for (int column = 0; column < cells.size(); ++column)
            list_->setItem(row, column, new QTableWidgetItem(cells[column]));
    }
    list_->resizeColumnsToContents();
    // A new fitting is most often the same car from another day, or a new
    // car of the same kind: the fields begin with the latest one.
    if (latest && registration_->text().isEmpty()) {
        registration_->setText(latest->registration);
        kind_->setCurrentIndex(kind_->findData(static_cast<int>(latest->kind)));
    }
}

// Checks the registration and then the day, stopping at the first problem with the focus on its
// field; the archive is opened only once both are accepted. Returns true only when the fitting was
// written.
bool VehicleDialog::Fit()
{
    if (!access_.unit)
        return false;
    // Outer and repeated spaces go and letters become capitals, so " abc  123 " is stored as "ABC
    // 123". Spaces alone count as empty.
    const QString registration = registration_->text().simplified().toUpper();
    if (registration.isEmpty()) {
        Say(access_.Text(Msg::VehicleNeedsRegistration), true);
        registration_->setFocus();
        return false;
    }
    const DayInput from = ReadDayInput(from_->text(), access_.locale);
    if (!from.Accepted()) {
        Say(DateProblemText(*access_.catalogue, access_.locale, *from.problem, from_->text()), true);
        from_->setFocus();
        return false;
    }
    const auto kind = static_cast<VehicleKind>(kind_->currentData().toInt());
    // An accepted input that carries no day becomes 0, the first trip.
    const LocalDay day = from.day.value_or(0);
    std::string error;
    std::optional<JournalArchive> archive = access_.Open(error);
    if (!archive || !archive->FitVehicle(*access_.unit, registration, kind, day, error)) {
        Say(access_.Text(Msg::LogbookSaveFailed).arg(QString::fromStdString(error).simplified()), true);
        return false;
    }
    const QString unit = QString::fromStdString(UnitIdText(*access_.unit));
    const QString kindText = VehicleKindText(*access_.catalogue, kind);
    // The list is read before the result is said, because reading may write to the same status
    // line.
    Reload();
    Say(day == 0 ? access_.Text(Msg::JournalVehicleFittedAlways).arg(unit, registration, kindText)
                 : access_.Text(Msg::JournalVehicleFitted).arg(unit, registration, kindText, DayText(day, access_.locale)),
        false);
    // Sent only after a successful write, so listeners can read the new fitting from the archive.
    emit Changed();
    return true;
}

}  // namespace lumvik
