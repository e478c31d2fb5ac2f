// The session file's content and its text form: the ordinary tabs of a
// window in order with their addresses and titles, which one is current,
// the closed-tab stack, and whether the run that wrote it got past its
// first moments (a run that did not, and did not end cleanly, is taken for
// a crash loop). Reading is strict about shapes and lenient about nothing.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace quorvel {

struct SessionTab
{
    QString address;
    QString title;
    bool operator==(const SessionTab &other) const
    {
        return address == other.address && title == other.title;
    }
};

struct SessionRecord
{
    QList<SessionTab> tabs;
    int current = 0;
    QList<QString> closed; // the latest last
    bool settled = false;  // the run lasted past its first seconds
    bool operator==(const SessionRecord &other) const
    {
        return tabs == other.tabs && current == other.current && closed == other.closed
            && settled == other.settled;
    }
};

// How long a run has to last before its crash no longer counts as a loop.
inline constexpr int SESSION_SETTLE_SECONDS = 30;
// Longer addresses (large data: addresses) are not kept.
inline constexpr qsizetype MAX_SESSION_ADDRESS_LENGTH = 32 * 1024;

QByteArray session_to_json(const SessionRecord &record);
// Nothing when the text is not a session file of this form.
std::optional<SessionRecord> session_from_json(const QByteArray &text);

// Whether restoring would bring back anything: a tab with a real address
// or a closed tab.
bool is_worth_restoring(const SessionRecord &record);

} // namespace quorvel
