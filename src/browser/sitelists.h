// Which sites a background tab may be put to rest on, by category: pages of
// static sites can be dropped and reloaded at no loss to the user, pages of
// media sites must have their playback paused before they are frozen.
#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

namespace quorvel {

// Lower-case domain names; a host matches an entry when it equals it or ends
// with "." followed by it. The two lists share no entry.
extern const QStringList STATIC_SITES;
extern const QStringList MEDIA_SITES;

// The lists above as sets, built once; never changed.
const QSet<QString> &static_site_set();
const QSet<QString> &media_site_set();

// True when the whole host, or any suffix of it that starts after a ".", is
// a member of site_set. The host is split at every "." with empty labels
// kept, so a trailing dot or an empty host never matches a domain. The
// caller lower-cases the host.
bool _host_matches(const QString &host, const QSet<QString> &site_set);

// The host of an address as the lists see it: lower-cased.
bool is_static_host(const QString &host);
bool is_media_host(const QString &host);

} // namespace quorvel
