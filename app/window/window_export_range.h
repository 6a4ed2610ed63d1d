#pragma once
// The date range of the export's save dialog: "Only trips starting from"
// two date fields (both dates included), below the dialog's own fields, with
// the quick ranges and the line that says why a date is refused. The fields
// start at the journal's first and last day when the journal window knows
// them, else empty: an empty field leaves that end open, so two empty fields
// stand for the whole journal.

#include <QLocale>

#include "app/window/date_fields.h"
#include "core/catalogue.h"
#include "journal/date_range.h"

class QFileDialog;

namespace lumvik {

class ExportRangeFields {
public:
    // Adds the fields to a dialog that draws itself (not the desktop's own).
    ExportRangeFields(QFileDialog& dialog, const Catalogue& catalogue, const QLocale& locale,
                      const DateRange& journalDays = {});

    // What the fields say: the range, or why a date is refused.
    RangeInput Input() const { return fields_->Input(); }
    DateFields& fields() const { return *fields_; }

private:
    DateFields* fields_;
};

}  // namespace lumvik
