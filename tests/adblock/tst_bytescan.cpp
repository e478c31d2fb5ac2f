// The many-bytes-at-a-time scans against their byte-by-byte forms: every
// scan at every offset of crafted and random text, the last window ending
// where readable memory ends, so that a scan reading or writing past its
// bytes faults here rather than in a request.
#include "adblock/bytescan.h"
#include "guardedbuffer.h"
#include "scantexts.h"

#include <QtTest/QtTest>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

namespace bytescan = adblock::bytescan;

QString hex(const char *bytes, std::size_t n)
{
    return QString::fromLatin1(QByteArray(bytes, static_cast<int>(n)).toHex(' '));
}

// One scan of the window at bytes against its byte-by-byte form: empty when
// they agree, else what each gave.
using Scan = QString (*)(const char *bytes);

template<unsigned (*Fast)(const char *), unsigned (*Bytewise)(const char *)>
QString compare_bits16(const char *bytes)
{
    const unsigned fast = Fast(bytes);
    const unsigned expected = Bytewise(bytes);
    if (fast == expected)
        return {};
    return QStringLiteral("%1: %2, byte by byte %3")
        .arg(hex(bytes, 16))
        .arg(fast, 16, 2, QLatin1Char('0'))
        .arg(expected, 16, 2, QLatin1Char('0'));
}

QString compare_lower16(const char *bytes)
{
    char fast[16];
    char in_place[16];
    char expected[16];
    bytescan::lower16(bytes, fast);
    std::memcpy(in_place, bytes, 16);
    bytescan::lower16(in_place, in_place);
    bytescan::bytewise::lower16(bytes, expected);
    if (std::memcmp(fast, expected, 16) == 0 && std::memcmp(in_place, expected, 16) == 0)
        return {};
    return QStringLiteral("%1: %2 (in place %3), byte by byte %4")
        .arg(hex(bytes, 16), hex(fast, 16), hex(in_place, 16), hex(expected, 16));
}

template<std::uint64_t (*Fast)(std::uint64_t), std::uint64_t (*Bytewise)(std::uint64_t)>
QString compare_word(const char *bytes)
{
    std::uint64_t word;
    std::memcpy(&word, bytes, 8);
    const std::uint64_t fast = Fast(word);
    const std::uint64_t expected = Bytewise(word);
    if (fast == expected)
        return {};
    return QStringLiteral("%1: %2, byte by byte %3")
        .arg(hex(bytes, 8))
        .arg(fast, 16, 16, QLatin1Char('0'))
        .arg(expected, 16, 16, QLatin1Char('0'));
}

template<char C>
std::uint64_t equal_bytes(std::uint64_t word)
{
    return bytescan::equal_bytes(word, C);
}
template<char C>
std::uint64_t bytewise_equal_bytes(std::uint64_t word)
{
    return bytescan::bytewise::equal_bytes(word, C);
}

// What ends or splits a URL's authority, as find_host() looks for it.
constexpr unsigned (*authority_bits)(const char *) = bytescan::any_of_bits16<'/', '?', '#', '\\', '@', ':'>;
constexpr unsigned (*bytewise_authority_bits)(const char *)
    = bytescan::bytewise::any_of_bits16<'/', '?', '#', '\\', '@', ':'>;

// The bytes at the edges of every range the scans test, and the same with
// the high bit set, which word tricks mistake for them when they are wrong.
std::string range_edges()
{
    const std::string edges = std::string("/09:@AZ[`az{%$&*^?#\\+-._\x01\x7f", 27) + '\0';
    std::string text;
    for (const char c : edges) {
        text += c;
        text += static_cast<char>(static_cast<unsigned char>(c) | 0x80);
    }
    // Each edge next to each other edge, in both orders.
    std::string pairs;
    for (const char a : text) {
        for (const char b : text) {
            pairs += a;
            pairs += b;
        }
    }
    return pairs;
}

} // namespace

Q_DECLARE_METATYPE(Scan)

class TestByteScan : public QObject
{
    Q_OBJECT

private slots:
    void scansAgreeWithBytewise_data();
    void scansAgreeWithBytewise();
};

void TestByteScan::scansAgreeWithBytewise_data()
{
    QTest::addColumn<Scan>("scan");
    QTest::addColumn<int>("width");
    QTest::addColumn<QByteArray>("text");

    const struct
    {
        const char *name;
        Scan scan;
        int width;
    } scans[] = {
        {"token_bits16", compare_bits16<bytescan::token_bits16, bytescan::bytewise::token_bits16>, 16},
        {"any_of_bits16 authority", compare_bits16<authority_bits, bytewise_authority_bits>, 16},
        {"any_of_bits16 star",
         compare_bits16<bytescan::any_of_bits16<'*'>, bytescan::bytewise::any_of_bits16<'*'>>, 16},
        {"lower16", compare_lower16, 16},
        {"equal_bytes star", compare_word<equal_bytes<'*'>, bytewise_equal_bytes<'*'>>, 8},
        {"equal_bytes caret", compare_word<equal_bytes<'^'>, bytewise_equal_bytes<'^'>>, 8},
        {"equal_bytes zero", compare_word<equal_bytes<'\0'>, bytewise_equal_bytes<'\0'>>, 8},
        {"capital_bytes", compare_word<bytescan::capital_bytes, bytescan::bytewise::capital_bytes>, 8},
        {"lower_word", compare_word<bytescan::lower_word, bytescan::bytewise::lower_word>, 8},
    };
    const struct
    {
        const char *name;
        std::string text;
    } texts[] = {
        {"range edges", range_edges()},
        {"every byte value", scantexts::every_byte_value()},
        {"random", scantexts::random_text(4096, 1)},
        // Text as long as one or two windows, or one byte more or less.
        {"random 15", scantexts::random_text(15, 2)},
        {"random 16", scantexts::random_text(16, 3)},
        {"random 17", scantexts::random_text(17, 4)},
        {"random 31", scantexts::random_text(31, 5)},
        {"random 32", scantexts::random_text(32, 6)},
        {"random 33", scantexts::random_text(33, 7)},
    };
    for (const auto &scan : scans) {
        for (const auto &text : texts) {
            QTest::addRow("%s, %s", scan.name, text.name)
                << scan.scan << scan.width << QByteArray(text.text.data(), static_cast<int>(text.text.size()));
        }
    }
}

void TestByteScan::scansAgreeWithBytewise()
{
    QFETCH(Scan, scan);
    QFETCH(int, width);
    QFETCH(QByteArray, text);

    const GuardedBuffer buffer(text.toStdString());
    // Every offset: every alignment, and the last window ends at the guard.
    for (int at = 0; at + width <= text.size(); ++at) {
        const QString mismatch = scan(buffer.data() + at);
        if (!mismatch.isEmpty())
            QFAIL(qPrintable(QStringLiteral("at %1: %2").arg(at).arg(mismatch)));
    }
}

QTEST_GUILESS_MAIN(TestByteScan)
#include "tst_bytescan.moc"
