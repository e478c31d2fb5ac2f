// The bridge between the web engine and the filter engine: every request of
// the profile it is installed on is checked, and a match is cancelled.
#pragma once

#include "adblock/engine.h"

#include <QWebEngineUrlRequestInterceptor>

#include <memory>

namespace quorvel {

class AdBlockInterceptor final : public QWebEngineUrlRequestInterceptor
{
    Q_OBJECT
public:
    explicit AdBlockInterceptor(std::unique_ptr<adblock::Engine> engine,
                                QObject *parent = nullptr);
    ~AdBlockInterceptor() override;

    void interceptRequest(QWebEngineUrlRequestInfo &info) override;

private:
    const std::unique_ptr<const adblock::Engine> _engine;
};

} // namespace quorvel
