#pragma once
// A pair of date fields, "from" and "to", as the journal window's filter and
// the export dialog use them: each takes an ISO date or the locale's short
// date (as the trip table shows dates), a refused one turns red and the
// line beside them says why, and a menu fills both with a quick range.

#include <QDate>
#include <QLocale>
#include <QObject>
#include <functional>

#include "core/catalogue.h"
#include "journal/date_input.h"

class QLabel;
class QLineEdit;
class QToolButton;
class QWidget;

namespace lumvik {

class DateFields : public QObject {
    Q_OBJECT
public:
    // The widgets are children of `parent`; the caller lays them out.
    DateFields(const Catalogue& catalogue, QLocale locale, QWidget* parent);

    QLineEdit* from() const { return from_; }
    QLineEdit* to() const { return to_; }
    QToolButton* quickRanges() const { return quick_; }
    // Empty while both fields are accepted.
    QLabel* problem() const { return problem_; }

    // What the fields say now.
    RangeInput Input() const;
    // Writes the range's days as the table shows dates; an open end empty.
    void SetRange(const DateRange& range);
    void ApplyQuickRange(QuickRange range);
    // Today, for the quick ranges; the computer's date unless set.
    void SetToday(std::function<QDate()> today) { today_ = std::move(today); }

signals:
    // A field changed (and has been checked).
    void Changed();

private:
    void Check();

    const Catalogue& catalogue_;
    QLocale locale_;
    QLineEdit* from_;
    QLineEdit* to_;
    QToolButton* quick_;
    QLabel* problem_;
    std::function<QDate()> today_;
};

}  // namespace lumvik
