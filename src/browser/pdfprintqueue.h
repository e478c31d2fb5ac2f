// The print-to-PDF requests of one page, answered in order, each into the
// file chosen for it. The queue lives on the page, not on its tab: the web
// engine crashes when a page is destroyed while it prints, so a tab closed
// mid-print hands its page over, and the queue finishes every request it
// holds before the page goes.
#pragma once

#include <QObject>
#include <QStringList>

class QWebEnginePage;

namespace quorvel {

class PdfPrintQueue final : public QObject
{
    Q_OBJECT
public:
    // A child of `page`.
    explicit PdfPrintQueue(QWebEnginePage *page);

    void print(const QString &path);
    bool pending() const { return !_requests.isEmpty(); }

    // The page's owner is going: with requests left, the page stays until
    // the last is answered, then deletes itself; without, nothing changes.
    void release_page();

signals:
    // `saved` false: no document, or the file could not be written.
    void finished(const QString &path, bool saved);
    // The last request has been answered.
    void drained();

private:
    void _print_next();

    QWebEnginePage *const _page;
    // Oldest first; the first is with the web engine, which answers only
    // one request per page at a time (a second one is dropped unanswered).
    QStringList _requests;
    bool _released = false;
};

} // namespace quorvel
