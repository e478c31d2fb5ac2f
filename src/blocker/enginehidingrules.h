// The filter engine's element-hiding rules as the page script asks for
// them: the engine's views turned into text once per document and once per
// batch of names. Generic selectors no class or id keys are split by their
// condition (GenericCondition): those without one go with the page's own
// selectors, the others follow the names that meet them.
#pragma once

#include "blocker/genericcondition.h"
#include "blocker/hidingrules.h"

#include <unordered_map>

namespace adblock {
class Engine;
}

namespace quorvel {

class EngineHidingRules final : public HidingRules
{
public:
    // `engine` outlives this object.
    explicit EngineHidingRules(const adblock::Engine &engine) : _engine(engine) {}

    PageHidingRules for_page(const QString &page_url) const override;
    QStringList for_names(const QString &page_url, const PageNames &names) const override;

private:
    const GenericCondition &_condition(std::string_view selector) const;

    const adblock::Engine &_engine;
    // By the selector's text in the engine, which lives as long as it.
    mutable std::unordered_map<const char *, GenericCondition> _conditions;
};

} // namespace quorvel
