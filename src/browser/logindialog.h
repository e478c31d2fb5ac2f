// The dialog that asks the user for a site's or a proxy's user name and
// password. It only asks: what the answer is sent to is its caller's
// business. What the user types stays in its fields and goes nowhere else.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;

namespace quorvel {

struct LoginRequest;

class LoginDialog final : public QDialog
{
    Q_OBJECT
public:
    static constexpr const char *TITLE = "Authentication Required";
    static constexpr const char *REFUSED_NOTE =
        "The user name or password was not accepted. Try again.";

    // `refused`: the previous answer to the same request was turned down.
    LoginDialog(const LoginRequest &request, bool refused, QWidget *parent = nullptr);

    QString user() const;
    QString password() const;

private:
    QLineEdit *_user = nullptr;
    QLineEdit *_password = nullptr;
};

} // namespace quorvel
