// The bar above a tab's page that asks before a link goes to another
// program: it shows the address and hands it over only on "Open". It
// belongs to one tab: it shows while that tab is in front, hides while
// another is, and goes with the tab. A tab has at most one, and its address
// never changes while it is up: a page could otherwise swap what Open hands
// over just before the user presses it.
#pragma once

#include <QFrame>
#include <QPointer>
#include <QUrl>

#include <functional>

class QLabel;

namespace quorvel {

class ExternalLinkBar final : public QFrame
{
    Q_OBJECT
public:
    // Gives the address to the desktop's program for its scheme.
    using HandOff = std::function<void(const QUrl &url)>;

    static constexpr const char *QUESTION = "Open this link with another program?";

    ExternalLinkBar(QWidget *tab, const QUrl &url, HandOff hand_off, QWidget *parent = nullptr);

    QWidget *tab() const { return _tab; }
    const QUrl &address() const { return _url; }
    // Open or Cancel was pressed: the bar is on its way out.
    bool answered() const { return _answered; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _follow_tab();

    QPointer<QWidget> _tab;
    const QUrl _url;
    const HandOff _hand_off;
    QLabel *_address = nullptr;
    bool _answered = false;
};

} // namespace quorvel
