// The yardstick for Quorvel's start-up: the least a program built the same
// way can do to show the same start page, namely one QWebEngineView in a
// window, given the very HTML that Quorvel generates, through setHtml. It
// prints "loaded" when that load has finished and quits.
//   quorvel_startup_bare <logo png>
#include "search/homepage.h"
#include "search/searchengines.h"

#include <QApplication>
#include <QFile>
#include <QWebEngineView>

#include <cstdio>

using namespace quorvel;

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc != 2)
        return 2;
    QFile logo(QString::fromLocal8Bit(argv[1]));
    if (!logo.open(QIODevice::ReadOnly))
        return 1;
    const QString html = build_home_html(find_search_engine(DUCKDUCKGO)->search_url,
                                         QString::fromLatin1(logo.readAll().toBase64()),
                                         DUCKDUCKGO);

    QWebEngineView view;
    view.resize(1200, 800);
    QObject::connect(&view, &QWebEngineView::loadFinished, &app, [&app](bool ok) {
        std::printf(ok ? "loaded\n" : "failed\n");
        std::fflush(stdout);
        app.quit();
    });
    view.setHtml(html, QUrl(QStringLiteral("about:home")));
    view.showMaximized();
    return app.exec();
}
