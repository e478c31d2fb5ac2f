#include "browser/tabdialogs.h"

#include "browser/pagedialog.h"

#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QWebEnginePage>
#include <QWidget>

namespace quorvel {

struct TabDialogs::Question
{
    PageDialog::Question shown;
    bool answered = false; // the page has its answer
    bool accepted = false;
    QString text;
    QEventLoop *loop = nullptr; // where the page's call waits, while it does
};

TabDialogs::TabDialogs(QWidget *host, QWebEnginePage *page) : QObject(host), _host(host)
{
    _host->installEventFilter(this);
    // The page is being left: its questions go. It is a new page (with a
    // count of its own) only once the new document has loaded: until the
    // new one takes its place, the old one may go on asking, and a load that
    // never replaces it (a download, an empty answer) keeps it.
    connect(page, &QWebEnginePage::loadStarted, this, &TabDialogs::_drop_all);
    connect(page, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        if (ok)
            _rules.new_document();
    });
    // A page that waits cannot change its own address: the user sends the
    // tab elsewhere (the engine reports the address before it starts the
    // load, which must wait for the page's call to return).
    connect(page, &QWebEnginePage::urlChanged, this, [this] {
        if (waiting())
            _drop_all();
    });
}

TabDialogs::~TabDialogs()
{
    for (const std::shared_ptr<Question> &question : std::as_const(_queue)) {
        if (question->loop)
            question->loop->quit();
    }
}

bool TabDialogs::ask(PageDialogKind kind, const QUrl &origin, const QString &message,
                     const QString &default_text, QString *text)
{
    if (_ended)
        return PageDialogRules::dismissed_answer(kind);
    const PageDialogStep step = _rules.next(kind, _host->isVisible(), queued());
    if (!step.show)
        return step.accept;

    auto question = std::make_shared<Question>();
    question->shown = {kind, PageDialogRules::heading(origin), message, default_text,
                       step.offer_prevent, !step.wait, step.accept};
    question->answered = !step.wait;
    question->accepted = step.accept;
    _queue.append(question);
    if (_queue.size() == 1)
        _show_front();
    if (!step.wait)
        return step.accept;

    // Until the answer, the engine does nothing; the window's own controls
    // (tab row, keys, closing) go on working in this loop.
    QEventLoop loop;
    question->loop = &loop;
    const QPointer<TabDialogs> self(this);
    ++_waiting;
    loop.exec();
    question->loop = nullptr;
    if (self) {
        // The application quitting ends every loop without an answer.
        if (!question->answered)
            _give_answer(*question, PageDialogRules::dismissed_answer(kind));
        if (--_waiting == 0)
            emit released();
    }
    if (text)
        *text = question->text;
    return question->answered ? question->accepted : PageDialogRules::dismissed_answer(kind);
}

void TabDialogs::end()
{
    _ended = true;
    _drop_all();
}

bool TabDialogs::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _host && event->type() == QEvent::Hide && !_host->isVisible())
        _stop_waiting();
    return QObject::eventFilter(watched, event);
}

void TabDialogs::_show_front()
{
    if (_queue.isEmpty()) {
        if (_panel)
            _panel->hide();
        return;
    }
    if (!_panel) {
        _panel = new PageDialog(_host);
        connect(_panel, &PageDialog::answered, this, &TabDialogs::_answer_front);
    }
    _panel->show_question(_queue.constFirst()->shown);
}

void TabDialogs::_answer_front(bool accepted, const QString &text, bool prevent_more)
{
    if (_queue.isEmpty())
        return;
    const std::shared_ptr<Question> front = _queue.takeFirst();
    if (!front->answered)
        _give_answer(*front, accepted, text);
    if (prevent_more) {
        _rules.prevent_more();
        _drop_all();
    }
    _show_front();
}

void TabDialogs::_give_answer(Question &question, bool accepted, const QString &text)
{
    question.answered = true;
    question.accepted = accepted;
    question.text = text;
    question.shown.answered = true;
    question.shown.accepted = accepted;
    if (question.loop)
        question.loop->quit();
}

void TabDialogs::_stop_waiting()
{
    bool front_changed = false;
    for (const std::shared_ptr<Question> &question : std::as_const(_queue)) {
        if (question->answered)
            continue;
        _give_answer(*question, PageDialogRules::dismissed_answer(question->shown.kind));
        front_changed = front_changed || question == _queue.constFirst();
    }
    if (front_changed)
        _show_front();
}

void TabDialogs::_drop_all()
{
    const QList<std::shared_ptr<Question>> dropped = std::exchange(_queue, {});
    for (const std::shared_ptr<Question> &question : dropped) {
        if (question->answered)
            continue;
        const PageDialogKind kind = question->shown.kind;
        _give_answer(*question, _rules.preventing() ? PageDialogRules::prevented_answer(kind)
                                                    : PageDialogRules::dismissed_answer(kind));
    }
    _show_front();
}

} // namespace quorvel
