/*
 * Runs find-in-page on whichever view the callback returns at the moment of each search, so
 * switching tabs while the bar is open moves the search with them. Typing searches at once, Enter
 * and ▼ search forward with the same text, ▲ searches backward, and ✕ hides the bar and sends an
 * empty search. All of it goes through the view's findText; the bar keeps only the input.
 */
#include "browser/findbar.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace quorvel {

FindBar::FindBar(std::function<QWebEngineView *()> current_view, QWidget *parent)
    : QWidget(parent), _current_view(std::move(current_view))
{
    // Hidden until _open_find, so the bar takes no room in the layout until asked for.
    hide();
    // No selector: the colours reach the bar's children too.
    setStyleSheet(QStringLiteral("background: #2d2d2d; border-bottom: 1px solid #555;"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 4, 10, 4);
    layout->setSpacing(6);

    _find_input = new QLineEdit;
    _find_input->setPlaceholderText(QString::fromUtf8("Find in page\u2026"));
    _find_input->setFixedWidth(250);
    _find_input->setStyleSheet(QStringLiteral("padding: 3px 8px;"));
    // Each edit searches anew from the whole text; deleting it all sends an empty search, which
    // clears the highlighting.
    connect(_find_input, &QLineEdit::textChanged, this, &FindBar::_find_text);
    connect(_find_input, &QLineEdit::returnPressed, this, &FindBar::_find_next);
    layout->addWidget(_find_input);

    auto add_button = [this, layout](const char *glyph, const QString &tip,
                                     void (FindBar::*slot)()) {
        auto *button = new QPushButton(QString::fromUtf8(glyph));
        button->setFixedSize(28, 28);
        if (!tip.isEmpty())
            button->setToolTip(tip);
        connect(button, &QPushButton::clicked, this, slot);
        layout->addWidget(button);
        return button;
    };
    add_button("\u25B2", QStringLiteral("Previous (Shift+Enter)"), &FindBar::_find_prev);
    add_button("\u25BC", QStringLiteral("Next (Enter)"), &FindBar::_find_next);
    // The empty tip skips setToolTip, so ✕ shows no tooltip.
    add_button("\u2715", QString(), &FindBar::_close_find)
        ->setStyleSheet(QStringLiteral("border: none; color: #999;"));
    // Keeps the input and buttons at the left edge however wide the bar is.
    layout->addStretch();
}

void FindBar::_open_find()
{
    show();
    _find_input->setFocus();
    // Selected so typing replaces the last search while Enter still repeats it.
    _find_input->selectAll();
}

void FindBar::_close_find()
{
    hide();
    // Also when the bar was hidden already: the empty search is what clears
    // the tab's highlighting.
    _current_view()->findText(QString());
}

void FindBar::_find_text(const QString &text)
{
    _current_view()->findText(text);
}

void FindBar::_find_next()
{
    // The same text again makes the engine move on to the next match.
    _current_view()->findText(_find_input->text());
}

void FindBar::_find_prev()
{
    _current_view()->findText(_find_input->text(), QWebEnginePage::FindBackward);
}

} // namespace quorvel
