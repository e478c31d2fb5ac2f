// What the filter lists hide on a page, in the form the page script needs:
// asked once per document for its address, then again for the class names
// and ids the document turns out to hold. An interface so the element
// hiding of a page can be driven by the filter engine or by a fixed table.
#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

namespace quorvel {

struct PageHidingRules
{
    // Selectors hidden as soon as the document exists: those for its
    // host and, where generic rules apply, the generic ones that no single
    // class or id keys.
    QStringList selectors;
    // Whether generic rules apply to the page, so its names are worth
    // sending back: generic selectors keyed by a class or id, and those
    // added only once the page holds what they test (GenericCondition).
    bool keyed_generic = false;
};

// What a document has been seen to hold (the new ones since it last said).
struct PageNames
{
    QStringList classes;
    QStringList ids;
    QSet<QString> attributes; // attribute names, lower case
    QStringList hrefs;        // "href" attribute values, as written
};

class HidingRules
{
public:
    virtual ~HidingRules() = default;
    virtual PageHidingRules for_page(const QString &page_url) const = 0;
    // Generic selectors that the page's names make worth adding.
    virtual QStringList for_names(const QString &page_url, const PageNames &names) const = 0;
};

} // namespace quorvel
