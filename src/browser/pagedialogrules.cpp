/*
 * Decides for each question a page asks whether it is shown, whether the page waits for the
 * answer, or what it is answered at once. It keeps a per-tab count of questions and a stop flag,
 * both of which new_document clears. The static helpers give the fixed answers, the dialog
 * heading, the shortened message and the button texts.
 */
#include "browser/pagedialogrules.h"

#include "core/qtcompat.h"

#include <QUrl>

namespace quorvel {

PageDialogStep PageDialogRules::next(PageDialogKind kind, bool in_view, int queued)
{
    PageDialogStep step;
    if (_prevented) {
        step.accept = prevented_answer(kind);
        return step;
    }
    ++_asked;
    // The count goes up before this test, so the first question of a page gives 1 and no offer,
    // and the second gives 2 and the offer.
    step.offer_prevent = _asked >= 2;
    if (in_view) {
        step.show = true;
        step.wait = true;
        return step;
    }
    step.accept = dismissed_answer(kind);
    // With KEPT_QUESTIONS at 16, a question that finds 15 waiting is still kept to be shown, while
    // one that finds 16 is answered and never shown.
    step.show = queued < KEPT_QUESTIONS;
    return step;
}

void PageDialogRules::new_document()
{
    _asked = 0;
    _prevented = false;
}

bool PageDialogRules::dismissed_answer(PageDialogKind kind)
{
    return kind == PageDialogKind::Alert;
}

bool PageDialogRules::prevented_answer(PageDialogKind kind)
{
    return kind == PageDialogKind::Alert || kind == PageDialogKind::LeavePage;
}

PageDialogKind PageDialogRules::confirm_kind(const QString &message)
{
    return message == leave_page_question_text() ? PageDialogKind::LeavePage
                                                 : PageDialogKind::Confirm;
}

QString PageDialogRules::heading(const QUrl &origin)
{
    const QString host = origin.host();
    if (host.isEmpty())
        return QStringLiteral("This page says");
    return QStringLiteral("%1 says").arg(host);
}

QString PageDialogRules::shown_message(const QString &message)
{
    if (message.size() <= SHOWN_MESSAGE_LENGTH)
        return message;
    // Not between the two halves of a character outside the BMP.
    int cut = SHOWN_MESSAGE_LENGTH;
    // With the limit at 3000, a high surrogate at index 2999 would be parted from its low half, so
    // only 2999 units are kept before the ellipsis.
    if (message.at(cut - 1).isHighSurrogate())
        --cut;
    return message.left(cut) + QChar(0x2026);
}

QString PageDialogRules::answer_text(PageDialogKind kind, bool accepted)
{
    if (kind == PageDialogKind::LeavePage)
        return accepted ? QStringLiteral("Leave") : QStringLiteral("Stay");
    return accepted ? QStringLiteral("OK") : QStringLiteral("Cancel");
}

} // namespace quorvel
