#include "blocker/elementhiding.h"

#include "blocker/siteallowlist.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QRandomGenerator>
#include <QUrl>
#include <QWebEngineNavigationRequest>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

namespace quorvel {

namespace {

const QString &hiding_script_body()
{
    static const QString body = [] {
        QFile file(QStringLiteral(":/blocker/scripts/element_hiding.js"));
        file.open(QIODevice::ReadOnly);
        return QString::fromUtf8(file.readAll());
    }();
    return body;
}

QString new_token()
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    QString token = QStringLiteral("qzhide:");
    for (const quint32 word : words)
        token += QString::number(word, 16).rightJustified(8, QLatin1Char('0'));
    return token + QLatin1Char(':');
}

QString json_text(const QJsonValue &value)
{
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    // A lone string: an array of one, unwrapped.
    const QString array =
        QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact));
    return array.mid(1, array.size() - 2);
}

QJsonObject entry_json(const PageHidingRules &rules)
{
    return QJsonObject{{QStringLiteral("s"), QJsonArray::fromStringList(rules.selectors)},
                       {QStringLiteral("k"), rules.keyed_generic}};
}

QStringList bounded_strings(const QJsonValue &value, int max_chars)
{
    QStringList out;
    const QJsonArray array = value.toArray();
    for (const QJsonValue &item : array) {
        if (out.size() == MAX_NAMES_PER_MESSAGE)
            break;
        if (item.isString())
            out << item.toString().left(max_chars);
    }
    return out;
}

// A nonce as the script makes them: 32 hexadecimal digits.
bool is_nonce(const QString &text)
{
    if (text.size() != 32)
        return false;
    for (const QChar c : text) {
        if (!c.isDigit() && (c < QLatin1Char('a') || c > QLatin1Char('f')))
            return false;
    }
    return true;
}

} // namespace

ElementHiding::ElementHiding(QWebEnginePage *page, const HidingRules &rules,
                             const SiteAllowlist *allowlist)
    : QObject(page), _page(page), _rules(rules), _allowlist(allowlist), _token(new_token())
{
    connect(page, &QWebEnginePage::navigationRequested, this, &ElementHiding::_on_navigation);
    // The engine tells nothing when a document is made; the load's progress
    // reports follow soon after, and its end is sure to see the new one.
    connect(page, &QWebEnginePage::loadProgress, this, &ElementHiding::_check_main_document);
    connect(page, &QWebEnginePage::loadFinished, this, &ElementHiding::_check_main_document);
    _publish();
}

bool ElementHiding::_page_allowed() const
{
    return _allowlist && _allowlist->contains(_top_host);
}

void ElementHiding::_on_navigation(QWebEngineNavigationRequest &request)
{
    // Only the main frame's navigations rewrite the script: a rewrite for
    // a sub frame loses the race with the frame's own document, which then
    // runs no script at all. Sub frames ask for their entry instead.
    if (!request.isMainFrame())
        return;
    const QUrl url = request.url();
    _top_host = url.host();
    _table = QJsonObject();
    if (!_top_host.isEmpty() && !_page_allowed()) {
        const PageHidingRules rules = _rules.for_page(url.toString());
        // The host is named even with nothing to hide, so the main
        // document does not ask for it again.
        _table.insert(_top_host, entry_json(rules));
    }
    _publish();
}

QString ElementHiding::_script_source() const
{
    return QStringLiteral("const QZ_HIDING = ") + json_text(_table)
        + QStringLiteral(";\nconst QZ_CHANNEL = ") + json_text(_token)
        + QStringLiteral(";\nconst QZ_MAX_NAMES = %1;\nconst QZ_MAX_MESSAGE = %2;\n"
                         "const QZ_MAX_NAME = %3;\nconst QZ_MAX_HREF = %4;\n"
                         "const QZ_MAX_URL = %5;\n")
              .arg(MAX_NAMES_PER_MESSAGE)
              .arg(MAX_HIDING_MESSAGE_CHARS)
              .arg(MAX_HIDING_NAME_CHARS)
              .arg(MAX_HIDING_HREF_CHARS)
              .arg(MAX_HIDING_URL_CHARS)
        + hiding_script_body();
}

void ElementHiding::_publish()
{
    // Set before the navigation commits, so the new document runs the
    // table that names it. Kept with an empty table too (an allowed site,
    // no web address): a document that the change does not reach in time
    // then still runs a script, which asks for its entry.
    QWebEngineScriptCollection &scripts = _page->scripts();
    const QString name = QString::fromLatin1(ELEMENT_HIDING_SCRIPT_NAME);
    for (const QWebEngineScript &old : scripts.find(name))
        scripts.remove(old);
    QWebEngineScript script;
    script.setName(name);
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setRunsOnSubFrames(true);
    script.setSourceCode(_script_source());
    scripts.insert(script);
}

void ElementHiding::_check_main_document()
{
    // The page's scripts run as the root element is made: a document
    // without one yet cannot tell.
    _page->runJavaScript(
        QStringLiteral("!!window.__qzHiding || !document.documentElement"),
        QWebEngineScript::ApplicationWorld,
        [self = QPointer<ElementHiding>(this)](const QVariant &fine) {
            // No answer (the document went, the renderer died, the page is
            // being deleted): the next report asks again.
            if (!self || fine.metaType().id() != QMetaType::Bool || fine.toBool())
                return;
            // By now the frame may show the next document, whose own copy
            // may yet come: the script runs only in a document past that
            // point without one, inside a function so that its constants
            // meet no copy's.
            self->_page->runJavaScript(
                QStringLiteral("(function () {\n"
                               "if (window.__qzHiding || !document.documentElement)\n"
                               "    return;\n")
                    + self->_script_source() + QStringLiteral("\n})();"),
                QWebEngineScript::ApplicationWorld);
        });
}

bool ElementHiding::take_console_message(const QString &message)
{
    if (!message.startsWith(_token))
        return false;
    if (message.size() > MAX_HIDING_MESSAGE_CHARS || _page_allowed())
        return true;
    const QJsonObject asked =
        QJsonDocument::fromJson(QStringView(message).mid(_token.size()).toUtf8()).object();
    const QString nonce = asked.value(QLatin1String("n")).toString();
    const QString origin = asked.value(QLatin1String("o")).toString();
    // The address of the document that asks: the main frame's or a sub
    // frame's, whose own host decides what hides in it.
    const QString document_url = asked.value(QLatin1String("u")).toString();
    if (!is_nonce(nonce) || QUrl(document_url).host().isEmpty())
        return true;
    if (asked.value(QLatin1String("page")).toBool()) {
        const PageHidingRules rules = _rules.for_page(document_url);
        if (!rules.selectors.isEmpty() || rules.keyed_generic)
            _answer(nonce, origin, entry_json(rules));
        return true;
    }
    PageNames names;
    names.classes = bounded_strings(asked.value(QLatin1String("c")), MAX_HIDING_NAME_CHARS);
    names.ids = bounded_strings(asked.value(QLatin1String("i")), MAX_HIDING_NAME_CHARS);
    for (const QString &attribute :
         bounded_strings(asked.value(QLatin1String("a")), MAX_HIDING_NAME_CHARS))
        names.attributes.insert(attribute.toLower());
    names.hrefs = bounded_strings(asked.value(QLatin1String("h")), MAX_HIDING_HREF_CHARS);
    const QStringList selectors = _rules.for_names(document_url, names);
    if (!selectors.isEmpty())
        _answer(nonce, origin, QJsonObject{{QStringLiteral("s"), QJsonArray::fromStringList(selectors)}});
    return true;
}

void ElementHiding::_answer(const QString &nonce, const QString &origin, const QJsonObject &data)
{
    const QString call =
        QStringLiteral("window.__qzHiding && window.__qzHiding.take(%1, %2, %3);")
            .arg(json_text(nonce), json_text(origin), json_text(data));
    _page->runJavaScript(call, QWebEngineScript::ApplicationWorld);
}

} // namespace quorvel
