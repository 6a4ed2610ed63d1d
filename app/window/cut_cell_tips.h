#pragma once
// A table's cells whose text is cut (too long for the column) show their
// whole text as a tooltip; a cell shown whole shows none.

#include <QStyledItemDelegate>

class QAbstractItemView;

namespace lumvik {

class CutCellTips : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The tooltip of the cell at `index` as the view lays it out now: its
    // whole text when the cell cuts it, else empty.
    QString TipFor(const QAbstractItemView& view, const QModelIndex& index) const;

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

private:
    QString TipFor(QStyleOptionViewItem option, const QModelIndex& index) const;
};

}  // namespace lumvik
