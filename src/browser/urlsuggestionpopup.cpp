#include "browser/urlsuggestionpopup.h"

#include "records/recordstore.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>

namespace quorvel {

UrlSuggestionPopup::UrlSuggestionPopup(QLineEdit *url_bar, RecordStore &history,
                                       RecordStore &bookmarks, std::function<bool()> history_allowed)
    : QObject(url_bar), _url_bar(url_bar), _history(history), _bookmarks(bookmarks),
      _history_allowed(std::move(history_allowed))
{
    // A tool window never takes the focus from the URL bar.
    _list = new QListWidget(url_bar);
    _list->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
    _list->setAttribute(Qt::WA_ShowWithoutActivating);
    _list->setFocusPolicy(Qt::NoFocus);
    _list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _list->setStyleSheet(QStringLiteral("QListWidget { font-size: 13px; border: 1px solid #ccc; }"
                                        "QListWidget::item { padding: 4px 8px; }"
                                        "QListWidget::item:selected { background: #e3f2fd; color: black; }"));
    _list->hide();
    connect(_list, &QListWidget::itemClicked, this, &UrlSuggestionPopup::_open);

    _delay = new QTimer(this);
    _delay->setSingleShot(true);
    _delay->setInterval(0);
    connect(_delay, &QTimer::timeout, this, &UrlSuggestionPopup::_update);
    // Only what the user types asks for suggestions, not the address the
    // window shows after a load.
    connect(_url_bar, &QLineEdit::textEdited, _delay, qOverload<>(&QTimer::start));
    _url_bar->installEventFilter(this);
}

void UrlSuggestionPopup::_update()
{
    const bool with_history = _history_allowed();
    // The store's index already holds every visit: nothing is read here.
    // A file changed by another program is read on the writer thread; the
    // list goes on with the index it had and is made again once the new
    // one is there.
    if (with_history) {
        if (std::shared_ptr<const HistoryIndex> index = _history.index_at_hand()) {
            _suggestions.use_history(std::move(index));
        } else {
            _history.read_in_background(this, [this](std::shared_ptr<const HistoryIndex> index) {
                _suggestions.use_history(std::move(index));
                // Still typing: the list is made again with it.
                if (_url_bar->hasFocus() && _url_bar->isModified())
                    _delay->start();
            });
        }
    }
    _suggestions.update_bookmarks(_bookmarks.records());
    const QList<UrlSuggestion> found = _suggestions.suggest(_url_bar->text(), with_history);

    _list->clear();
    if (found.isEmpty()) {
        _list->hide();
        return;
    }
    for (const UrlSuggestion &suggestion : found) {
        const QString shown = suggestion.title.isEmpty()
            ? suggestion.url
            : suggestion.title + QStringLiteral("  \u2014  ") + suggestion.url;
        auto *item = new QListWidgetItem((suggestion.bookmark ? QStringLiteral("\u2605 ") : QString()) + shown, _list);
        item->setData(Qt::UserRole, suggestion.url);
    }
    const int row_height = _list->sizeHintForRow(0);
    _list->setFixedSize(_url_bar->width(), row_height * _list->count() + 2);
    _list->move(_url_bar->mapToGlobal(QPoint(0, _url_bar->height())));
    _list->show();
}

void UrlSuggestionPopup::_open(QListWidgetItem *item)
{
    _list->hide();
    _url_bar->setText(item->data(Qt::UserRole).toString());
    emit _url_bar->returnPressed();
}

void UrlSuggestionPopup::_move_choice(int step)
{
    const int count = _list->count();
    // Past either end, back to no choice: what was typed stands.
    int row = _list->currentRow() + step;
    if (_list->currentRow() < 0 && step < 0)
        row = count - 1;
    if (row < 0 || row >= count)
        _list->setCurrentRow(-1);
    else
        _list->setCurrentRow(row);
}

bool UrlSuggestionPopup::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != _url_bar)
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::ShortcutOverride && _list->isVisible()) {
        // While the list shows, these keys are its own, not the window's
        // shortcuts (Escape closes the find bar there).
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Escape || key == Qt::Key_Up || key == Qt::Key_Down) {
            event->accept();
            return true;
        }
    } else if (event->type() == QEvent::FocusOut) {
        _delay->stop();
        _list->hide();
    } else if (event->type() == QEvent::KeyPress && _list->isVisible()) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        switch (key) {
        case Qt::Key_Down:
            _move_choice(1);
            return true;
        case Qt::Key_Up:
            _move_choice(-1);
            return true;
        case Qt::Key_Escape:
            _list->hide();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // A chosen suggestion becomes the text; the URL bar's own Enter
            // then opens it like anything typed.
            if (QListWidgetItem *chosen = _list->currentItem())
                _url_bar->setText(chosen->data(Qt::UserRole).toString());
            _list->hide();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace quorvel
