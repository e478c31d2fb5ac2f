/*
 * Builds the login form from a LoginRequest: the request's message, its realm line if it has one,
 * a red note when the last answer was refused, then the user name and password fields and
 * OK/Cancel. The caller runs the dialog and, if it is accepted, reads user() and password().
 */
#include "browser/logindialog.h"

#include "browser/loginrequest.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvel {

namespace {

QLabel *plain_label(const QString &text, const char *name)
{
    // The host and realm come from servers: shown as text, never as markup.
    auto *label = new QLabel(text);
    // Qt::PlainText stops QLabel's default guess at rich text, so tags in a server's words show as
    // typed.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    // Each label gets its own object name, so it can be found by name.
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

} // namespace

LoginDialog::LoginDialog(const LoginRequest &request, bool refused, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QString::fromLatin1(TITLE));
    setObjectName(QStringLiteral("login_dialog"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(plain_label(request.message(), "login_message"));
    const QString realm = request.realm_line();
    // realm_line is empty when the request carries no realm, and then no label is added.
    if (!realm.isEmpty())
        layout->addWidget(plain_label(realm, "login_realm"));
    if (refused) {
        QLabel *note = plain_label(QString::fromLatin1(REFUSED_NOTE), "login_note");
        note->setStyleSheet(QStringLiteral("color: #b3261e;"));
        layout->addWidget(note);
    }

    _user = new QLineEdit;
    _user->setObjectName(QStringLiteral("login_user"));
    _password = new QLineEdit;
    _password->setObjectName(QStringLiteral("login_password"));
    // The typed characters are masked on screen; password() still returns them as typed.
    _password->setEchoMode(QLineEdit::Password);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("User name"), _user);
    form->addRow(QStringLiteral("Password"), _password);
    layout->addLayout(form);

    // Enter sends (OK is the default button), Escape cancels (QDialog's own).
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // Set before the dialog is shown, so typing starts in the user name field once it appears.
    _user->setFocus();
    setMinimumWidth(380);
}

QString LoginDialog::user() const
{
    // Returned untrimmed; empty when nothing was typed.
    return _user->text();
}

QString LoginDialog::password() const
{
    return _password->text();
}

} // namespace quorvel
