// Writes the pages a window's tabs visit to the history, each half a second
// after the address changed, with the title the page has by then.
#pragma once

#include <QObject>

class QUrl;

namespace quorvel {

class BrowserTab;
class TabWidget;

class VisitRecorder final : public QObject
{
    Q_OBJECT
public:
    // Visits still waiting for their time are dropped with this.
    explicit VisitRecorder(QObject *parent = nullptr) : QObject(parent) {}

    // Every later address change of a tab of `tabs` is a visit.
    void follow(TabWidget *tabs);
    // Private tabs, start pages and blank pages make no visits.
    void _record_history(BrowserTab *tab, const QUrl &qurl);
};

} // namespace quorvel
