// What the filter lists hide on a page, in the form the page script needs:
// asked once per document for its address, then again for the class names
// and ids the document turns out to hold. An interface so the element
// hiding of a page can be driven by the filter engine or by a fixed table.
#pragma once

#include <QString>
#include <QStringList>

namespace quorvel {

struct PageHidingRules
{
    // Selectors hidden as soon as the document exists: those for its
    // host and, where generic rules apply, the generic ones that no single
    // class or id keys.
    QStringList selectors;
    // Whether generic rules keyed by a class or id apply to the page, so
    // its names are worth sending back.
    bool keyed_generic = false;
};

class HidingRules
{
public:
    virtual ~HidingRules() = default;
    virtual PageHidingRules for_page(const QString &page_url) const = 0;
    // Generic selectors keyed by one of these class names or ids.
    virtual QStringList for_names(const QString &page_url, const QStringList &classes,
                                  const QStringList &ids) const = 0;
};

} // namespace quorvel
