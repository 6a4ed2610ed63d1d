/*
 * Builds the two date fields with their quick-range menu and problem line, and keeps their look in
 * step with what is typed. Typing, a quick range and SetRange all end in Check, which reads both
 * texts again through Input, marks the refused fields and then emits Changed. No parsed range is
 * stored: the texts are the state.
 */
#include "app/window/date_fields.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>

namespace lumvik {

namespace {

const QString kRefused = QStringLiteral("background: #f8d0d0");

}  // namespace

DateFields::DateFields(const Catalogue& catalogue, QLocale locale, QWidget* parent)
    : QObject(parent), catalogue_(catalogue), locale_(std::move(locale)), today_([] { return QDate::currentDate(); })
{
    // The placeholder shows the form the table writes dates in.
    const QString example = locale_.dateFormat(QLocale::ShortFormat).toUpper();
    const auto field = [&](const char* name) {
        auto* f = new QLineEdit(parent);
        f->setObjectName(QString::fromLatin1(name));
        f->setPlaceholderText(example);
        f->setMaximumWidth(f->fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00")) + 24);
        f->setMinimumWidth(f->maximumWidth());
        // Check reads both fields and the problem line, which do not all exist yet at this point,
        // so nothing in the constructor may set a text after this.
        connect(f, &QLineEdit::textChanged, this, &DateFields::Check);
        return f;
    };
    from_ = field("fromDate");
    to_ = field("toDate");

    quick_ = new QToolButton(parent);
    quick_->setObjectName(QStringLiteral("quickRanges"));
    quick_->setText(catalogue_.Text(Msg::DateQuickRanges));
    quick_->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(quick_);
    for (QuickRange range : kQuickRanges) {
        QAction* action = menu->addAction(catalogue_.Text(QuickRangeName(range)));
        connect(action, &QAction::triggered, this, [this, range] { ApplyQuickRange(range); });
    }
    quick_->setMenu(menu);

    problem_ = new QLabel(parent);
    problem_->setObjectName(QStringLiteral("dateProblem"));
    problem_->setStyleSheet(QStringLiteral("color: #a01010"));
    problem_->setWordWrap(true);
    problem_->hide();
}

RangeInput DateFields::Input() const
{
    return ReadRangeInput(from_->text(), to_->text(), locale_);
}

void DateFields::SetRange(const DateRange& range)
{
    // One check for both fields, not one between them.
    {
        // Without the blockers the new first day would be checked against the old last day, and
        // Changed emitted for that mixed range.
        const QSignalBlocker blockFrom(from_);
        const QSignalBlocker blockTo(to_);
        from_->setText(range.from ? DayText(*range.from, locale_) : QString());
        to_->setText(range.to ? DayText(*range.to, locale_) : QString());
    }
    // The blocked fields sent no textChanged, so the check is called by hand; Changed goes out
    // once, even when neither text is different.
    Check();
}

void DateFields::ApplyQuickRange(QuickRange range)
{
    // The date is asked for at each use, so a window left open past midnight fills in the new
    // day's range.
    SetRange(QuickRangeOn(range, today_()));
}

void DateFields::Check()
{
    const RangeInput input = Input();
    const struct {
        QLineEdit* field;
        bool refused;
    } fields[] = {{from_, input.fromRefused}, {to_, input.toRefused}};
    QString why;
    if (input.problem) {
        // With both fields refused, the text quoted is that of the first one, and both get the
        // same explanation as their tooltip.
        const QString text = input.fromRefused ? from_->text() : to_->text();
        why = DateProblemText(catalogue_, locale_, *input.problem, text);
    }
    for (const auto& f : fields) {
        f.field->setStyleSheet(f.refused ? kRefused : QString());
        f.field->setToolTip(f.refused ? why : QString());
    }
    problem_->setText(why);
    problem_->setVisible(!why.isEmpty());
    // Emitted last, so that a listener finds the colours and the problem line up to date. It is
    // sent for refused input too: listeners have to test Input().Accepted() themselves.
    emit Changed();
}

}  // namespace lumvik
