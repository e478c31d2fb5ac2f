/*
 * Covers its host widget with a dimmed frame and shows one page question on a panel at the top
 * centre. An event filter on the host keeps the frame the host's size and in front of new
 * children. show_question resets every part of the panel from a Question. Every answer, from OK,
 * Cancel, Enter or Escape, goes through _answer, which emits answered. Answering does not hide the
 * frame: the receiver of the signal decides what follows.
 */
#include "browser/pagedialog.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace quorvel {

namespace {

// Return, Enter and Escape count only with no modifier but Shift or the keypad's: Shift+Enter
// answers, Ctrl+Enter does not.
bool is_answer_key(const QKeyEvent *event)
{
    const int key = event->key();
    return (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape)
        && !(event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier));
}

} // namespace

PageDialog::PageDialog(QWidget *host) : QFrame(host), _host(host)
{
    setObjectName(QStringLiteral("page_dialog"));
    // The page underneath shows dimmed and takes no clicks while this is up.
    setAttribute(Qt::WA_StyledBackground);
    // An alpha of 48 out of 255 dims the page only lightly.
    setStyleSheet(QStringLiteral("#page_dialog { background: rgba(0, 0, 0, 48); }"
                                 "#page_dialog_panel { background: palette(window);"
                                 " border: 1px solid palette(mid); border-radius: 6px; }"));

    auto *panel = new QFrame;
    panel->setObjectName(QStringLiteral("page_dialog_panel"));
    panel->setFixedWidth(460);
    auto *content = new QVBoxLayout(panel);
    content->setContentsMargins(16, 14, 16, 12);
    content->setSpacing(10);

    _heading = new QLabel;
    QFont bold = _heading->font();
    bold.setBold(true);
    _heading->setFont(bold);
    _heading->setTextFormat(Qt::PlainText);
    // The page's words are shown as text, never as markup.
    _message = new QLabel;
    _message->setTextFormat(Qt::PlainText);
    _message->setWordWrap(true);
    // The page's message can be selected and copied but not edited.
    _message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    _note = new QLabel;
    _note->setTextFormat(Qt::PlainText);
    _note->setWordWrap(true);
    _input = new QLineEdit;
    _prevent = new QCheckBox(QString::fromLatin1(PREVENT_TEXT));
    _ok = new QPushButton;
    _cancel = new QPushButton;
    connect(_ok, &QPushButton::clicked, this, [this] { _answer(true); });
    connect(_cancel, &QPushButton::clicked, this, [this] { _answer(false); });

    _heading->setObjectName(QStringLiteral("page_dialog_heading"));
    _message->setObjectName(QStringLiteral("page_dialog_message"));
    _note->setObjectName(QStringLiteral("page_dialog_note"));
    _input->setObjectName(QStringLiteral("page_dialog_input"));
    _prevent->setObjectName(QStringLiteral("page_dialog_prevent"));
    _ok->setObjectName(QStringLiteral("page_dialog_ok"));
    _cancel->setObjectName(QStringLiteral("page_dialog_cancel"));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(_ok);
    buttons->addWidget(_cancel);
    content->addWidget(_heading);
    content->addWidget(_message);
    content->addWidget(_note);
    content->addWidget(_input);
    content->addWidget(_prevent);
    content->addLayout(buttons);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 24, 12, 12);
    outer->addWidget(panel, 0, Qt::AlignHCenter | Qt::AlignTop);
    outer->addStretch(1);

    // Sized once here; from then on the host's Resize events keep the size matching.
    setGeometry(_host->rect());
    _host->installEventFilter(this);
    hide();
}

void PageDialog::show_question(const Question &question)
{
    // False for alerts and for questions the page already has its answer to; those show a lone OK.
    _asks = !question.answered && question.kind != PageDialogKind::Alert;
    _heading->setText(question.heading);
    _message->setText(PageDialogRules::shown_message(question.message));
    // An alert's answer is the only one it has; the others say theirs.
    const bool tell_answer = question.answered && question.kind != PageDialogKind::Alert;
    _note->setVisible(tell_answer);
    if (tell_answer) {
        _note->setText(QStringLiteral("The page was answered \u201C%1\u201D while its tab was out of view.")
                           .arg(PageDialogRules::answer_text(question.kind, question.accepted)));
    }
    // A prompt already answered shows no input; the note tells its answer instead.
    _input->setVisible(!question.answered && question.kind == PageDialogKind::Prompt);
    _input->setText(question.default_text);
    _prevent->setVisible(question.offer_prevent);
    // Unchecked for each new question, so an earlier choice is not carried over.
    _prevent->setChecked(false);
    _ok->setText(_asks ? PageDialogRules::answer_text(question.kind, true) : QStringLiteral("OK"));
    _cancel->setText(PageDialogRules::answer_text(question.kind, false));
    _cancel->setVisible(_asks);
    setGeometry(_host->rect());
    show();
    raise();
    // isVisible is false while the host itself is hidden; focus then waits for the Show event
    // handled in event().
    if (isVisible())
        _focus_first();
}

void PageDialog::_answer(bool accepted)
{
    // A message to take in has one answer, whichever key closes it.
    emit answered(_asks ? accepted : true, _input->isVisibleTo(this) ? _input->text() : QString(),
                  _prevent->isVisibleTo(this) && _prevent->isChecked());
}

void PageDialog::_focus_first()
{
    // A prompt starts in its input with the default text selected; any other question starts on
    // OK.
    if (_input->isVisibleTo(this)) {
        _input->setFocus();
        _input->selectAll();
    } else {
        _ok->setFocus();
    }
}

bool PageDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _host) {
        if (event->type() == QEvent::Resize)
            setGeometry(_host->rect());
        // The view puts a new widget for the page in when the page moves to
        // another renderer; this stays in front of it.
        else if (event->type() == QEvent::ChildAdded && isVisibleTo(_host))
            QTimer::singleShot(0, this, [this] { raise(); });
    }
    // Events are only watched here, never swallowed: the host still gets each one.
    return QFrame::eventFilter(watched, event);
}

bool PageDialog::event(QEvent *event)
{
    // Enter and Escape answer the question, ahead of the window's keys.
    if (event->type() == QEvent::ShortcutOverride && is_answer_key(static_cast<QKeyEvent *>(event))) {
        // Accepting the override keeps the window's shortcuts from taking the key; it then arrives
        // as a key press.
        event->accept();
        return true;
    }
    if (event->type() == QEvent::Show)
        _focus_first();
    return QFrame::event(event);
}

void PageDialog::keyPressEvent(QKeyEvent *event)
{
    if (!is_answer_key(event)) {
        QFrame::keyPressEvent(event);
        return;
    }
    // Escape answers false, Return and Enter answer true.
    _answer(event->key() != Qt::Key_Escape);
}

} // namespace quorvel
