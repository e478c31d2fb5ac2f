// The request interceptor of a profile that has no ad blocker (a private
// tab's, or the named one with the blocker off): it applies the local-file
// rule and nothing else. The ad blocker applies the same rule itself, so
// every profile has it whichever interceptor it holds.
#pragma once

#include <QWebEngineUrlRequestInterceptor>

class QWebEngineProfile;

namespace quorvel {

class LocalFileGuard final : public QWebEngineUrlRequestInterceptor
{
    Q_OBJECT
public:
    explicit LocalFileGuard(QObject *parent = nullptr);

    void interceptRequest(QWebEngineUrlRequestInfo &info) override;
};

// Installs a guard that `profile` owns, replacing its interceptor.
void guard_local_files(QWebEngineProfile *profile);

} // namespace quorvel
