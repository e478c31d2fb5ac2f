// A tab's share of its page's alert, confirm, prompt and leave-page
// questions: they are shown inside the tab, one after another, never in
// front of the window, and the rules (PageDialogRules) say what each gets.
//
// The engine asks through a call that must return the answer, and does
// nothing else meanwhile, for any tab. So a page's call waits here, in an
// event loop of its own, only while the tab is in view; leaving the tab,
// closing it, a new document in it, or the window closing, gives the page
// its answer at once. The tab's page must outlive a call waiting here, and
// keep its engine page: a closed tab is deleted, and a left tab frozen or
// discarded, once `waiting()` is false again (`released`, which comes while
// the call is still returning: act on it later, not at once).
#pragma once

#include "browser/pagedialogrules.h"

#include <QList>
#include <QObject>
#include <QUrl>

#include <memory>

class QEventLoop;
class QWebEnginePage;
class QWidget;

namespace quorvel {

class PageDialog;

class TabDialogs final : public QObject
{
    Q_OBJECT
public:
    // `host` is the tab that shows the questions (and owns this); `page`
    // its page.
    TabDialogs(QWidget *host, QWebEnginePage *page);
    ~TabDialogs() override;

    // The page's question; returns its answer and, for a prompt, the text
    // in `text`.
    bool ask(PageDialogKind kind, const QUrl &origin, const QString &message,
             const QString &default_text = QString(), QString *text = nullptr);

    // The tab is closing: every question ends, and later ones are answered
    // at once.
    void end();
    bool waiting() const { return _waiting > 0; }
    // Questions shown or waiting to be shown.
    int queued() const { return int(_queue.size()); }

signals:
    // The page's waiting call is about to return; waiting() is false.
    void released();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Question;

    void _show_front();
    void _answer_front(bool accepted, const QString &text, bool prevent_more);
    void _give_answer(Question &question, bool accepted, const QString &text = QString());
    // The page stops waiting: its question stays to be read.
    void _stop_waiting();
    void _drop_all();

    QWidget *const _host;
    PageDialogRules _rules;
    QList<std::shared_ptr<Question>> _queue;
    PageDialog *_panel = nullptr;
    int _waiting = 0;
    bool _ended = false;
};

} // namespace quorvel
