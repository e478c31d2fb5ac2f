#include "browser/addressinput.h"

#include "search/searchengines.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>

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

QString encoded_search(const QString &text, const QString &search_url)
{
    return search_address(QString::fromLatin1(QUrl::toPercentEncoding(text)), search_url);
}

// The schemes that the engine itself opens in a tab. Any other "word:"
// (a "javascript:" text, "mailto:", a search such as "c++:tutorial") is
// not an address typed as one.
bool starts_with_opened_scheme(const QString &text)
{
    static constexpr const char *OPENED_SCHEMES[] = {
        "http", "https", "file", "about", "data", "view-source", "ftp",
    };
    const int colon = int(text.indexOf(QLatin1Char(':')));
    if (colon <= 0)
        return false;
    const QString scheme = text.left(colon);
    for (const char *opened : OPENED_SCHEMES) {
        if (scheme.compare(QLatin1String(opened), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool is_local_path(const QString &text)
{
    return text.startsWith(QLatin1Char('/')) || text == QLatin1String("~")
        || text.startsWith(QLatin1String("~/"));
}

// The file a local path names, or an empty string when there is none.
QString existing_file(const QString &path, const QString &home_dir)
{
    QString full = path;
    if (path.startsWith(QLatin1Char('~'))) {
        if (home_dir.isEmpty())
            return {};
        full = home_dir + path.mid(1);
    }
    const QFileInfo file(QDir::cleanPath(full));
    return file.exists() ? file.absoluteFilePath() : QString();
}

bool is_port(const QString &text)
{
    bool number = false;
    const int port = text.toInt(&number);
    return number && text.size() <= 5 && port > 0 && port <= 65535
        && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
}

bool is_ipv4(const QString &host)
{
    const QStringList octets = host.split(QLatin1Char('.'));
    if (octets.size() != 4)
        return false;
    for (const QString &octet : octets) {
        bool number = false;
        if (octet.isEmpty() || octet.size() > 3 || octet.toInt(&number) > 255 || !number
            || !std::all_of(octet.begin(), octet.end(), [](QChar c) { return c.isDigit(); }))
            return false;
    }
    return true;
}

bool is_host_name(const QString &host)
{
    if (host.isEmpty() || host.startsWith(QLatin1Char('-')) || host.startsWith(QLatin1Char('.')))
        return false;
    return std::all_of(host.begin(), host.end(), [](QChar c) {
        return (c.unicode() < 0x80 && c.isLetterOrNumber()) || c == QLatin1Char('-')
            || c == QLatin1Char('.');
    });
}

// "localhost", an IP address or HOST:PORT, each with or without a path:
// a machine of one's own (a router, a development server) that serves
// plain HTTP, where "https://" would fail and a search would be no use.
bool names_local_style_host(const QString &text)
{
    const auto end = std::find_if(text.begin(), text.end(), [](QChar c) {
        return c == QLatin1Char('/') || c == QLatin1Char('?') || c == QLatin1Char('#');
    });
    const QString authority = text.left(int(end - text.begin()));
    if (authority.startsWith(QLatin1Char('['))) {
        const int close = int(authority.indexOf(QLatin1Char(']')));
        if (close < 0)
            return false;
        const QString after = authority.mid(close + 1);
        if (!after.isEmpty() && !(after.startsWith(QLatin1Char(':')) && is_port(after.mid(1))))
            return false;
        const QUrl url(QStringLiteral("http://") + authority, QUrl::StrictMode);
        return url.isValid() && url.host().contains(QLatin1Char(':'));
    }
    const int colon = int(authority.indexOf(QLatin1Char(':')));
    const QString host = colon < 0 ? authority : authority.left(colon);
    if (colon >= 0 && !is_port(authority.mid(colon + 1)))
        return false;
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 || is_ipv4(host))
        return true;
    // A name needs a letter: "16:9" or "10:30" is a search, not a host.
    return colon >= 0 && is_host_name(host)
        && std::any_of(host.begin(), host.end(), [](QChar c) { return c.isLetter(); });
}

} // namespace

QString address_for_input(const QString &typed, const QString &search_url,
                          const QString &home_dir)
{
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return {};
    // The parser writes the scheme in lower case; "HTTP://" is as good.
    if (starts_with_opened_scheme(text))
        return text;
    if (is_local_path(text)) {
        const QString file = existing_file(text, home_dir);
        // A path that names nothing is encoded whole, as words are: its
        // "#" or "?" must not cut the query short.
        return file.isEmpty() ? encoded_search(text, search_url)
                              : QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded);
    }
    if (names_local_style_host(text))
        return QStringLiteral("http://") + text;
    const bool has_blank = text.contains(QLatin1Char(' '));
    // One word goes in as typed; the URL parser encodes what it must.
    if (!text.contains(QLatin1Char('.')) && !has_blank)
        return search_address(text, search_url);
    // Several words are encoded whole: unencoded, a "#" would end the query
    // at the fragment and a "&" or "+" would split or change it.
    if (has_blank && !makes_address(text))
        return encoded_search(text, search_url);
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
