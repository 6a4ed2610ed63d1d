/*
 * Looks a Qt text up in up to three places: the loaded translation file, the same file under the
 * context's older name, and for Swedish a small table of its own. InstallQtTexts hands the
 * application a translator only once its file has loaded.
 */
#include "app/window/window_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <cstring>

namespace lumvik {

namespace {

// Contexts Qt 5 and 6 use under the names its older translation files still
// carry: the standard buttons moved to the platform theme, the text edits'
// context menu to the widget text control.
struct RenamedContext {
    const char* now;
    const char* before;
};
constexpr RenamedContext kRenamed[] = {
    {"QPlatformTheme", "QDialogButtonBox"},
    {"QWidgetTextControl", "QTextControl"},
};

// Texts the window shows that Debian's Swedish file lacks altogether.
struct OwnText {
    const char* context;
    const char* source;
    const char* swedish;
};
// A row must match context and source exactly. "%1" has to stay in the Swedish text, since Qt
// fills it in afterwards: PDF gives "PDF-fil".
constexpr OwnText kOwnSwedish[] = {
    {"QFileDialog", "Look in:", "Leta i:"},
    {"QFileSystemModel", "Computer", "Dator"},
    {"QAbstractFileIconProvider", "Folder", "Mapp"},
    {"QAbstractFileIconProvider", "File", "Fil"},
    {"QAbstractFileIconProvider", "%1 File", "%1-fil"},
    {"QAbstractFileIconProvider", "Drive", "Enhet"},
};

}  // namespace

QtTextsTranslator::QtTextsTranslator(Language language)
{
    const QLocale locale(language == Language::Swedish ? QLocale::Swedish : QLocale::English);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    swedish_ = language == Language::Swedish;
    loaded_ = file_.load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), folder) ||
              file_.load(locale, QStringLiteral("qt"), QStringLiteral("_"), folder);
}

QString QtTextsTranslator::translate(const char* context, const char* sourceText, const char* disambiguation,
                                     int n) const
{
    QString text = file_.translate(context, sourceText, disambiguation, n);
    // A null context must leave here, because strcmp below cannot take one.
    if (!text.isEmpty() || !context)
        return text;
    // "Cancel" in QPlatformTheme is looked up again in QDialogButtonBox. The second answer is
    // final even when empty, so a row in kOwnSwedish under a renamed context would not be reached.
    for (const RenamedContext& renamed : kRenamed) {
        if (std::strcmp(context, renamed.now) == 0)
            return file_.translate(renamed.before, sourceText, disambiguation, n);
    }
    if (swedish_) {
        for (const OwnText& own : kOwnSwedish) {
            if (std::strcmp(context, own.context) == 0 && sourceText && std::strcmp(sourceText, own.source) == 0)
                return QString::fromUtf8(own.swedish);
        }
    }
    return text;
}

std::unique_ptr<QtTextsTranslator> InstallQtTexts(Language language)
{
    if (language == Language::English)
        return nullptr;
    auto translator = std::make_unique<QtTextsTranslator>(language);
    // The application keeps only a plain pointer, so the caller owns the translator; destroying it
    // also removes it from the application.
    if (!translator->Loaded() || !QCoreApplication::installTranslator(translator.get()))
        return nullptr;
    return translator;
}

}  // namespace lumvik
