/*
 * Puts the local-file request rule on a profile: each request the rule refuses is blocked, and
 * every other request passes untouched.
 */
#include "core/localfileguard.h"

#include "core/localfiles.h"

#include <QWebEngineProfile>

namespace quorvel {

LocalFileGuard::LocalFileGuard(QObject *parent) : QWebEngineUrlRequestInterceptor(parent) {}

void LocalFileGuard::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    if (!is_local_file_request_allowed(info.requestUrl(), info.resourceType(),
                                       info.firstPartyUrl()))
        info.block(true);
}

// The profile is the guard's parent, so the guard is deleted with the profile.
void guard_local_files(QWebEngineProfile *profile)
{
    profile->setUrlRequestInterceptor(new LocalFileGuard(profile));
}

} // namespace quorvel
