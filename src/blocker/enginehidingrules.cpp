/*
 * Answers the page script's two questions from the filter engine. for_page turns the engine's
 * hiding views for an address into text: the page's own selectors, plus the generic selectors
 * whose parsed condition is Kind::None. for_names returns the engine's class- and id-keyed generic
 * selectors for a batch of names, plus the conditional generic selectors those names meet. Each
 * selector's condition is parsed once and cached by the selector's text pointer. A page's
 * conditional list is cached in a short list, latest first, so the batches of one document reuse
 * it.
 */
#include "blocker/enginehidingrules.h"

#include "adblock/engine.h"

#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

namespace {

QString text_of(std::string_view selector)
{
    return QString::fromUtf8(selector.data(), qsizetype(selector.size()));
}

std::vector<std::string> utf8_all(const QStringList &names)
{
    std::vector<std::string> out;
    out.reserve(std::size_t(names.size()));
    for (const QString &name : names)
        out.push_back(name.toStdString());
    return out;
}

} // namespace

const GenericCondition &EngineHidingRules::_condition(std::string_view selector) const
{
    // The key is the view's data pointer, not its text, so a selector is parsed only the first
    // time that pointer is met.
    auto found = _conditions.find(selector.data());
    if (found == _conditions.end())
        found = _conditions.emplace(selector.data(), generic_condition(text_of(selector))).first;
    return found->second;
}

PageHidingRules EngineHidingRules::for_page(const QString &page_url) const
{
    const QByteArray url = page_url.toUtf8();
    const adblock::PageHiding hiding =
        _engine.hiding_for(std::string_view(url.constData(), std::size_t(url.size())));
    PageHidingRules rules;
    rules.keyed_generic = hiding.generic;
    for (const std::string_view selector : hiding.selectors)
        rules.selectors << text_of(selector);
    for (const std::string_view selector : hiding.generic_selectors) {
        // A generic selector with a condition is left out here; for_names adds it once the page's
        // names meet it.
        if (_condition(selector).kind == GenericCondition::Kind::None)
            rules.selectors << text_of(selector);
    }
    return rules;
}

const EngineHidingRules::Conditional &EngineHidingRules::_conditional_for(const QString &page_url) const
{
    constexpr std::size_t KEPT = 16;
    // A hit moves to the front, so the entry asked about longest ago is the first to drop.
    for (auto at = _recent.begin(); at != _recent.end(); ++at) {
        if (at->first == page_url) {
            if (at != _recent.begin()) {
                std::pair<QString, Conditional> found = std::move(*at);
                _recent.erase(at);
                _recent.push_front(std::move(found));
            }
            return _recent.front().second;
        }
    }
    const QByteArray utf8 = page_url.toUtf8();
    Conditional conditional;
    for (const std::string_view selector :
         _engine.hiding_for(std::string_view(utf8.constData(), std::size_t(utf8.size())))
             .generic_selectors) {
        const GenericCondition &condition = _condition(selector);
        if (condition.kind != GenericCondition::Kind::None)
            conditional.emplace_back(selector, &condition);
    }
    _recent.emplace_front(page_url, std::move(conditional));
    // At most KEPT (16) pages stay cached: a seventeenth page pushes out the one at the back.
    if (_recent.size() > KEPT)
        _recent.pop_back();
    return _recent.front().second;
}

QStringList EngineHidingRules::for_names(const QString &page_url, const PageNames &names) const
{
    const QByteArray utf8 = page_url.toUtf8();
    const std::string_view url(utf8.constData(), std::size_t(utf8.size()));
    QStringList out;
    for (const std::string_view selector :
         _engine.generic_selectors_for(url, utf8_all(names.classes), utf8_all(names.ids)))
        out << text_of(selector);
    // Only a page missing from the recent list makes _conditional_for ask the engine and walk its
    // generic selectors again.
    for (const auto &[selector, condition] : _conditional_for(page_url)) {
        if (generic_condition_met(*condition, names))
            out << text_of(selector);
    }
    return out;
}

} // namespace quorvel
