#include "browser/launchaddress.h"

#include "browser/addressinput.h"

#include <QUrl>

namespace quorvel {

QString address_for_launch_target(const QString &target, const QString &search_url,
                                  const QString &home_dir)
{
    const QString text = target.trimmed();
    if (text.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        const QUrl file(text);
        return file.isValid() && file.isLocalFile() && file.host().isEmpty() ? file.toString(QUrl::FullyEncoded)
                                                    : QString();
    }
    const QString address = address_for_input(text, search_url, home_dir);
    // The URL bar's rules give addresses of the schemes the engine opens
    // or the engine's search; a "javascript:" text or the like goes to the
    // search as words.
    const QUrl url(address);
    if (!address.isEmpty() && !url.isValid())
        return {};
    return address;
}

} // namespace quorvel
