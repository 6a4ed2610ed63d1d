/*
 * Places controls by shifting or stretching the rectangles they had when added. Apply starts from
 * those recorded rectangles, not the current ones, so repeated resizing adds no drift.
 */
#include "app/window/window_anchors.h"

namespace lumvik {

QRect AnchoredGeometry(const QRect& designedRect, Anchors anchors, QSize designed, QSize client)
{
    // Designed 400 wide, client 500: dx is 100, so a right-anchored control moves from 300 to 400.
    const int dx = client.width() - designed.width();
    const int dy = client.height() - designed.height();
    QRect r = designedRect;

    // Horizontally: anchored left and right stretches; right only moves;
    // left only (or neither, which keeps the designed place) stays.
    if (anchors.testFlag(Anchor::Right)) {
        if (anchors.testFlag(Anchor::Left))
            r.setWidth(designedRect.width() + dx);
        else
            r.moveLeft(designedRect.left() + dx);
    }
    if (anchors.testFlag(Anchor::Bottom)) {
        if (anchors.testFlag(Anchor::Top))
            r.setHeight(designedRect.height() + dy);
        else
            r.moveTop(designedRect.top() + dy);
    }
    if (r.width() < 0)
        r.setWidth(0);
    if (r.height() < 0)
        r.setHeight(0);
    return r;
}

void AnchorSet::Add(QWidget* control, Anchors anchors)
{
    // Call this while the control still has its designed geometry; the pointer is not owned and
    // must stay valid for Apply.
    entries_.push_back({control, anchors, control->geometry()});
}

void AnchorSet::Apply(QSize client) const
{
    for (const Entry& e : entries_)
        e.control->setGeometry(AnchoredGeometry(e.designedRect, e.anchors, designed_, client));
}

}  // namespace lumvik
