// The one message a second start sends to the running program: the texts
// to open as tabs, nothing else. Read from a socket any local program of
// the same user may write to, so decoding is strict and bounded: a message
// that is too long, malformed or cut short is refused whole.
#pragma once

#include <QByteArray>
#include <QStringList>

#include <optional>

namespace quorvel {

inline constexpr qsizetype MAX_OPEN_REQUEST_BYTES = 64 * 1024;
inline constexpr qsizetype MAX_OPEN_REQUEST_TARGETS = 100;
inline constexpr qsizetype MAX_OPEN_TARGET_BYTES = 8 * 1024;

// Null when the targets do not fit the limits or one holds a line break or
// a NUL. No targets is a request for a new tab.
QByteArray encode_open_request(const QStringList &targets);
std::optional<QStringList> decode_open_request(const QByteArray &message);

// Whether the bytes received so far end where a message ends (its last
// line), so it can be read while the sender waits for the answer.
bool ends_open_request(const QByteArray &received);

// The running program's answer once it has taken a message; the sender
// counts the hand-off done on this alone.
inline constexpr char OPEN_REQUEST_TAKEN[] = "taken\n";

} // namespace quorvel
