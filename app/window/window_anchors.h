#pragma once
// Edge anchoring for controls placed at absolute positions: each control keeps
// its distance to the client edges it is anchored to. A control anchored to
// opposite edges stretches; one anchored only to the right or bottom moves.

#include <QFlags>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <vector>

namespace lumvik {

enum class Anchor { Left = 1, Top = 2, Right = 4, Bottom = 8 };
Q_DECLARE_FLAGS(Anchors, Anchor)
Q_DECLARE_OPERATORS_FOR_FLAGS(Anchors)

// Where a control goes in a client area of `client`, given its rectangle in
// the designed client area `designed`.
QRect AnchoredGeometry(const QRect& designedRect, Anchors anchors, QSize designed, QSize client);

class AnchorSet {
public:
    // `designed` is the client size the rectangles were laid out for.
    explicit AnchorSet(QSize designed) : designed_(designed) {}

    // Records the control's present geometry as its designed rectangle.
    void Add(QWidget* control, Anchors anchors);
    // Places every control for a client area of `client`.
    void Apply(QSize client) const;

private:
    struct Entry {
        QWidget* control;
        Anchors anchors;
        QRect designedRect;
    };
    QSize designed_;
    std::vector<Entry> entries_;
};

}  // namespace lumvik
