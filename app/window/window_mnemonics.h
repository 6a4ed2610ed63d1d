#pragma once
// Keyboard mnemonics (Alt + letter) for menus whose texts come from the
// catalogue in either language: a text that names its own letter keeps it;
// every other gets the first letter not yet taken in its menu, preferring
// the first letters of words.

#include <QString>
#include <QStringList>

class QMenuBar;

namespace lumvik {

// `texts` with an ampersand before each one's mnemonic letter, in order; a
// text with no letter free stays without one.
QStringList WithMnemonics(const QStringList& texts);

// Gives the menu bar's titles, and every entry of each of its menus, a
// mnemonic. Run once the menus are complete.
void AssignMnemonics(QMenuBar& bar);

}  // namespace lumvik
