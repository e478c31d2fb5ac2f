// Public entry of the filter engine (placeholder until the engine lands):
// a FilterSet is filled with list text, an Engine is built from it and
// answers whether a request is blocked.
#pragma once

#include <string_view>

namespace adblock {

class FilterSet
{
public:
    void add_filters(std::string_view list_text) { (void)list_text; }
};

class Engine
{
public:
    explicit Engine(const FilterSet &filters) { (void)filters; }
    bool check(std::string_view url, std::string_view source_url, std::string_view type) const
    {
        (void)url; (void)source_url; (void)type;
        return false;
    }
};

} // namespace adblock
