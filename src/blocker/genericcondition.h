// When a generic selector that no single class or id keys can match at
// all. Chromium before 105 matches a selector whose last part is only an
// attribute test ("[data-ad-slot]", "[class^=\"adDisplay\"]") against
// every element of the page at every style update, and one like
// a[href^="https://ads.example/"] against every link; the few hundred of
// them in EasyList add half to the load time of a large page. Each names
// an attribute its element must have (for class and id, a text a class
// name or the id must hold; for href, a text the link's address must
// hold), so it is added to a page only once the page holds what it tests.
// A selector whose last part tests no attribute first (after an optional
// element type), or that this reading does not follow, has no condition
// and is added at once.
#pragma once

#include "blocker/hidingrules.h"

#include <QString>

namespace quorvel {

struct GenericCondition
{
    enum class Kind {
        None,      // added at once
        Attribute, // the page holds an element with attribute `name`
        Class,     // some class name of the page passes `op` with `value`
        Id,        // some id of the page does
        Href,      // some href value of the page does
    };
    Kind kind = Kind::None;
    QString name;  // the attribute, lower case (Kind::Attribute)
    char op = 0;   // 0 (present), '=', '~', '|', '^', '$', '*'
    QString value;
    bool ignore_case = false;
};

GenericCondition generic_condition(const QString &selector);

// Whether the condition can hold on a page with these names (for
// Kind::None: false, as such selectors are added at once).
bool generic_condition_met(const GenericCondition &condition, const PageNames &names);

} // namespace quorvel
