// What happens to a page's alert, confirm, prompt and leave-page question:
// whether it is put before the user, whether the page waits for the answer,
// the answer given without the user, and when the user is offered to stop
// the page's questions. Plain logic, one per tab, without widgets.
//
// The web engine answers a question only when the page's call returns, and
// while that call waits the engine does nothing else, for any tab. So a
// page waits for its answer only while its tab is in view: a question
// asked from a tab out of view is answered at once and kept to be shown
// when the tab comes into view (at most KEPT_QUESTIONS of them).
//
// Order of the decision for each question:
//  1. The user stopped this page's questions: answered at once
//     (prevented_answer), nothing shown.
//  2. It counts as one more question of the page; from the second on, the
//     user is offered to stop them.
//  3. The tab is in view: shown, and the page waits.
//  4. Otherwise: answered at once (dismissed_answer); shown later while
//     fewer than KEPT_QUESTIONS wait to be shown.
// A new document loaded in the tab starts a new page: the count and the
// stop end.
#pragma once

#include <QString>

class QUrl;

namespace quorvel {

enum class PageDialogKind { Alert, Confirm, Prompt, LeavePage };

struct PageDialogStep
{
    bool show = false;          // put before the user
    bool wait = false;          // the page waits for the user's answer
    bool accept = false;        // the answer when the page does not wait
    bool offer_prevent = false; // offer to stop the page's further questions
};

class PageDialogRules
{
public:
    static constexpr int KEPT_QUESTIONS = 16;
    // Longer messages are cut for showing.
    static constexpr int SHOWN_MESSAGE_LENGTH = 3000;

    // `queued`: questions of the tab waiting to be shown.
    PageDialogStep next(PageDialogKind kind, bool in_view, int queued);
    // The user asked that the page make no more questions.
    void prevent_more() { _prevented = true; }
    bool preventing() const { return _prevented; }
    void new_document();

    // The answer to a question nobody answered (its tab left view, closed,
    // or was out of view when asked): as Cancel, or "Stay" for leaving.
    static bool dismissed_answer(PageDialogKind kind);
    // The answer once the user stopped the page's questions: as Cancel,
    // but a page may not keep the user from leaving it.
    static bool prevented_answer(PageDialogKind kind);

    // The kind of a question that the engine asks as a confirm: a page's
    // leave-page question comes with the engine's own text.
    static PageDialogKind confirm_kind(const QString &message);
    // "<host> says", or "This page says" for an origin without a host.
    static QString heading(const QUrl &origin);
    static QString shown_message(const QString &message);
    // The text of the button that gives this answer.
    static QString answer_text(PageDialogKind kind, bool accepted);

private:
    int _asked = 0;
    bool _prevented = false;
};

} // namespace quorvel
