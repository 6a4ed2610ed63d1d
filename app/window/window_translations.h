#pragma once
// Qt's own texts (message box buttons, the file dialog, the log pane's
// context menu) in the window's language, from the Qt translations Debian
// ships (qt6-translations-l10n).

#include <QTranslator>
#include <memory>

#include "core/catalogue.h"

namespace lumvik {

// Qt's translation for `language`, with the texts whose context Qt has
// renamed since the file was made still found under their old context.
// Its file is qtbase_<lang>.qm where Debian has one, else qt_<lang>.qm.
class QtTextsTranslator : public QTranslator {
public:
    explicit QtTextsTranslator(Language language);
    // False when no translation file was found (the package is missing);
    // Qt then shows its English texts.
    bool Loaded() const { return loaded_; }

    bool isEmpty() const override { return !loaded_; }
    QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                      int n = -1) const override;

private:
    QTranslator file_;
    bool loaded_ = false;
    bool swedish_ = false;
};

// Installs Qt's texts for `language` in the application for as long as the
// returned translator lives; nothing for English, Qt's own language.
std::unique_ptr<QtTextsTranslator> InstallQtTexts(Language language);

}  // namespace lumvik
