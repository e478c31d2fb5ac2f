#include "browser/externallinkbar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace quorvel {

ExternalLinkBar::ExternalLinkBar(QWidget *tab, const QUrl &url, HandOff hand_off, QWidget *parent)
    : QFrame(parent), _tab(tab), _url(url), _hand_off(std::move(hand_off))
{
    setObjectName(QStringLiteral("external_link_bar"));
    setFrameShape(QFrame::StyledPanel);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    auto *question = new QLabel(QString::fromLatin1(QUESTION));
    question->setObjectName(QStringLiteral("external_link_question"));
    // The page chose the address: shown as text, never as markup, and
    // whole, so the user sees what the other program is given.
    _address = new QLabel;
    _address->setObjectName(QStringLiteral("external_link_address"));
    _address->setTextFormat(Qt::PlainText);
    _address->setTextInteractionFlags(Qt::TextSelectableByMouse);
    _address->setWordWrap(true);
    auto *open = new QPushButton(QStringLiteral("Open"));
    open->setObjectName(QStringLiteral("external_link_open"));
    auto *cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("external_link_cancel"));
    layout->addWidget(question);
    layout->addWidget(_address, 1);
    layout->addWidget(open);
    layout->addWidget(cancel);
    _address->setText(url.toString());

    // Either answer is final: the bar goes.
    connect(open, &QPushButton::clicked, this, [this] {
        if (_answered)
            return;
        _answered = true;
        if (_hand_off)
            _hand_off(_url);
        deleteLater();
    });
    connect(cancel, &QPushButton::clicked, this, [this] {
        _answered = true;
        deleteLater();
    });
    connect(tab, &QObject::destroyed, this, &QObject::deleteLater);
    // The tab row hides every tab but the one in front.
    tab->installEventFilter(this);
    // Not yet in the window: a hidden bar stays hidden when it is put
    // there, a shown one is shown with it.
    if (tab->isHidden())
        hide();
}

bool ExternalLinkBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _tab && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        _follow_tab();
    return QFrame::eventFilter(watched, event);
}

void ExternalLinkBar::_follow_tab()
{
    // A bar without a parent would show as a window of its own.
    if (!parentWidget())
        return;
    // Hidden by the row, not merely not on screen yet (a window still
    // being shown, or minimised).
    setVisible(_tab && !_tab->isHidden());
}

} // namespace quorvel
