// URL handling for matching: lower-casing at every length and alignment,
// the tokenizer against a byte-by-byte reading of the filter syntax's
// tokens, and where a URL's host lies when its authority is long or
// carries user information.
#include "adblock/bytescan.h"
#include "adblock/hashing.h"
#include "adblock/tokenfilter.h"
#include "adblock/url.h"
#include "enginecases.h"
#include "guardedbuffer.h"
#include "scantexts.h"

#include <QtTest/QtTest>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

class TestUrl : public QObject
{
    Q_OBJECT

private slots:
    void lowerCaseMatchesReference();
    void lowerAsciiAgreesAtEveryLength_data();
    void lowerAsciiAgreesAtEveryLength();
    void tokenizerMatchesReference_data();
    void tokenizerMatchesReference();
    void tokenizerEdges_data();
    void tokenizerEdges();
    void decisions_data();
    void decisions();
};

void TestUrl::lowerCaseMatchesReference()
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

void TestUrl::lowerAsciiAgreesAtEveryLength_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("every byte value") << QByteArray::fromStdString(scantexts::every_byte_value());
    QTest::newRow("random") << QByteArray::fromStdString(scantexts::random_text(200, 8));
}

// lower_ascii() runs the 16- and 8-byte forms over whole blocks and ends
// with an overlapping block or single bytes: at each length around those
// sizes, at each alignment, it may neither read nor write past the text.
// With no bytes after it, the text ends at the guard; with up to 15, it
// starts at every alignment.
void TestUrl::lowerAsciiAgreesAtEveryLength()
{
    QFETCH(QByteArray, text);

    for (std::size_t length = 0; length <= 70; ++length) {
        const std::string input = text.toStdString().substr(length, length);
        std::string expected = input;
        for (char &c : expected) {
            if (adblock::bytescan::bytewise::is_capital(static_cast<unsigned char>(c)))
                c = static_cast<char>(c + 32);
        }
        for (std::size_t tail = 0; tail < 16; ++tail) {
            const GuardedBuffer source(input, tail);
            // The output at another alignment, ending at its guard.
            const GuardedBuffer out(std::string(length, '#'));
            adblock::lower_ascii(source.data(), length, out.data());
            QCOMPARE(std::string(out.data(), length), expected);
            QCOMPARE(std::string(source.data(), length), input);
            adblock::lower_ascii(source.data(), length, source.data());
            QCOMPARE(std::string(source.data(), length), expected);
            if (tail > 0)
                QCOMPARE(source.data()[length], '\0'); // the byte after the text is not written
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

void TestUrl::tokenizerMatchesReference_data()
{
    QTest::addColumn<QByteArray>("letters");
    QTest::addColumn<int>("max_length");
    QTest::newRow("short tokens") << QByteArray("abcz09%/.-_?=&:^~\x80\xff") << 200;
    // Tokens that run across one or more whole 64-byte blocks.
    QTest::newRow("long tokens") << QByteArray("abcdefghijklmnopqrstuvwxyz0123456789%abcdefghijklmnopqrstuvwxyz/")
                                 << 400;
}

void TestUrl::tokenizerMatchesReference()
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

void TestUrl::tokenizerEdges_data()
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

void TestUrl::tokenizerEdges()
{
    // Tokens at the places where the tokenizer switches between 16- and
    // 64-byte blocks, the token carried from one block to the next and the
    // hash's word boundaries, with and without a filter of wanted tokens:
    // the same tokens as one byte at a time, in the same order, and no
    // byte read past the padding.
    QFETCH(QByteArray, text);
    const std::string plain = text.toStdString();
    // The text, exactly TOKEN_HASH_PADDING zero bytes, then the guard.
    const GuardedBuffer guarded(plain + std::string(adblock::TOKEN_HASH_PADDING, '\0'));
    const std::string_view view(guarded.data(), plain.size());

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
        const std::size_t count = adblock::tokenize_into(view, hashes.data(), positions.data(), with.wanted, with.split,
                                                         with.wanted_after);
        QVERIFY(count <= hashes.size());
        hashes.resize(count);
        positions.resize(count);
        QCOMPARE(hashes, expected.hashes);
        QCOMPARE(positions, expected.positions);
    }
}

void TestUrl::decisions_data()
{
    enginecases::decision_columns();

    const QString page = QStringLiteral("https://news.example.org/");
    const enginecases::DecisionRow row;

    row("host anchor, user information", "||ads.net^", "https://user@ads.net/", page, "other", true);
    // Authorities longer than one 16-byte step of the host scan.
    row("host anchor, long user information", "||ads.net^", "https://someone:secret-word@ads.net/", page, "other", true);
    row("long user information is no host", "||someone.net^", "https://someone.net.long-user:pw@a.com/", page, "other", false);
    row("port after a long host", "||ads.example-network.net^", "https://cdn.ads.example-network.net:8443/", page, "other", true);
    row("long host ends at a query", "||ads.example-network.net^|", "https://ads.example-network.net?x", page, "other", false);
    row("long host ends at a fragment", "||ads.example-network.net^", "https://ads.example-network.net#x", page, "other", true);
}

void TestUrl::decisions()
{
    enginecases::check_decision();
}

QTEST_GUILESS_MAIN(TestUrl)
#include "tst_url.moc"
