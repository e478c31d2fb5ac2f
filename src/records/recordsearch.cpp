#include "records/recordsearch.h"

#include <QHash>

namespace quorvel {

namespace {

// One character as the search sees it: decomposed, without its marks,
// case-folded. Cached, since the same few accented letters come back.
QString fold_character(QChar ch)
{
    static QHash<char16_t, QString> folded;
    const auto found = folded.constFind(ch.unicode());
    if (found != folded.cend())
        return *found;
    QString kept;
    for (const QChar part : QString(ch).normalized(QString::NormalizationForm_KD)) {
        const QChar::Category category = part.category();
        if (category != QChar::Mark_NonSpacing && category != QChar::Mark_SpacingCombining
            && category != QChar::Mark_Enclosing)
            kept += part;
    }
    kept = kept.toCaseFolded();
    folded.insert(ch.unicode(), kept);
    return kept;
}

} // namespace

QString fold_for_search(const QString &text)
{
    // Written straight into the buffer: this runs for every row of a long
    // history.
    QString folded(text.size(), Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(folded.data());
    qsizetype length = 0;
    for (const QChar ch : text) {
        const char16_t code = ch.unicode();
        if (code < 0x80) {
            out[length++] = code >= 'A' && code <= 'Z' ? char16_t(code + ('a' - 'A')) : code;
            continue;
        }
        // Characters outside the basic plane (emoji, rare scripts) stay as
        // they are.
        const QString replacement = ch.isSurrogate() ? QString(ch) : fold_character(ch);
        if (replacement.size() != 1) {
            folded.resize(length);
            folded += replacement;
            folded.resize(folded.size() + text.size()); // room for the rest
            out = reinterpret_cast<char16_t *>(folded.data());
            length += replacement.size();
            continue;
        }
        out[length++] = replacement[0].unicode();
    }
    folded.resize(length);
    return folded;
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
