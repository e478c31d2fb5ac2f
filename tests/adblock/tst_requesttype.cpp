// Request types: the type options of filters and the names callers give
// requests, negated types, and documents and pop-ups, which only the
// filters that name them block.
#include "enginecases.h"

#include <QtTest/QtTest>

class TestRequestType : public QObject
{
    Q_OBJECT

private slots:
    void decisions_data();
    void decisions();
};

void TestRequestType::decisions_data()
{
    enginecases::decision_columns();

    const QString page = QStringLiteral("https://news.example.org/");
    const enginecases::DecisionRow row;

    row("type option against other", "||ads.net^$script", "https://ads.net/x.js", page, "other", false);
    row("type option", "||ads.net^$script", "https://ads.net/x.js", page, "script", true);
    row("negated type", "||ads.net^$~image", "https://ads.net/x.png", page, "image", false);
    row("negated type, other", "||ads.net^$~image", "https://ads.net/x", page, "other", true);
    row("css", "||ads.net^$css", "https://ads.net/x.css", page, "stylesheet", true);
    row("xhr", "||ads.net^$xhr", "https://ads.net/x", page, "xmlhttprequest", true);
    row("fetch request is other", "||ads.net^$~xmlhttprequest", "https://ads.net/x", page, "fetch", true);
    row("frame", "||ads.net^$frame", "https://ads.net/x", page, "subdocument", true);
    row("sub_frame request", "||ads.net^$subdocument", "https://ads.net/x", page, "sub_frame", true);
    row("doc", "||ads.net^$doc", "https://ads.net/", page, "document", true);
    row("object-subrequest", "||ads.net^$object-subrequest", "https://ads.net/", page, "object", true);
    row("beacon", "||ads.net^$beacon", "https://ads.net/", page, "ping", true);
    row("websocket", "||ads.net^$websocket", "wss://ads.net/", page, "websocket", true);
    // A document (the page a tab opens) only for filters that name it, as
    // the reference engines read lists.
    row("no type option, document", "||ads.net^", "https://ads.net/", "https://ads.net/", "document", false);
    row("negated type, document", "||ads.net^$~script", "https://ads.net/", "https://ads.net/", "document", false);
    row("all, document", "||ads.net^$all", "https://ads.net/", "https://ads.net/", "main_frame", true);
    row("document spared by a document exception", "||ads.net^$document\n@@||ads.net^$document",
        "https://ads.net/", "https://ads.net/", "document", false);
    row("document not spared by a typeless exception", "||ads.net^$document\n@@||ads.net^",
        "https://ads.net/", "https://ads.net/", "document", true);
    row("no type option, popup", "||ads.net^", "https://ads.net/", page, "popup", false);
    row("popup", "||ads.net^$popup", "https://ads.net/", page, "popup", true);
    row("popup against other", "||ads.net^$popup", "https://ads.net/", page, "other", false);
    row("all, popup", "||ads.net^$all", "https://ads.net/", page, "popup", true);
    row("unknown request type is other", "||ads.net^$other", "https://ads.net/", page, "frobnicate", true);
    row("two types", "||ads.net^$script,image", "https://ads.net/", page, "image", true);
}

void TestRequestType::decisions()
{
    enginecases::check_decision();
}

QTEST_GUILESS_MAIN(TestRequestType)
#include "tst_requesttype.moc"
