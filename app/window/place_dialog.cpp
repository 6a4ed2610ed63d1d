/*
 * Lets the user enter or change a place and writes it to the archive. The constructor fills the
 * fields from the place given, and the existing name, empty for a new place, tells the two cases
 * apart. Saving collects the fields through Entered, refuses a name that another place holds,
 * stores the place and, after a change of name, removes the old entry. Only when all that has
 * worked does the dialog signal and close; a refusal by the archive or for a taken name leaves it
 * open with the reason shown.
 */
#include "app/window/place_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "journal/logbook/logbook_texts.h"

namespace lumvik {

namespace {

QDoubleSpinBox* Degrees(double limit, const QLocale& locale, QWidget* parent)
{
    auto* box = new QDoubleSpinBox(parent);
    box->setLocale(locale);
    box->setDecimals(6);
    box->setRange(-limit, limit);
    box->setSingleStep(0.0001);
    box->setSuffix(QStringLiteral("°"));
    return box;
}

}  // namespace

PlaceDialog::PlaceDialog(LogbookAccess access, const Place& place, const QString& existing, QWidget* parent)
    : QDialog(parent), access_(std::move(access)), existing_(existing)
{
    setObjectName(QStringLiteral("placeDialog"));
    setWindowTitle(access_.Text(existing.isEmpty() ? Msg::PlaceNewTitle : Msg::PlaceEditTitle));
    setMinimumWidth(480);

    name_ = new QLineEdit(place.name, this);
    name_->setObjectName(QStringLiteral("placeName"));
    latitude_ = Degrees(90, access_.locale, this);
    latitude_->setObjectName(QStringLiteral("placeLatitude"));
    latitude_->setValue(place.position.latitude);
    longitude_ = Degrees(180, access_.locale, this);
    longitude_->setObjectName(QStringLiteral("placeLongitude"));
    longitude_->setValue(place.position.longitude);
    radius_ = new QSpinBox(this);
    radius_->setObjectName(QStringLiteral("placeRadius"));
    radius_->setLocale(access_.locale);
    // The range has to come before the value, since the default upper limit of 99 would cut a
    // larger radius. A place with a radius of 5 m shows as 10 and is stored as 10 when saved;
    // 149.6 is rounded to 150.
    radius_->setRange(10, 50000);
    radius_->setSingleStep(10);
    radius_->setSuffix(QStringLiteral(" m"));
    radius_->setValue(static_cast<int>(std::lround(place.radiusMetres)));
    address_ = new QLineEdit(place.address, this);
    address_->setObjectName(QStringLiteral("placeAddress"));
    tripClass_ = new QComboBox(this);
    tripClass_->setObjectName(QStringLiteral("placeClass"));
    // Each entry carries its class as data, so the choice is set and read back by value and does
    // not depend on the entries' order or their translated text.
    tripClass_->addItem(access_.Text(Msg::PlaceClassNone), static_cast<int>(TripClass::Unset));
    for (const TripClass c : {TripClass::Business, TripClass::Private})
        tripClass_->addItem(TripClassText(*access_.catalogue, c), static_cast<int>(c));
    tripClass_->setCurrentIndex(tripClass_->findData(static_cast<int>(place.tripClass)));
    purpose_ = new QLineEdit(place.purpose, this);
    purpose_->setObjectName(QStringLiteral("placePurpose"));
    problem_ = new QLabel(this);
    problem_->setObjectName(QStringLiteral("placeProblem"));
    problem_->setWordWrap(true);
    problem_->setStyleSheet(QStringLiteral("color: #b00020"));
    problem_->hide();

    auto* position = new QHBoxLayout;
    position->addWidget(latitude_);
    position->addWidget(longitude_);
    auto* form = new QFormLayout;
    form->addRow(access_.Text(Msg::PlaceNameLabel), name_);
    form->addRow(access_.Text(Msg::PlacePositionLabel), position);
    form->addRow(access_.Text(Msg::PlaceRadiusLabel), radius_);
    form->addRow(access_.Text(Msg::PlaceAddressLabel), address_);
    form->addRow(access_.Text(Msg::PlaceClassLabel), tripClass_);
    form->addRow(access_.Text(Msg::PlacePurposeLabel), purpose_);

    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons_->button(QDialogButtonBox::Ok)->setText(access_.Text(Msg::LogbookSave));
    buttons_->button(QDialogButtonBox::Cancel)->setText(access_.Text(Msg::JournalCancel));
    connect(buttons_, &QDialogButtonBox::accepted, this, &PlaceDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &PlaceDialog::reject);
    // Connected once the buttons exist, since UpdateOk reaches for the OK button. The name was
    // filled in before this, so the call at the end of the constructor sets the button's first
    // state.
    connect(name_, &QLineEdit::textChanged, this, &PlaceDialog::UpdateOk);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(problem_);
    layout->addWidget(buttons_);
    UpdateOk();
    name_->setFocus();
}

// Trims the texts and joins runs of white space, so "  Main   office " is stored as "Main office".
// The name checks in accept compare this cleaned form.
Place PlaceDialog::Entered() const
{
    Place place;
    place.name = name_->text().simplified();
    place.position = {latitude_->value(), longitude_->value()};
    place.radiusMetres = radius_->value();
    place.address = address_->text().simplified();
    place.tripClass = static_cast<TripClass>(tripClass_->currentData().toInt());
    place.purpose = purpose_->text().simplified();
    return place;
}

// Tests the cleaned name, as accept does, so a name of nothing but spaces can't be saved.
void PlaceDialog::UpdateOk()
{
    buttons_->button(QDialogButtonBox::Ok)->setEnabled(!name_->text().simplified().isEmpty());
}

// Takes the place of QDialog's own accept, so each early return keeps the dialog open with what
// was entered.
void PlaceDialog::accept()
{
    const Place place = Entered();
    if (place.name.isEmpty())
        return;
    const auto refuse = [this](const QString& why) {
        problem_->setText(why);
        problem_->show();
    };
    std::string error;
    std::optional<JournalArchive> archive = access_.Open(error);
    if (!archive)
        return refuse(access_.Text(Msg::LogbookSaveFailed).arg(QString::fromStdString(error).simplified()));
    // The archive replaces a place of the same name: only the place being
    // changed may be replaced, never another one by accident.
    if (place.name != existing_) {
        // The comparison is exact, so "Home" and "home" count as two places. A name left unchanged
        // skips this check, as replacing that entry is what is wanted.
        const std::vector<Place> places = archive->Places(error);
        const bool taken = std::any_of(places.begin(), places.end(), [&](const Place& p) { return p.name == place.name; });
        if (taken)
            return refuse(access_.Text(Msg::PlaceNameTaken).arg(place.name));
    }
    // The error text is tested first because a failed read of the places shows only there, and
    // nothing may be written after it. On a change from "Depot" to "Yard", the new entry is stored
    // before the old one is removed, so a failure in between leaves both and loses neither. A new
    // place has no old name to remove.
    if (!error.empty() || !archive->SetPlace(place, error) ||
        (!existing_.isEmpty() && existing_ != place.name && !archive->RemovePlace(existing_, error)))
        return refuse(access_.Text(Msg::LogbookSaveFailed).arg(QString::fromStdString(error).simplified()));
    // Passes on the cleaned name, under which the place is now stored. The base class's accept is
    // then called by its full name, as a plain call would come back here.
    emit Saved(place.name);
    QDialog::accept();
}

}  // namespace lumvik
