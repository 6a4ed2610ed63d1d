/*
 * Works out whether a cell's text fits its column and gives the whole text as a tooltip when it
 * does not. Both ways in, the mouse event and the query for a view's index, end in the private
 * TipFor, so they share one measurement.
 */
#include "app/window/cut_cell_tips.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QStyle>
#include <QToolTip>

namespace lumvik {

QString CutCellTips::TipFor(QStyleOptionViewItem option, const QModelIndex& index) const
{
    // The option is a by-value copy, so filling in the cell's text and font here leaves the
    // caller's option as it was.
    initStyleOption(&option, index);
    if (option.text.isEmpty())
        return {};
    const QWidget* widget = option.widget;
    const QStyle* style = widget ? widget->style() : QApplication::style();
    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &option, widget);
    // The style keeps a margin on both sides of the text.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    // A text rectangle 100 wide with a margin of 3 leaves 94: a text of 94 still counts as whole,
    // one of 95 gets a tip.
    const int room = textRect.width() - 2 * margin;
    return option.fontMetrics.horizontalAdvance(option.text) > room ? option.text : QString();
}

QString CutCellTips::TipFor(const QAbstractItemView& view, const QModelIndex& index) const
{
    QStyleOptionViewItem option;
    option.initFrom(&view);
    // initFrom leaves this member unset; without it the measurement would use the application's
    // style instead of the view's.
    option.widget = &view;
    option.rect = view.visualRect(index);
    option.font = view.font();
    option.fontMetrics = view.fontMetrics();
    option.textElideMode = view.textElideMode();
    return TipFor(option, index);
}

bool CutCellTips::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                            const QModelIndex& index)
{
    if (event->type() != QEvent::ToolTip || !view || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    // The model's own tip (a value changed after a seal) comes before the cut text.
    QString tip = index.data(Qt::ToolTipRole).toString();
    if (tip.isEmpty())
        tip = TipFor(option, index);
    // A tip still up from a neighbouring cell would otherwise stay over this one.
    if (tip.isEmpty()) {
        QToolTip::hideText();
        return true;
    }
    QToolTip::showText(event->globalPos(), tip, view, option.rect);
    return true;
}

}  // namespace lumvik
