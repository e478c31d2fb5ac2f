// The bar above the tabs for finding text in the current page: an input
// that searches as it is typed, ▲/▼ to step through the matches and ✕ to
// stop. Hidden until opened.
#pragma once

#include <QWidget>

#include <functional>

class QLineEdit;
class QWebEngineView;

namespace quorvel {

class FindBar final : public QWidget
{
    Q_OBJECT
public:
    // `current_view` names the view every search acts on, asked anew each
    // time: the tab that is current when the user searches, not the one
    // that was current when the bar opened.
    explicit FindBar(std::function<QWebEngineView *()> current_view, QWidget *parent = nullptr);

    QLineEdit *input() const { return _find_input; }

    void _open_find();
    void _close_find();
    void _find_text(const QString &text);
    void _find_next();
    void _find_prev();

private:
    std::function<QWebEngineView *()> _current_view;
    QLineEdit *_find_input = nullptr;
};

} // namespace quorvel
