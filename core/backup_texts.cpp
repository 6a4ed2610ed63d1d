/*
 * Turns what a backup holds into words for the user: operations and states go through the
 * catalogue, and text the tool does not know is first cleaned and cut.
 */
#include "core/backup_texts.h"

#include <QStringDecoder>

#include "core/unit_operation.h"

namespace lumvik {

QString OperationText(const Catalogue& catalogue, const std::string& operation)
{
    // A known operation is shown by its message, so the wording follows the catalogue's language
    // and not the stored word.
    if (const auto known = OperationNamed(operation))
        return catalogue.Text(OperationMsg(*known));
    // The word comes from a file and could be of any length or content, so at most 40 printable
    // characters of it reach the sentence.
    return QString::fromStdString(PrintableField(operation, 40));
}

QString BackupStateText(const Catalogue& catalogue, BackupState state)
{
    return catalogue.Text(BackupStateMsg(state));
}

std::string PrintableField(const std::string& text, std::size_t limit)
{
    // Stateless makes a sequence cut off at the end of the text decode as an error at once, not
    // wait for a next call. Bad bytes come out as U+FFFD, which the loop below turns into '?'.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = utf8(QByteArray::fromStdString(text));
    QString out;
    std::size_t count = 0;
    for (const QChar c : decoded) {
        if (count == limit)
            break;
        const ushort u = c.unicode();
        const bool control = u < 0x20 || (u >= 0x7F && u < 0xA0) || u == 0xFFFD;
        // One unit is put out for each unit read, so the size comparison after the loop tells
        // whether anything was left over.
        out += control ? QLatin1Char('?') : c;
        // A character beyond U+FFFF is two units, and only its second half counts. The loop
        // therefore cannot stop between the halves.
        if (!c.isHighSurrogate())
            ++count;
    }
    // With limit 40 and 41 letters the loop stops at 40, and the last one gives way to "…", so the
    // result is still 40 long. A text of exactly 40 letters has equal sizes and stays whole.
    if (count == limit && out.size() < decoded.size()) {
        out.chop(1);
        out += QChar(0x2026);
    }
    return out.toStdString();
}

}  // namespace lumvik
