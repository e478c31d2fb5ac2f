// Writes the pages a window's tabs visit to the history, each half a second
// after the address changed, with the title the page has by then.
#pragma once

#include <QObject>

class QUrl;

namespace quorvel {

class BrowserTab;
class RecordStore;
class TabWidget;

class VisitRecorder final : public QObject
{
    Q_OBJECT
public:
    // Visits go to `history`, which outlives this. Visits still waiting
    // for their time are dropped with this.
    explicit VisitRecorder(RecordStore &history, QObject *parent = nullptr)
        : QObject(parent), _history(history)
    {
    }

    // Every later address change of a tab of `tabs` is a visit.
    void follow(TabWidget *tabs);
    // Private tabs, start pages and blank pages make no visits.
    void _record_history(BrowserTab *tab, const QUrl &qurl);

private:
    RecordStore &_history;
};

} // namespace quorvel
