// Answers the modal windows that the code under test opens (message boxes,
// dialogs, popup menus), one step per window in the order they appear.
// A step looks at the window and acts on it; clicks are queued so that a
// step never runs a nested event loop inside the polling timer.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

class QAbstractButton;
class QMenu;
class QMessageBox;
class QWidget;

class ModalAnswers final : public QObject
{
    Q_OBJECT
public:
    using Step = std::function<void(QWidget *window)>;

    explicit ModalAnswers(QObject *parent = nullptr);

    void then(Step step);
    bool done() const { return _steps.isEmpty(); }
    int answered() const { return _answered; }

    // Common steps.
    static void click_later(QAbstractButton *button);
    // Clicks the message box's standard button; records what it showed.
    struct BoxSeen
    {
        QString title;
        QString text;
        QString informative;
        int icon = -1;
        int default_button = 0;
        QStringList buttons;
    };
    static Step answer_box(int standard_button, BoxSeen *seen = nullptr);
    // Records a popup menu's entries ("-" for a separator), then clicks the
    // entry with `choose` as its text, or closes the menu when it is empty.
    static Step answer_menu(QStringList *entries, const QString &choose = QString());

private:
    void _poll();

    QList<Step> _steps;
    QList<QPointer<QWidget>> _answered_windows;
    QTimer _timer;
    int _answered = 0;
};
