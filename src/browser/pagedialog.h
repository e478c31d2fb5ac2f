// A page's question shown inside its tab: a panel over the page, in front
// of it alone, so the tab row, the other tabs and the window stay in the
// user's hands. It shows one question and says what the user answered;
// which question and what the answer does is the tab's business.
#pragma once

#include "browser/pagedialogrules.h"

#include <QFrame>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace quorvel {

class PageDialog final : public QFrame
{
    Q_OBJECT
public:
    // Exactly as the user sees it.
    static constexpr const char *PREVENT_TEXT = "Prevent this page from creating more dialogs";

    struct Question
    {
        PageDialogKind kind = PageDialogKind::Alert;
        QString heading;
        QString message;
        QString default_text; // a prompt's
        bool offer_prevent = false;
        // The page already has its answer (the tab was out of view): the
        // question is only told, with the answer it got.
        bool answered = false;
        bool accepted = false;
    };

    // Covers `host` and follows its size.
    explicit PageDialog(QWidget *host);

    void show_question(const Question &question);

signals:
    // `text` is the prompt's; `prevent_more` the state of the offer.
    void answered(bool accepted, const QString &text, bool prevent_more);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void _answer(bool accepted);
    void _focus_first();

    QWidget *const _host;
    QLabel *_heading = nullptr;
    QLabel *_message = nullptr;
    QLabel *_note = nullptr;
    QLineEdit *_input = nullptr;
    QCheckBox *_prevent = nullptr;
    QPushButton *_ok = nullptr;
    QPushButton *_cancel = nullptr;
    bool _asks = false; // a choice to make, not only a message to take in
};

} // namespace quorvel
