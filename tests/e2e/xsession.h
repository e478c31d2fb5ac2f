// A private X display for end-to-end tests, and real input on it: starts
// Xvfb on a free display, finds windows by title, focuses them and types
// through the XTEST extension (xdotool), and takes screenshots with xgrab.
// The program under test sees nothing but an ordinary X server and a user.
#pragma once

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

class XSession final
{
public:
    XSession() = default;
    ~XSession();
    XSession(const XSession &) = delete;
    XSession &operator=(const XSession &) = delete;

    // Whether Xvfb is installed at all (the only reason to skip).
    static bool xvfb_available();

    bool start(QString *error);
    QString display() const { return _display; }

    // The environment a user's session would give a program on this display:
    // the caller's environment with DISPLAY set and any headless platform
    // override removed.
    QProcessEnvironment environment() const;

    // The visible top-level window whose title matches `title_regex`, looked
    // up again and again until `timeout_ms` has passed; 0 when none showed.
    qulonglong find_window(const QString &title_regex, int timeout_ms = 60000) const;
    bool window_visible(const QString &title_regex) const;

    // Gives the window the keyboard focus, then presses the keys (xdotool
    // key names, e.g. "ctrl+l") or types the text, as a user's keyboard would.
    bool focus(qulonglong window) const;
    bool key(qulonglong window, const QStringList &keys) const;
    bool type(qulonglong window, const QString &text) const;

    QImage screenshot(QString *error = nullptr) const;

    // Runs xdotool with the arguments; its standard output, or a null string
    // when it failed or hung.
    QString xdotool(const QStringList &arguments, int timeout_ms = 15000) const;

private:
    QProcess _xvfb;
    QString _display;
};
