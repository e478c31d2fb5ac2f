/*
 * Answers the modal windows that the code under test opens, using steps queued with then(). A 20
 * ms timer polls for the active popup or modal widget, and each new window takes the step at the
 * front of the list. Windows already answered are remembered through QPointers, so one that stays
 * or shows again is not answered twice. The ready-made steps inspect a message box or menu and act
 * through zero-delay timers, so the click happens after _poll returns.
 */
#include "modalanswers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>


ModalAnswers::ModalAnswers(QObject *parent) : QObject(parent)
{
    _timer.setInterval(20);
    connect(&_timer, &QTimer::timeout, this, &ModalAnswers::_poll);
    _timer.start();
}

void ModalAnswers::then(Step step)
{
    _steps.append(std::move(step));
}

void ModalAnswers::_poll()
{
    // With no steps left, windows are left open for the test to handle.
    if (_steps.isEmpty())
        return;
    // The popup is looked up first: a menu opened from a dialog is active above it.
    QWidget *window = QApplication::activePopupWidget();
    if (!window)
        window = QApplication::activeModalWidget();
    if (!window || !window->isVisible())
        return;
    // A window answered once is done with, even while it shows again for
    // a moment between two boxes that it opened.
    _answered_windows.removeAll(QPointer<QWidget>());
    if (_answered_windows.contains(QPointer<QWidget>(window)))
        return;
    _answered_windows.append(window);
    ++_answered;
    if (qEnvironmentVariableIsSet("MODAL_ANSWERS_TRACE"))
        qInfo("answering %s \"%s\"", window->metaObject()->className(),
              qPrintable(window->windowTitle()));
    // Taken off the list before it runs, so done() is true as soon as the last step has started.
    _steps.takeFirst()(window);
}

void ModalAnswers::click_later(QAbstractButton *button)
{
    // Parented to the button, so the queued click is dropped if the button is deleted first.
    QTimer::singleShot(0, button, [button] { button->click(); });
}

ModalAnswers::Step ModalAnswers::answer_box(int standard_button, BoxSeen *seen)
{
    return [standard_button, seen](QWidget *window) {
        auto *box = qobject_cast<QMessageBox *>(window);
        if (!box) {
            // Not the expected window: close it so the test fails on its checks.
            if (seen)
                seen->title = QStringLiteral("<not a message box: %1>")
                                  .arg(QString::fromLatin1(window->metaObject()->className()));
            window->close();
            return;
        }
        if (seen) {
            seen->title = box->windowTitle();
            seen->text = box->text();
            seen->informative = box->informativeText();
            seen->icon = box->icon();
            // 0 when the box has no default button; a custom default button also gives NoButton,
            // which is 0.
            seen->default_button = box->defaultButton() ? box->standardButton(box->defaultButton()) : 0;
            for (QAbstractButton *button : box->buttons())
                seen->buttons << button->text();
        }
        // A box without that button is closed instead; it still counts as answered, and the
        // recorded fields are left for the test to check.
        if (QAbstractButton *button = box->button(QMessageBox::StandardButton(standard_button)))
            click_later(button);
        else
            box->close();
    };
}

ModalAnswers::Step ModalAnswers::answer_menu(QStringList *entries, const QString &choose)
{
    return [entries, choose](QWidget *window) {
        auto *menu = qobject_cast<QMenu *>(window);
        if (!menu) {
            window->close();
            return;
        }
        QAction *chosen = nullptr;
        for (QAction *action : menu->actions()) {
            if (!action->isVisible())
                continue;
            entries->append(action->isSeparator() ? QStringLiteral("-") : action->text());
            // If several visible entries have that text, the last one wins. Hidden actions are
            // neither listed nor chosen.
            if (!choose.isEmpty() && action->text() == choose)
                chosen = action;
        }
        QTimer::singleShot(0, menu, [menu, chosen] {
            if (chosen)
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(chosen).center());
            else
                menu->close();
        });
    };
}
