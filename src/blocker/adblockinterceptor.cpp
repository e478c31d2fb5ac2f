/*
 * Implements the request interceptor: each request first meets the local-file rule, which blocks
 * whatever the engine or allowed sites say. Then, when an engine exists, requests made from an
 * allowed site pass, and the rest go to the filter engine with their page's address and resource
 * type name, a match being blocked.
 */
#include "blocker/adblockinterceptor.h"

#include "blocker/enginehidingrules.h"
#include "blocker/requesttypename.h"
#include "core/localfiles.h"

#include <QWebEngineUrlRequestInfo>

namespace quorvel {

AdBlockInterceptor::AdBlockInterceptor(std::unique_ptr<adblock::Engine> engine, QObject *parent,
                                       const SiteAllowlist *allowlist)
    : QWebEngineUrlRequestInterceptor(parent), _engine(std::move(engine)), _allowlist(allowlist)
{
    // Without an engine no hiding rules are built, so hiding_rules() returns null.
    if (_engine)
        _hiding = std::make_unique<EngineHidingRules>(*_engine);
}

AdBlockInterceptor::~AdBlockInterceptor() = default;

void AdBlockInterceptor::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    // A profile has one interceptor: this one takes the local-file guard's
    // place, and its rule, whatever the sites allowed.
    if (!is_local_file_request_allowed(info.requestUrl(), info.resourceType(),
                                       info.firstPartyUrl())) {
        info.block(true);
        return;
    }
    if (!_engine)
        return;
    const QUrl first_party = info.firstPartyUrl();
    // Matched on the first party's host: the page that made the request decides, not the request's
    // own address.
    if (_allowlist && !_allowlist->empty() && _allowlist->contains(first_party.host()))
        return;
    // These arrays back the views passed to check, so they must live until it returns.
    const QByteArray url = info.requestUrl().toString().toUtf8();
    const QByteArray source = first_party.toString().toUtf8();
    if (_engine->check(std::string_view(url.constData(), size_t(url.size())),
                       std::string_view(source.constData(), size_t(source.size())),
                       request_type_name(info.resourceType())))
        info.block(true);
}

} // namespace quorvel
