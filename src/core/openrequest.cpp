/*
 * Frames a list of targets to open as one message and reads it back. The message is a header line,
 * one "+"-prefixed UTF-8 line per target, and an "end" trailer. Encoding returns an empty array
 * for any list it cannot frame, and decoding returns nullopt for anything malformed.
 * ends_open_request tells a reader collecting bytes when a whole message has arrived.
 */
#include "core/openrequest.h"

#include <QStringDecoder>

#include <algorithm>

namespace quorvel {

namespace {

const QByteArray HEADER = QByteArrayLiteral("quorvel-open 1\n");
// The last line: without it the sender went away mid-message.
const QByteArray TRAILER = QByteArrayLiteral("end\n");

// These bytes would split or end a line, so no target may hold them.
bool is_forbidden_byte(char byte)
{
    return byte == '\n' || byte == '\r' || byte == '\0';
}

} // namespace

QByteArray encode_open_request(const QStringList &targets)
{
    if (targets.size() > MAX_OPEN_REQUEST_TARGETS)
        return {};
    QByteArray message = HEADER;
    for (const QString &target : targets) {
        const QByteArray line = target.toUtf8();
        if (line.isEmpty() || line.size() > MAX_OPEN_TARGET_BYTES
            || std::any_of(line.begin(), line.end(), is_forbidden_byte))
            return {};
        message += "+" + line + '\n';
    }
    message += TRAILER;
    if (message.size() > MAX_OPEN_REQUEST_BYTES)
        return {};
    return message;
}

std::optional<QStringList> decode_open_request(const QByteArray &message)
{
    if (message.size() > MAX_OPEN_REQUEST_BYTES || !message.startsWith(HEADER)
        || !message.endsWith(TRAILER) || message.contains('\0') || message.contains('\r'))
        return std::nullopt;
    const QByteArray body =
        message.mid(HEADER.size(), message.size() - HEADER.size() - TRAILER.size());
    QStringList targets;
    if (body.isEmpty())
        return targets;
    if (!body.endsWith('\n'))
        return std::nullopt;
    // Each line in the body ends in "\n", so the last one is chopped before splitting to avoid an
    // empty final piece: "+a\n+b\n" gives "+a" and "+b".
    const QList<QByteArray> lines = body.chopped(1).split('\n');
    if (lines.size() > MAX_OPEN_REQUEST_TARGETS)
        return std::nullopt;
    for (const QByteArray &line : lines) {
        if (!line.startsWith('+') || line.size() < 2 || line.size() - 1 > MAX_OPEN_TARGET_BYTES)
            return std::nullopt;
        // A fresh decoder for each line makes hasError report that line alone; one invalid line
        // rejects the whole message.
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString target = utf8(line.mid(1));
        if (utf8.hasError())
            return std::nullopt;
        targets << target;
    }
    return targets;
}

bool ends_open_request(const QByteArray &received)
{
    // Every line but the header and the trailer starts with "+", so a line
    // "end" is the trailer and nothing else.
    return received.size() >= HEADER.size() + TRAILER.size()
        && received.endsWith('\n' + TRAILER);
}

} // namespace quorvel
