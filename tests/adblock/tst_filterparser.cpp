// Reading filter lists: what each kind of line becomes, why a filter is
// dropped, how a whole list is split into lines, and that no input, however
// malformed, makes the parser or the engine misbehave.
#include "adblock/engine.h"
#include "adblock/filterparser.h"
#include "adblock/hashing.h"
#include "adblock/tokenfilter.h"
#include "adblock/url.h"

#include <QtTest/QtTest>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#if defined(__unix__)
#include <sys/mman.h>
#include <unistd.h>
#endif

Q_DECLARE_METATYPE(adblock::LineKind)
Q_DECLARE_METATYPE(adblock::FilterError)

class tst_FilterParser : public QObject
{
    Q_OBJECT

private slots:
    void lines_data();
    void lines();
    void host_filters_read_as_in_full_data();
    void host_filters_read_as_in_full();
    void whole_list_counts();
    void line_ends_data();
    void line_ends();
    void lower_case_matches_reference();
    void tokenizer_matches_reference_data();
    void tokenizer_matches_reference();
    void tokenizer_edges_data();
    void tokenizer_edges();
    void token_hash_keeps_its_values();
    void arbitrary_bytes();
};

void tst_FilterParser::lines_data()
{
    using adblock::FilterError;
    using adblock::LineKind;
    QTest::addColumn<QString>("line");
    QTest::addColumn<LineKind>("kind");
    QTest::addColumn<FilterError>("error");

    const auto row = [](const char *line, LineKind kind, FilterError error = FilterError::None) {
        QTest::newRow(line) << QString::fromUtf8(line) << kind << error;
    };
    row("", LineKind::Blank);
    row("   \t", LineKind::Blank);
    row("! comment", LineKind::Comment);
    row("[Adblock Plus 2.0]", LineKind::Comment);
    row("# hosts-file comment", LineKind::Comment);
    row("example.com##.ad", LineKind::Cosmetic);
    row("##.ad", LineKind::Cosmetic);
    row("example.com#@#.ad", LineKind::Cosmetic);
    row("example.com#?#div:has(> .ad)", LineKind::Cosmetic);
    row("example.com#@?#div:has(> .ad)", LineKind::Cosmetic);
    row("example.com#$#abort-on-property-read x", LineKind::Cosmetic);
    row("example.com#@$#body { color: red }", LineKind::Cosmetic);
    row("example.com#$?#div:has(.ad) { display: none }", LineKind::Cosmetic);
    row("example.com#%#//scriptlet('abort')", LineKind::Cosmetic);
    row("example.com##+js(nobab)", LineKind::Cosmetic);
    row("example.com$$script[tag-content=\"ad\"]", LineKind::Cosmetic);
    row("example.com$@$script", LineKind::Cosmetic);
    row("||example.com/#ad", LineKind::Network);
    row("||ads.net^", LineKind::Network);
    row("@@||ads.net^$script", LineKind::Network);
    row("  ||ads.net^  ", LineKind::Network);
    row("||ads.net^$SCRIPT,Third-Party", LineKind::Network);
    row("||ads.net^$_,script,__", LineKind::Network);
    row("||ads.net^$script,,image", LineKind::Network);
    row("/ab[/", LineKind::Network); // a bad expression only fails when first reached
    row("/^https?:\\/\\/x\\.(js|j$)/$script", LineKind::Network);
    row("/foo$/", LineKind::Network);
    row("*$image", LineKind::Network);
    row("|https://$image,third-party", LineKind::Network);
    row("||ads.net^$frobnicate", LineKind::Dropped, FilterError::UnknownOption);
    row("||ads.net^$~frobnicate", LineKind::Dropped, FilterError::UnknownOption);
    row("||ads.net^$", LineKind::Network); // an empty option list
    row("||ads.net^$=x", LineKind::Dropped, FilterError::UnknownOption);
    row("||ads.net^$csp=script-src 'none'", LineKind::Dropped, FilterError::ModifierOnly);
    row("||ads.net^$removeparam=utm_source", LineKind::Dropped, FilterError::ModifierOnly);
    row("||ads.net^$redirect-rule=noop.js", LineKind::Dropped, FilterError::ModifierOnly);
    row("||ads.net^$header=via:1.1 google", LineKind::Dropped, FilterError::ModifierOnly);
    row("@@||ads.net^$redirect=noop.js", LineKind::Dropped, FilterError::ModifierOnly);
    row("@@||ads.net^$csp", LineKind::Dropped, FilterError::ModifierOnly);
    row("@@||example.com^$generichide", LineKind::Network);
    row("@@||example.com^$elemhide", LineKind::Network);
    row("@@||example.com^$shide", LineKind::Network);
    row("||example.com^$generichide", LineKind::Dropped, FilterError::CosmeticOnly);
    row("@@||example.com^$~elemhide", LineKind::Dropped, FilterError::InvalidNegation);
    row("@@||example.com^$ghide=1", LineKind::Dropped, FilterError::BadOptionValue);
    row("@@||example.com^$content", LineKind::Dropped, FilterError::CosmeticOnly);
    row("@@||example.com^$genericblock", LineKind::Dropped, FilterError::UnsupportedOption);
    row("||ads.net^$method=post", LineKind::Dropped, FilterError::UnsupportedOption);
    row("||ads.net^$domain=/ex.*ple/", LineKind::Dropped, FilterError::UnsupportedOption);
    row("||ads.net^$rewrite=https://other/", LineKind::Dropped, FilterError::UnsupportedOption);
    row("||ads.net^$redirect", LineKind::Dropped, FilterError::BadOptionValue);
    row("||ads.net^$domain=", LineKind::Dropped, FilterError::BadOptionValue);
    row("||ads.net^$domain=|", LineKind::Dropped, FilterError::BadOptionValue);
    row("||ads.net^$domain=~", LineKind::Dropped, FilterError::BadOptionValue);
    row("||ads.net^$script=1", LineKind::Dropped, FilterError::BadOptionValue);
    row("||ads.net^$third-party=1", LineKind::Dropped, FilterError::BadOptionValue);
    row("||ads.net^$~important", LineKind::Dropped, FilterError::InvalidNegation);
    row("||ads.net^$~all", LineKind::Dropped, FilterError::InvalidNegation);
    row("||ads.net^$~domain=a.com", LineKind::Dropped, FilterError::InvalidNegation);
    row("||ads.net^$denyallow=~b.com,domain=a.com", LineKind::Dropped, FilterError::InvalidNegation);
    row("/ads/$denyallow=b.com", LineKind::Dropped, FilterError::DenyallowWithoutDomain);
    row("*", LineKind::Dropped, FilterError::MatchesEverything);
    row("|", LineKind::Dropped, FilterError::MatchesEverything);
    row("||", LineKind::Dropped, FilterError::MatchesEverything);
    row("@@", LineKind::Dropped, FilterError::MatchesEverything);
    row("$", LineKind::Dropped, FilterError::MatchesEverything);
}

void tst_FilterParser::lines()
{
    QFETCH(QString, line);
    QFETCH(adblock::LineKind, kind);
    QFETCH(adblock::FilterError, error);

    adblock::FilterTables tables;
    adblock::FilterParser parser(tables);
    adblock::NetworkFilter filter;
    const std::string text = line.toStdString();
    const adblock::LineResult result = parser.parse(text, filter);
    QCOMPARE(int(result.kind), int(kind));
    QCOMPARE(adblock::filter_error_name(result.error), adblock::filter_error_name(error));
}

void tst_FilterParser::host_filters_read_as_in_full_data()
{
    QTest::addColumn<QString>("line");
    // The shape most lines have, read without the full parse, and lines
    // that only look like it.
    for (const char *line : {"||ads.net^", "||a^", "||ads_1.cdn-2.example.net^", "||100%.example^",
                             "||Ads.net^", "||ads*.net^", "||ads.net^^", "||ads.net|^", "||ads.net/^",
                             "|||ads.net^", "||ads.net^|", "||ads.net", "||^", "||ads#.net^", "||ad\xc3\xa9.net^"})
        QTest::newRow(line) << QString::fromUtf8(line);
}

// An empty option list ("$") changes nothing but makes the parser read
// the line in full.
void tst_FilterParser::host_filters_read_as_in_full()
{
    QFETCH(QString, line);
    const std::string text = line.toStdString();
    const std::string with_options = text + "$";
    adblock::FilterTables tables;
    adblock::FilterParser parser(tables);
    adblock::NetworkFilter plain;
    adblock::NetworkFilter full;
    const adblock::LineResult plain_result = parser.parse(text, plain);
    const adblock::LineResult full_result = parser.parse(with_options, full);
    QCOMPARE(int(plain_result.kind), int(full_result.kind));
    QCOMPARE(int(plain_result.error), int(full_result.error));
    if (full_result.kind != adblock::LineKind::Network)
        return;
    QCOMPARE(plain.pattern, full.pattern);
    QCOMPARE(plain.options, full.options);
    QCOMPARE(plain.types, full.types);
    QCOMPARE(plain.domains, full.domains);
    QCOMPARE(plain.text, std::string_view(text));
}

void tst_FilterParser::whole_list_counts()
{
    adblock::FilterSet set;
    set.add_filters("[Adblock Plus 2.0]\n"
                    "! Title: test\n"
                    "\n"
                    "||ads.net^\n"
                    "@@||ads.net/ok/\n"
                    "example.com##.ad\n"
                    "||ads.net^$frobnicate\n"
                    "||ads.net^$csp=default-src 'self'\n"
                    "||ads.net^$frobnicate,other\n"
                    "/track/$third-party");
    const adblock::FilterCounts &counts = set.counts();
    QCOMPARE(counts.lines, std::size_t(10));
    QCOMPARE(counts.comments, std::size_t(3));
    QCOMPARE(counts.cosmetic, std::size_t(1));
    QCOMPARE(counts.network, std::size_t(3));
    QCOMPARE(counts.dropped_total(), std::size_t(3));
    QCOMPARE(counts.dropped_for(adblock::FilterError::UnknownOption), std::size_t(2));
    QCOMPARE(counts.dropped_for(adblock::FilterError::ModifierOnly), std::size_t(1));

    const adblock::Engine engine(std::move(set));
    QCOMPARE(engine.stats().blocking, std::size_t(2));
    QCOMPARE(engine.stats().exceptions, std::size_t(1));
}

void tst_FilterParser::line_ends_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("LF") << QByteArray("||one.net^\n||two.net^\n");
    QTest::newRow("CR LF") << QByteArray("||one.net^\r\n||two.net^\r\n");
    QTest::newRow("CR") << QByteArray("||one.net^\r||two.net^\r");
    QTest::newRow("no final end") << QByteArray("||one.net^\n||two.net^");
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF||one.net^\n||two.net^\n");
}

void tst_FilterParser::line_ends()
{
    QFETCH(QByteArray, text);
    adblock::FilterSet set;
    set.add_filters(std::string_view(text.constData(), std::size_t(text.size())));
    QCOMPARE(set.counts().network, std::size_t(2));
    QCOMPARE(set.counts().dropped_total(), std::size_t(0));
    const adblock::Engine engine(std::move(set));
    QVERIFY(engine.check("https://one.net/", "", "other"));
    QVERIFY(engine.check("https://two.net/", "", "other"));
    QVERIFY(!engine.check("https://three.net/", "", "other"));
}

void tst_FilterParser::lower_case_matches_reference()
{
    // Lower-casing works on 16 and 8 bytes at a time, the last block
    // overlapping the one before: every length and every byte value must
    // come out as one byte at a time would, and no byte past the end may
    // be written.
    std::mt19937 random(99);
    for (std::size_t length = 0; length < 80; ++length) {
        for (int round = 0; round < 20; ++round) {
            std::string text(length, ' ');
            for (char &c : text)
                c = static_cast<char>(random() % 256);
            std::string expected = text;
            for (char &c : expected)
                c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
            std::string out(length + 4, '#');
            adblock::lower_ascii(text.data(), text.size(), out.data());
            QCOMPARE(out.substr(0, length), expected);
            QCOMPARE(out.substr(length), std::string("####"));
            adblock::lower_ascii(text.data(), text.size(), text.data());
            QCOMPARE(text, expected);
        }
    }
}

namespace {

struct Tokens
{
    std::vector<std::uint32_t> hashes;
    std::vector<std::uint32_t> positions;
};

// One byte at a time, as the filter syntax defines tokens.
// wanted_after, when given, decides for the tokens starting at split or later.
Tokens reference_tokens(const std::string &text, const adblock::TokenFilter *wanted, std::size_t split = 0,
                        const adblock::TokenFilter *wanted_after = nullptr)
{
    Tokens out;
    const auto keep = [&](std::uint32_t hash, std::size_t start) {
        const adblock::TokenFilter *filter = wanted_after && start >= split ? wanted_after : wanted;
        if (!filter || filter->may_contain(hash)) {
            out.hashes.push_back(hash);
            out.positions.push_back(std::uint32_t(start));
        }
    };
    for (std::size_t i = 0; i < text.size();) {
        if (!adblock::is_token_char(static_cast<unsigned char>(text[i]))) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && adblock::is_token_char(static_cast<unsigned char>(text[end])))
            ++end;
        keep(adblock::token_hash(text.substr(i, end - i)), i);
        i = end;
    }
    return out;
}

} // namespace

void tst_FilterParser::tokenizer_matches_reference_data()
{
    QTest::addColumn<QByteArray>("letters");
    QTest::addColumn<int>("max_length");
    QTest::newRow("short tokens") << QByteArray("abcz09%/.-_?=&:^~\x80\xff") << 200;
    // Tokens that run across one or more whole 64-byte blocks.
    QTest::newRow("long tokens") << QByteArray("abcdefghijklmnopqrstuvwxyz0123456789%abcdefghijklmnopqrstuvwxyz/")
                                 << 400;
}

void tst_FilterParser::tokenizer_matches_reference()
{
    // The tokenizer reads 8 and 64 bytes at a time; a byte-by-byte reading
    // must find the same tokens at the same places, whatever the lengths.
    QFETCH(QByteArray, letters);
    QFETCH(int, max_length);
    std::mt19937 random(1234);
    const std::string alphabet = letters.toStdString();
    for (int round = 0; round < 3000; ++round) {
        std::string text(random() % unsigned(max_length), ' ');
        for (char &c : text)
            c = alphabet[random() % alphabet.size()];
        std::string padded = text + std::string(adblock::TOKEN_HASH_PADDING, '\0');
        const std::string_view view(padded.data(), text.size());

        std::vector<std::uint32_t> tokens(adblock::max_tokens(view.size()));
        std::vector<std::uint32_t> positions(tokens.size());
        const std::size_t count = adblock::tokenize_into(view, tokens.data(), positions.data());
        tokens.resize(count);
        positions.resize(count);

        const Tokens expected = reference_tokens(text, nullptr);
        QVERIFY2(tokens == expected.hashes, text.c_str());
        QVERIFY2(positions == expected.positions, text.c_str());
    }
}

namespace {

// Text followed by exactly TOKEN_HASH_PADDING zero bytes and then, where
// the system allows, a page that may not be read: reading one byte too far
// crashes the test rather than passing unseen.
class GuardedText
{
public:
    explicit GuardedText(const std::string &text)
    {
        const std::size_t size = text.size() + adblock::TOKEN_HASH_PADDING;
#if defined(__unix__)
        const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        _mapped = (size + page - 1) / page * page + page;
        void *memory = mmap(nullptr, _mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED)
            qFatal("mmap failed");
        _memory = static_cast<char *>(memory);
        mprotect(_memory + _mapped - page, page, PROT_NONE);
        _data = _memory + _mapped - page - size;
#else
        _owned.resize(size);
        _data = _owned.data();
#endif
        std::memcpy(_data, text.data(), text.size());
        std::memset(_data + text.size(), 0, adblock::TOKEN_HASH_PADDING);
        _view = std::string_view(_data, text.size());
    }
    ~GuardedText()
    {
#if defined(__unix__)
        munmap(_memory, _mapped);
#endif
    }
    GuardedText(const GuardedText &) = delete;
    GuardedText &operator=(const GuardedText &) = delete;

    std::string_view view() const { return _view; }

private:
    char *_data = nullptr;
    std::string_view _view;
#if defined(__unix__)
    char *_memory = nullptr;
    std::size_t _mapped = 0;
#else
    std::vector<char> _owned;
#endif
};

} // namespace

void tst_FilterParser::tokenizer_edges_data()
{
    QTest::addColumn<QByteArray>("text");
    const auto row = [](const char *name, const std::string &text) {
        QTest::newRow(name) << QByteArray(text.data(), int(text.size()));
    };
    const std::string s = "/";
    row("empty", "");
    row("one byte token", "a");
    row("one separator", "/");
    row("short text", "ab/cd%9");
    row("15 bytes ending in a token", "abc/defghij/klm");
    row("8 bytes", "abcdefgh");
    row("9 bytes", "abcdefghi");
    row("16 bytes", "abcdefghijklmnop");
    row("17 bytes", "abcdefghijklmnopq");
    row("24 bytes", "/" + std::string(24, 'x') + "/");
    row("25 bytes", "/" + std::string(25, 'y') + "/");
    row("40 bytes", "/" + std::string(40, 'z') + "?");
    row("lengths 8 9 16 17 24 25 in a row",
        "abcdefgh/abcdefghi/abcdefghijklmnop/abcdefghijklmnopq/" + std::string(24, 'k') + "/"
            + std::string(25, 'm'));
    row("token on the last byte of a block", std::string(63, '/') + "a/b");
    row("token on the first byte of a block", std::string(64, '/') + "ab/");
    row("token across a block end", std::string(60, '/') + "abcdefgh/");
    row("long token across a block end", std::string(55, '/') + "abcdefghijklmnopqrstu/");
    row("token filling a block", "/" + std::string(62, 'q') + "/" + std::string(64, 'r') + "/x");
    row("token across a whole block", std::string(10, '/') + std::string(150, 'w') + "/v");
    row("64 bytes ending in a token", std::string(60, '/') + "abcd");
    row("128 token bytes", std::string(128, 'a'));
    row("65 bytes, a token ending the text", std::string(64, '/') + "a");
    row("separators on block ends", "a" + std::string(62, '/') + "b" + "c" + std::string(62, '/') + "d");
    std::string alternating;
    for (int i = 0; i < 130; ++i)
        alternating += i % 2 ? "/" : "a";
    row("a token every other byte", alternating);
    row("bytes beyond ASCII split tokens", "ab\x80" "cd\xff" "ef%20gh");
}

void tst_FilterParser::tokenizer_edges()
{
    // Tokens at the places where the tokenizer switches between 16- and
    // 64-byte blocks, the token carried from one block to the next and the
    // hash's word boundaries, with and without a filter of wanted tokens:
    // the same tokens as one byte at a time, in the same order, and no
    // byte read past the padding.
    QFETCH(QByteArray, text);
    const std::string plain = text.toStdString();
    const GuardedText guarded(plain);

    const Tokens all = reference_tokens(plain, nullptr);
    adblock::TokenFilter some;
    some.reset(all.hashes.size() + 1);
    for (std::size_t i = 0; i < all.hashes.size(); i += 2)
        some.add(all.hashes[i]);

    // The other half, for the tokens past a split in the middle.
    adblock::TokenFilter others;
    others.reset(all.hashes.size() + 1);
    for (std::size_t i = 1; i < all.hashes.size(); i += 2)
        others.add(all.hashes[i]);
    const std::size_t middle = plain.size() / 2;

    struct Case
    {
        const adblock::TokenFilter *wanted;
        std::size_t split;
        const adblock::TokenFilter *wanted_after;
    };
    const Case cases[] = {{nullptr, 0, nullptr}, {&some, 0, nullptr}, {&some, middle, &others}};
    for (const Case &with : cases) {
        const Tokens expected = reference_tokens(plain, with.wanted, with.split, with.wanted_after);
        std::vector<std::uint32_t> hashes(adblock::max_tokens(plain.size()), 0);
        std::vector<std::uint32_t> positions(hashes.size(), 0);
        const std::size_t count = adblock::tokenize_into(guarded.view(), hashes.data(), positions.data(), with.wanted,
                                                         with.split, with.wanted_after);
        QVERIFY(count <= hashes.size());
        hashes.resize(count);
        positions.resize(count);
        QCOMPARE(hashes, expected.hashes);
        QCOMPARE(positions, expected.positions);
    }
}

void tst_FilterParser::token_hash_keeps_its_values()
{
    // Filters are filed under these hashes and URLs looked up by them: the
    // values themselves must not change. Computed here byte by byte from
    // their definition: the token's first 8 bytes (fewer when it is
    // shorter), as one word, times an odd constant.
    const auto first_word = [](const std::string &text) {
        std::uint64_t word = 0;
        for (std::size_t i = 0; i < 8 && i < text.size(); ++i)
            word |= std::uint64_t(static_cast<unsigned char>(text[i])) << (8 * i);
        return word;
    };
    std::mt19937 random(7);
    const std::string letters = "abcdefghijklmnopqrstuvwxyz0123456789%";
    for (std::size_t length = 1; length <= 40; ++length) {
        for (int round = 0; round < 20; ++round) {
            std::string token(length, ' ');
            for (char &c : token)
                c = letters[random() % letters.size()];
            const std::uint64_t hash = first_word(token) * 0x9e3779b97f4a7c15ull;
            const std::uint32_t expected = static_cast<std::uint32_t>(hash >> 32) | 1u;
            QCOMPARE(adblock::token_hash(token), expected);
            // Upper case hashes as lower case.
            std::string upper = token;
            for (char &c : upper)
                c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
            QCOMPARE(adblock::token_hash(upper), expected);
            // In place, followed by other bytes than zeros.
            const std::string in_text = token + "/xyzxyzxyzxyzxyzxyzxyz";
            QCOMPARE(adblock::token_hash_at(in_text.data(), length), expected);
        }
    }
}

void tst_FilterParser::arbitrary_bytes()
{
    // Random bytes, and real filters cut and spliced at random places: the
    // parser and the engine built from the result must take anything.
    std::mt19937 random(42);
    const std::vector<std::string> seeds = {
        "||ads.net^$third-party,domain=a.com|~b.a.com|c.*",
        "@@||ads.net/ok/*.js|$script,denyallow=x.com,domain=y.com",
        "/^https?:\\/\\/[a-z]{3,}\\.(com|net)\\/.*/$~image,match-case",
        "|http://*^ads^*$to=~z.com,important,badfilter",
        "example.com#@?#div:has(.ad)",
        "$popup,third-party,domain=a.b.c.d.e.f",
        "/(?<=x)ads\\u{1F600}[^]/$redirect=noop.js",
    };
    std::string list;
    for (int round = 0; round < 4000; ++round) {
        std::string line;
        if (round % 3 == 0) {
            line.resize(random() % 80);
            for (char &c : line)
                c = static_cast<char>(random() % 256);
        } else {
            const std::string &a = seeds[random() % seeds.size()];
            const std::string &b = seeds[random() % seeds.size()];
            line = a.substr(0, random() % (a.size() + 1)) + b.substr(random() % (b.size() + 1));
            if (round % 5 == 0 && !line.empty())
                line[random() % line.size()] = static_cast<char>(random() % 256);
        }
        list += line;
        list += '\n';
    }
    adblock::FilterSet set;
    set.add_filters(list);
    const std::size_t lines = set.counts().lines;
    QVERIFY(lines >= 4000);
    const adblock::Engine engine(std::move(set));
    for (int round = 0; round < 2000; ++round) {
        std::string url = round % 2 ? "https://" : "";
        const std::size_t length = random() % 120;
        for (std::size_t i = 0; i < length; ++i)
            url += "ads.net/?*^|:x%\x80"[random() % 16];
        (void)engine.check(url, round % 3 ? "https://a.com/" : url, "other");
    }
    QVERIFY(engine.counts().lines == lines);
}

QTEST_GUILESS_MAIN(tst_FilterParser)
#include "tst_filterparser.moc"
