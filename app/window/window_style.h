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

// The form font: Tahoma 8 point where it exists, else the condensed cut of a
// common sans-serif, which comes closest to it in width.
QFont FormFont();
// Makes the form font the application's, so message boxes use it too.
void SetUpFormFont(QApplication& app);

// The program icon, drawn at the usual sizes.
QIcon AppIcon();

}  // namespace lumvik
