#include "blocker/adblockinterceptor.h"

#include <QWebEngineUrlRequestInfo>

namespace quorvel {

AdBlockInterceptor::AdBlockInterceptor(std::unique_ptr<adblock::Engine> engine, QObject *parent)
    : QWebEngineUrlRequestInterceptor(parent), _engine(std::move(engine))
{
}

AdBlockInterceptor::~AdBlockInterceptor() = default;

void AdBlockInterceptor::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    if (!_engine)
        return;
    const QByteArray url = info.requestUrl().toString().toUtf8();
    const QByteArray source = info.firstPartyUrl().toString().toUtf8();
    // The resource kind is deliberately not told apart: every request is
    // checked as "other", so type-restricted rules apply only when they
    // name that type.
    if (_engine->check(std::string_view(url.constData(), size_t(url.size())),
                       std::string_view(source.constData(), size_t(source.size())),
                       "other"))
        info.block(true);
}

} // namespace quorvel
