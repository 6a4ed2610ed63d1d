#pragma once
// The date range of the export's save dialog: a box "Only trips starting
// from" with two date fields (both dates included), below the dialog's own
// fields. Unticked, as it opens, it stands for the whole journal.

#include "core/catalogue.h"
#include "journal/date_range.h"

class QCheckBox;
class QDateEdit;
class QFileDialog;

namespace lumvik {

class ExportRangeFields {
public:
    // Adds the fields to a dialog that draws itself (not the desktop's own).
    ExportRangeFields(QFileDialog& dialog, const Catalogue& catalogue);

    // The range the fields show; with the box unticked the whole journal.
    // A range that ends before it begins is put the right way round.
    DateRange Range() const;

    QCheckBox* box() const { return box_; }
    QDateEdit* from() const { return from_; }
    QDateEdit* to() const { return to_; }

private:
    QCheckBox* box_;
    QDateEdit* from_;
    QDateEdit* to_;
};

}  // namespace lumvik
