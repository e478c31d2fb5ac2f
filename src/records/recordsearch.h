// Matching typed words against titles and addresses the way people expect:
// case and accents do not matter ("cafe" finds "Café"), and every word must
// appear somewhere, in any order.
#pragma once

#include <QString>
#include <QStringList>

#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

// Lower-cased (case-folded), accents and other combining marks dropped,
// compatibility forms unified ("ﬁ" as "fi").
QString fold_for_search(const QString &text);

// fold_for_search() from UTF-8 to UTF-8, appended to `out`: the same
// folding without a QString on the way, for texts read from a file.
void fold_utf8_for_search(std::string_view text, std::string &out);

// The folded words of what the user typed; none for blank text.
QStringList search_words(const QString &typed);

// search_words() as UTF-8.
std::vector<std::string> search_words_utf8(const QString &typed);

// True when every word occurs in the folded text; true for no words.
bool matches_words(const QString &folded_text, const QStringList &words);

} // namespace quorvel
