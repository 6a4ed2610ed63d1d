/*
 * Marks menu texts with mnemonics, one list at a time. Letters the texts name themselves are all
 * collected before any is handed out, so an earlier text cannot take a letter that a later one
 * claims. The bar's titles form one list and each menu directly under them another, so the same
 * letter may serve in two menus.
 */
#include "app/window/window_mnemonics.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QSet>

namespace lumvik {

namespace {

// The letter after a single ampersand, or a null character.
QChar OwnMnemonic(const QString& text)
{
    // Stopping one short keeps text[i + 1] in range; an ampersand at the very end names no letter.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('&'))
            continue;
        if (text[i + 1] != QLatin1Char('&'))
            return text[i + 1].toLower();
        // Without this extra step the second ampersand of "A&&B" would be read as naming b.
        ++i;  // "&&" is an ampersand shown
    }
    return {};
}

// Where the mnemonic goes: the first free letter starting a word, else the
// first free letter anywhere; -1 when none is free.
qsizetype FreeLetter(const QString& text, const QSet<QChar>& taken)
{
    // With s taken, "Save As" gets its A at index 5 in pass 0; with a taken too, pass 1 settles on
    // the v at index 2.
    for (int pass = 0; pass < 2; ++pass) {
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            const bool wordStart = i == 0 || !text[i - 1].isLetterOrNumber();
            if (c.isLetterOrNumber() && (pass == 1 || wordStart) && !taken.contains(c.toLower()))
                return i;
        }
    }
    return -1;
}

}  // namespace

QStringList WithMnemonics(const QStringList& texts)
{
    QSet<QChar> taken;
    for (const QString& text : texts) {
        if (const QChar own = OwnMnemonic(text); !own.isNull())
            taken.insert(own);
    }
    QStringList result;
    for (const QString& text : texts) {
        if (!OwnMnemonic(text).isNull() || text.isEmpty()) {
            result.push_back(text);
            continue;
        }
        const qsizetype at = FreeLetter(text, taken);
        if (at < 0) {
            result.push_back(text);
            continue;
        }
        // Letters are kept in lower case, as OwnMnemonic returns them, so S and s count as one.
        taken.insert(text[at].toLower());
        result.push_back(text.left(at) + QLatin1Char('&') + text.mid(at));
    }
    return result;
}

namespace {

void AssignTo(const QList<QAction*>& actions)
{
    QList<QAction*> named;
    QStringList texts;
    for (QAction* action : actions) {
        if (action->isSeparator() || action->text().isEmpty())
            continue;
        named.push_back(action);
        texts.push_back(action->text());
    }
    const QStringList marked = WithMnemonics(texts);
    // The indexes match because WithMnemonics returns exactly one text for each it is given,
    // changed or not.
    for (qsizetype i = 0; i < named.size(); ++i)
        named[i]->setText(marked[i]);
}

}  // namespace

void AssignMnemonics(QMenuBar& bar)
{
    AssignTo(bar.actions());
    for (QAction* title : bar.actions()) {
        if (QMenu* menu = title->menu())
            AssignTo(menu->actions());
    }
}

}  // namespace lumvik
