// The filter engine's element-hiding rules as the page script asks for
// them: the engine's views turned into text once per document and once per
// batch of names. Generic selectors no class or id keys are split by their
// condition (GenericCondition): those without one go with the page's own
// selectors, the others follow the names that meet them. Those others are
// looked up once for a document, not again for each batch of its names.
#pragma once

#include "blocker/genericcondition.h"
#include "blocker/hidingrules.h"

#include <deque>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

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
    // The generic selectors of a page that wait for a name, with what
    // they wait for.
    using Conditional = std::vector<std::pair<std::string_view, const GenericCondition *>>;

    const GenericCondition &_condition(std::string_view selector) const;
    const Conditional &_conditional_for(const QString &page_url) const;

    const adblock::Engine &_engine;
    // By the selector's text in the engine, which lives as long as it.
    mutable std::unordered_map<const char *, GenericCondition> _conditions;
    // The documents asked about last, the latest first: a page's names
    // come in batches, each tab's from its own documents.
    mutable std::deque<std::pair<QString, Conditional>> _recent;
};

} // namespace quorvel
