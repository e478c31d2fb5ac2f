#include "browser/visitrecorder.h"

#include "browser/addressinput.h"
#include "browser/browsertab.h"
#include "browser/tabwidget.h"
#include "records/recordstore.h"

#include <QPointer>
#include <QTimer>

#include <memory>

namespace quorvel {

void VisitRecorder::follow(TabWidget *tabs)
{
    connect(tabs, &TabWidget::address_changed, this, &VisitRecorder::_record_history);
}

void VisitRecorder::_record_history(BrowserTab *tab, const QUrl &qurl)
{
    if (tab->_is_private)
        return;
    const QString url = qurl.toString();
    if (is_placeholder_address(url))
        return;

    // The tab may be closed and destroyed before the visit is written; the
    // visit then keeps the last title the tab had. Its connection and timer
    // live on a small object of their own, gone once the visit is written
    // (or with this, which drops visits still pending).
    auto *visit = new QObject(this);
    auto last_title = std::make_shared<QString>(tab->title());
    connect(tab, &QWebEngineView::titleChanged, visit,
            [last_title](const QString &title) { *last_title = title; });
    const QPointer<BrowserTab> alive(tab);
    RecordStore &history = _history;
    QTimer::singleShot(500, visit, [visit, alive, last_title, url, &history] {
        queue_history_entry(history, url, alive ? alive->title() : *last_title);
        visit->deleteLater();
    });
}

} // namespace quorvel
