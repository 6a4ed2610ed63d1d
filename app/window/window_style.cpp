/*
 * Gives the application its look in three separate parts: style with sheet, form font, and painted
 * icon. The sheet's resource is registered just before it is opened, and an empty text is how a
 * failed read reaches ApplyAquaLightSlate. Fonts and pixmaps need the QApplication to exist first.
 * The icon uses no image file; one drawing is repeated at each size.
 */
#include "app/window/window_style.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QHash>
#include <QStringList>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyleFactory>

// Resources of the static window library must be registered by hand.
static void InitWindowResources()
{
    // This macro cannot be used inside a namespace, which is why the function stands outside
    // lumvik.
    Q_INIT_RESOURCE(window_resources);
}

namespace lumvik {

QString AquaLightSlateStyleSheet()
{
    InitWindowResources();
    QFile file(QStringLiteral(":/lumvik/aqua-light-slate.qss"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(file.readAll());
}

bool ApplyAquaLightSlate(QApplication& app)
{
    // create() returns null for a style it does not know, and the current style then stays. The
    // application takes ownership of the one it is given.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        app.setStyle(fusion);
    const QString sheet = AquaLightSlateStyleSheet();
    if (sheet.isEmpty())
        return false;
    app.setStyleSheet(sheet);
    return true;
}

QFont FormFont(const QString& tahomaFile)
{
    constexpr int kPoints = 8;
    // Each file is added to the application's fonts once; the families it
    // holds are remembered.
    static QHash<QString, QStringList> loaded;
    if (!tahomaFile.isEmpty() && QFileInfo(tahomaFile).isFile()) {
        auto it = loaded.find(tahomaFile);
        // A file that fails to load is remembered too, with an empty family list, so later calls
        // go straight to DejaVu Sans without trying it again.
        if (it == loaded.end())
            it = loaded.insert(tahomaFile,
                               QFontDatabase::applicationFontFamilies(QFontDatabase::addApplicationFont(tahomaFile)));
        if (it->contains(QStringLiteral("Tahoma")))
            return QFont(QStringLiteral("Tahoma"), kPoints);
    }
    return QFont(QStringLiteral("DejaVu Sans"), kPoints);
}

void SetUpFormFont(QApplication& app, const QString& tahomaFile)
{
    app.setFont(FormFont(tahomaFile));
}

namespace {

void PaintIcon(QPainter& p, int size)
{
    p.setRenderHint(QPainter::Antialiasing);
    // All coordinates and pen widths below are on a 64 by 64 grid; at size 16 the scale is 0.25,
    // so the road's width of 5 becomes 1.25 pixels.
    const qreal s = size / 64.0;
    p.scale(s, s);

    // Slate tile.
    QLinearGradient tile(0, 0, 0, 64);
    tile.setColorAt(0, QColor(0x7d, 0x96, 0xb2));
    tile.setColorAt(1, QColor(0x3f, 0x57, 0x73));
    p.setPen(QPen(QColor(0x2f, 0x42, 0x58), 1.5));
    p.setBrush(tile);
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 11, 11);

    // A trip: a winding road from a start point to an end point.
    QPainterPath road;
    road.moveTo(14, 50);
    road.cubicTo(10, 34, 34, 40, 30, 28);
    road.cubicTo(27, 18, 44, 14, 48, 18);
    // The tile's gradient is still the brush here and would fill the area the open curve spans.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0xf4, 0xf7, 0xfa), 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(road);
    // The same path again, thinner and dashed, makes the centre line; it must follow the wide
    // stroke, which would cover it.
    p.setPen(QPen(QColor(0x3f, 0x57, 0x73), 1.4, Qt::DashLine, Qt::FlatCap));
    p.drawPath(road);

    // Start point.
    p.setPen(QPen(QColor(0xf4, 0xf7, 0xfa), 2));
    p.setBrush(QColor(0x4c, 0xaf, 0x6a));
    p.drawEllipse(QPointF(14, 50), 5, 5);

    // End point: a map pin.
    QPainterPath pin;
    pin.moveTo(48, 30);
    pin.cubicTo(44, 24, 40, 20, 40, 15);
    // Runs clockwise over the top of a circle centred on (48, 15), from (40, 15), where the last
    // curve ended, to (56, 15), where the next one starts back to the tip.
    pin.arcTo(QRectF(40, 7, 16, 16), 180, -180);
    pin.cubicTo(56, 20, 52, 24, 48, 30);
    pin.closeSubpath();
    p.setBrush(QColor(0xe0, 0x5a, 0x47));
    p.drawPath(pin);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xf4, 0xf7, 0xfa));
    p.drawEllipse(QPointF(48, 15), 3, 3);
}

}  // namespace

QIcon AppIcon()
{
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        QPixmap pixmap(size, size);
        // A new pixmap's contents are undefined; clearing it keeps the area outside the rounded
        // tile transparent.
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        PaintIcon(p, size);
        // Painting has to be finished before the pixmap is handed to the icon.
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace lumvik
