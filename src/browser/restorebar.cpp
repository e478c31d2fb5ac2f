#include "browser/restorebar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace quorvel {

RestoreBar::RestoreBar(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("restore_bar"));
    setFrameShape(QFrame::StyledPanel);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->addWidget(new QLabel(QStringLiteral("Restore the tabs of the last session?")), 1);
    // Alt+R answers from the keyboard without leaving the page. Dismiss gets
    // no such key: Alt+D is where other browsers' users reach for the
    // address bar, and a dismissed offer cannot be taken back.
    auto *restore = new QPushButton(QStringLiteral("&Restore"));
    auto *dismiss = new QPushButton(QStringLiteral("Dismiss"));
    layout->addWidget(restore);
    layout->addWidget(dismiss);
    // Either answer is final: the bar goes.
    connect(restore, &QPushButton::clicked, this, &RestoreBar::restore_requested);
    connect(dismiss, &QPushButton::clicked, this, &RestoreBar::dismissed);
    connect(restore, &QPushButton::clicked, this, &QObject::deleteLater);
    connect(dismiss, &QPushButton::clicked, this, &QObject::deleteLater);
}

} // namespace quorvel
