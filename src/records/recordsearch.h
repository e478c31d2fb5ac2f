// Matching typed words against titles and addresses the way people expect:
// case and accents do not matter ("cafe" finds "Café"), and every word must
// appear somewhere, in any order.
#pragma once

#include <QString>
#include <QStringList>

namespace quorvel {

// Lower-cased (case-folded), accents and other combining marks dropped,
// compatibility forms unified ("ﬁ" as "fi").
QString fold_for_search(const QString &text);

// The folded words of what the user typed; none for blank text.
QStringList search_words(const QString &typed);

// True when every word occurs in the folded text; true for no words.
bool matches_words(const QString &folded_text, const QStringList &words);

} // namespace quorvel
