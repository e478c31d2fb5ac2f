// The list of suggestions under the URL bar: filled from bookmarks and
// history (UrlSuggestions) a moment after each keystroke, so typing never
// waits for it. Up and Down choose, Enter opens the chosen address through
// the URL bar's own Enter, Escape closes the list; Enter with nothing chosen
// is the URL bar's Enter unchanged.
#pragma once

#include "records/urlsuggestions.h"

#include <QObject>

#include <functional>

class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QTimer;

namespace quorvel {

class RecordStore;

class UrlSuggestionPopup final : public QObject
{
    Q_OBJECT
public:
    // `history_allowed` says whether the current tab may see history (a
    // private tab may not). The popup is owned by `url_bar`; the stores
    // outlive it.
    UrlSuggestionPopup(QLineEdit *url_bar, RecordStore &history, RecordStore &bookmarks,
                       std::function<bool()> history_allowed);

    QListWidget *list() const { return _list; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _update();
    void _open(QListWidgetItem *item);
    void _move_choice(int step);

    QLineEdit *_url_bar = nullptr;
    RecordStore &_history;
    RecordStore &_bookmarks;
    QListWidget *_list = nullptr;
    QTimer *_delay = nullptr;
    std::function<bool()> _history_allowed;
    UrlSuggestions _suggestions;
};

} // namespace quorvel
