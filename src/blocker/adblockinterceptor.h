// The bridge between the web engine and the filter engine: every request of
// the profile it is installed on is checked with its resource type, and a
// match is cancelled, unless the page that made it is on a site the user
// allowed. Being the profile's one interceptor, it also applies the
// local-file rule (core/localfiles.h) first. It also holds what the
// profile's tabs need for element hiding: the hiding rules and the allowed
// sites.
#pragma once

#include "adblock/engine.h"
#include "blocker/siteallowlist.h"

#include <QWebEngineUrlRequestInterceptor>

#include <memory>

namespace quorvel {

class HidingRules;

class AdBlockInterceptor final : public QWebEngineUrlRequestInterceptor
{
    Q_OBJECT
public:
    // `allowlist` (the profile's, which outlives the interceptor) null: no
    // site is allowed ads.
    explicit AdBlockInterceptor(std::unique_ptr<adblock::Engine> engine,
                                QObject *parent = nullptr, const SiteAllowlist *allowlist = nullptr);
    ~AdBlockInterceptor() override;

    void interceptRequest(QWebEngineUrlRequestInfo &info) override;

    const SiteAllowlist *allowlist() const { return _allowlist; }
    // What element hiding asks (the engine's hiding rules); null only
    // without an engine.
    const HidingRules *hiding_rules() const { return _hiding.get(); }

private:
    const std::unique_ptr<const adblock::Engine> _engine;
    std::unique_ptr<const HidingRules> _hiding;
    const SiteAllowlist *const _allowlist;
};

} // namespace quorvel
