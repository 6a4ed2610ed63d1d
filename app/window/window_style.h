#pragma once
// The window's look: the light slate theme (a style sheet carried among the
// program's resources), the form font and the program icon.

#include <QFont>
#include <QIcon>
#include <QString>

class QApplication;

namespace lumvik {

// The theme's style sheet, or an empty text when it cannot be read.
QString AquaLightSlateStyleSheet();

// Applies the theme to the whole application on top of the Fusion style.
// False when the style sheet could not be read; the program then goes on
// with the plain system look.
bool ApplyAquaLightSlate(QApplication& app);

// Where the designed form font, Tahoma, is found: Debian's fonts-wine ships a
// face of the same metrics there, outside fontconfig's folders.
inline constexpr char kFormFontFile[] = "/usr/share/wine/fonts/tahoma.ttf";

// The form font: Tahoma 8 point, loaded into the application from
// `tahomaFile` when that file exists, else DejaVu Sans 8 point.
QFont FormFont(const QString& tahomaFile = QString::fromLatin1(kFormFontFile));
// Makes the form font the application's, so message boxes use it too.
void SetUpFormFont(QApplication& app, const QString& tahomaFile = QString::fromLatin1(kFormFontFile));

// The program icon, drawn at the usual sizes.
QIcon AppIcon();

}  // namespace lumvik
