#include "records/recordsearch.h"

namespace quorvel {

QString fold_for_search(const QString &text)
{
    // Plain ASCII, by far the most common text in addresses, needs no
    // decomposition.
    bool ascii = true;
    for (const QChar ch : text) {
        if (ch.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii)
        return text.toLower();
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString folded;
    folded.reserve(decomposed.size());
    for (const QChar ch : decomposed) {
        const QChar::Category category = ch.category();
        if (category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining
            || category == QChar::Mark_Enclosing)
            continue;
        folded += ch;
    }
    return folded.toCaseFolded();
}

QStringList search_words(const QString &typed)
{
    return fold_for_search(typed.simplified()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

bool matches_words(const QString &folded_text, const QStringList &words)
{
    for (const QString &word : words) {
        if (!folded_text.contains(word))
            return false;
    }
    return true;
}

} // namespace quorvel
