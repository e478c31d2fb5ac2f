#include "browser/addressinput.h"

#include "search/searchengines.h"

#include <QUrl>

namespace quorvel {

namespace {

QString search_address(const QString &query, const QString &search_url)
{
    QString search_template = search_url;
    if (!search_template.contains(QLatin1String("{}")))
        search_template = find_search_engine(GOOGLE_SEARCH)->search_url;
    return expand_search_template(search_template, query);
}

// Text with a blank is an address only when "https://" makes it one whose
// host holds a dot ("example.com?q=a b"); otherwise the blank marks words.
bool makes_address(const QString &text)
{
    const QUrl candidate(QStringLiteral("https://") + text);
    return candidate.isValid() && candidate.host().contains(QLatin1Char('.'));
}

} // namespace

QString address_for_input(const QString &typed, const QString &search_url)
{
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return {};
    const bool has_blank = text.contains(QLatin1Char(' '));
    // One word goes in as typed; the URL parser encodes what it must.
    if (!text.contains(QLatin1Char('.')) && !has_blank)
        return search_address(text, search_url);
    // A scheme is the same in any case ("HTTP://", "Https://"); the URL
    // parser writes it in lower case.
    if (text.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        || text.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        return text;
    // Several words are encoded whole: unencoded, a "#" would end the query
    // at the fragment and a "&" or "+" would split or change it.
    if (has_blank && !makes_address(text))
        return search_address(QString::fromLatin1(QUrl::toPercentEncoding(text)), search_url);
    return QStringLiteral("https://") + text;
}

QString tab_text_for_title(const QString &title, bool is_private)
{
    QString text = title;
    const QList<uint> code_points = title.toUcs4();
    if (code_points.size() > 25)
        text = QString::fromUcs4(reinterpret_cast<const char32_t *>(code_points.constData()), 25)
             + QChar(0x2026);
    if (is_private)
        text.prepend(QString::fromUtf8("\U0001F512 "));
    return text;
}

bool is_placeholder_address(const QString &address)
{
    return address.isEmpty() || address == QLatin1String("about:blank")
        || address == QLatin1String("about:home");
}

} // namespace quorvel
