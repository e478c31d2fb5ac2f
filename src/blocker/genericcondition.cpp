/*
 * Reads a generic hiding selector's last compound and turns it into a GenericCondition when that
 * compound starts, after '*' or an element type, with a simple attribute test.
 * generic_condition_met then checks that condition against the names a document reported.
 * last_compound_start finds the compound and read_attribute_test parses the bracket. passes
 * compares one class name, id or href with the test's operator and value.
 */
#include "blocker/genericcondition.h"

namespace quorvel {

namespace {

// Any character at or above 0x80 counts as part of a name, whatever it is.
bool is_name_char(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_')
        || c.unicode() >= 0x80;
}

// The start of the selector's last compound: after the last combinator
// outside brackets, parentheses and quotes; -1 for a selector this reading
// does not follow (a comma list, unbalanced brackets).
int last_compound_start(const QString &selector)
{
    int depth = 0;
    QChar quote;
    int start = 0;
    for (int i = 0; i < selector.size(); ++i) {
        const QChar c = selector[i];
        if (!quote.isNull()) {
            // Inside quotes a backslash skips the next character, so an escaped quote does not end
            // the string.
            if (c == QLatin1Char('\\'))
                ++i;
            else if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\\')) {
            ++i;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char('[') || c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(']') || c == QLatin1Char(')')) {
            // A closing bracket or parenthesis with no opener makes the reading give up.
            if (--depth < 0)
                return -1;
        } else if (depth == 0) {
            if (c == QLatin1Char(','))
                return -1;
            // A top-level blank, '>', '+' or '~' ends a compound. In "div > a[href^=x]" the blank
            // before "a" sets start to 6, and the '^' inside the bracket is ignored at depth 1.
            if (c == QLatin1Char(' ') || c == QLatin1Char('>') || c == QLatin1Char('+')
                || c == QLatin1Char('~'))
                start = i + 1;
        }
    }
    // An unclosed bracket or quote gives -1 too, so no condition is read from it.
    return depth == 0 && quote.isNull() ? start : -1;
}

// Reads "[name op value flag]" at `at`; false when it is not that simple.
bool read_attribute_test(const QString &s, int at, GenericCondition &out)
{
    int i = at + 1;
    const int name_start = i;
    while (i < s.size() && is_name_char(s[i]))
        ++i;
    if (i == name_start)
        return false;
    // Lower-cased, because the names in PageNames.attributes are lower case.
    out.name = s.mid(name_start, i - name_start).toLower();
    // "[data-ad-slot]" ends here with op still 0: the attribute need only be present.
    if (i < s.size() && s[i] == QLatin1Char(']'))
        return true;
    // In "[class^=ad]" the '^' becomes the operator and the next character must then be '='; with
    // no operator sign the test is plain equality.
    if (i < s.size() && QStringLiteral("~|^$*").contains(s[i])) {
        out.op = s[i].toLatin1();
        ++i;
    } else {
        out.op = '=';
    }
    if (i >= s.size() || s[i] != QLatin1Char('='))
        return false;
    ++i;
    if (i >= s.size())
        return false;
    if (s[i] == QLatin1Char('"') || s[i] == QLatin1Char('\'')) {
        const QChar quote = s[i];
        const int end = s.indexOf(quote, i + 1);
        if (end < 0)
            return false;
        out.value = s.mid(i + 1, end - i - 1);
        // A value with escapes would have to be unescaped before any comparison, so such a test is
        // refused.
        if (out.value.contains(QLatin1Char('\\')))
            return false;
        i = end + 1;
    } else {
        const int value_start = i;
        while (i < s.size() && is_name_char(s[i]))
            ++i;
        out.value = s.mid(value_start, i - value_start);
    }
    while (i < s.size() && s[i] == QLatin1Char(' '))
        ++i;
    // Only an 'i' flag is read; any other flag leaves no ']' at the expected place, so the test is
    // refused.
    if (i < s.size() && (s[i] == QLatin1Char('i') || s[i] == QLatin1Char('I'))) {
        out.ignore_case = true;
        ++i;
        while (i < s.size() && s[i] == QLatin1Char(' '))
            ++i;
    }
    // A missing ']' or anything else left inside the bracket refuses the whole test.
    return i < s.size() && s[i] == QLatin1Char(']');
}

bool passes(const QString &name, const GenericCondition &c)
{
    const Qt::CaseSensitivity cs = c.ignore_case ? Qt::CaseInsensitive : Qt::CaseSensitive;
    switch (c.op) {
    case 0: return true;
    case '^': return name.startsWith(c.value, cs);
    case '$': return name.endsWith(c.value, cs);
    case '*': return name.contains(c.value, cs);
    case '|':
        // "ad" passes both "ad" and "ad-top", but not "ads".
        return name.compare(c.value, cs) == 0
            || name.startsWith(c.value + QLatin1Char('-'), cs);
    default: return name.compare(c.value, cs) == 0; // '=' and '~' with one word
    }
}

} // namespace

GenericCondition generic_condition(const QString &selector)
{
    const QString s = selector.trimmed();
    const int start = last_compound_start(s);
    // A start equal to the size means the selector ends in a combinator, so nothing is left to
    // read.
    if (start < 0 || start >= s.size())
        return {};
    int at = start;
    // An optional '*' or element type may come before the bracket; a class, id or pseudo-class
    // there (as in "div.ad[x]") ends the reading with no condition.
    if (s[at] == QLatin1Char('*'))
        ++at;
    else
        while (at < s.size() && is_name_char(s[at]))
            ++at;
    if (at >= s.size() || s[at] != QLatin1Char('['))
        return {};
    GenericCondition condition;
    if (!read_attribute_test(s, at, condition))
        return {};
    condition.kind = GenericCondition::Kind::Attribute;
    // A bare [href] has op 0, skips this branch and falls through as a plain Attribute test.
    if (condition.name == QLatin1String("href") && condition.op != 0 && !condition.value.isEmpty()) {
        // '~' splits the value at blanks: a word of it is a part of it.
        if (condition.op == '~')
            condition.op = '*';
        condition.kind = GenericCondition::Kind::Href;
        return condition;
    }
    // Any other attribute stays Kind::Attribute, and only its presence is tested, whatever op and
    // value were read.
    if (condition.name != QLatin1String("class") && condition.name != QLatin1String("id"))
        return condition;
    // A class or id text with blanks in it spans several names: only the
    // presence of the attribute is certain then.
    if (condition.op != 0 && !condition.value.contains(QLatin1Char(' '))
        && !condition.value.isEmpty()) {
        // [class^="adDisplay"] becomes Kind::Class with op '^', met by a class name such as
        // "adDisplayTop"; [class*="a b"] stays an Attribute test on "class".
        condition.kind = condition.name == QLatin1String("class") ? GenericCondition::Kind::Class
                                                                  : GenericCondition::Kind::Id;
    } else {
        // Clearing op and value leaves a presence test that any class or id attribute meets.
        condition.op = 0;
        condition.value.clear();
    }
    return condition;
}

bool generic_condition_met(const GenericCondition &condition, const PageNames &names)
{
    switch (condition.kind) {
    case GenericCondition::Kind::None:
        return false;
    case GenericCondition::Kind::Attribute:
        return names.attributes.contains(condition.name);
    case GenericCondition::Kind::Class:
        // One passing name is enough; an empty list never meets the condition.
        for (const QString &name : names.classes) {
            if (passes(name, condition))
                return true;
        }
        return false;
    case GenericCondition::Kind::Id:
        for (const QString &name : names.ids) {
            if (passes(name, condition))
                return true;
        }
        return false;
    case GenericCondition::Kind::Href:
        for (const QString &href : names.hrefs) {
            if (passes(href, condition))
                return true;
        }
        return false;
    }
    // Reached by no listed kind; it gives every path a return value.
    return false;
}

} // namespace quorvel
