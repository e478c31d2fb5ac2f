// The engine's large blocks: their sizes, alignment and accounting, the
// build's scratch arena, and an engine giving back every block it held.
#include "adblock/buildarena.h"
#include "adblock/engine.h"
#include "adblock/hugepages.h"

#include <QtTest/QtTest>

#include <cstdint>
#include <cstring>
#include <memory_resource>
#include <vector>

using adblock::HugePages;

namespace {

constexpr std::size_t KiB = 1024;
constexpr std::size_t MiB = 1024 * KiB;

bool aligned_to(const void *block, std::size_t alignment)
{
    return reinterpret_cast<std::uintptr_t>(block) % alignment == 0;
}

// Whether the kernel would back the mapping that holds address with huge
// pages, from /proc/self/smaps; false when it cannot tell.
bool huge_page_eligible(const void *address)
{
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly))
        return false;
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    bool inside = false;
    for (const QByteArray &line : smaps.readAll().split('\n')) {
        // A mapping's line, "begin-end perms ...", then its fields, "Name: value".
        const int dash = line.indexOf('-');
        const int space = line.indexOf(' ');
        if (dash > 0 && space > dash && line[space - 1] != ':') {
            bool ok_begin = false;
            bool ok_end = false;
            const std::uintptr_t begin = line.left(dash).toULongLong(&ok_begin, 16);
            const std::uintptr_t end = line.mid(dash + 1, space - dash - 1).toULongLong(&ok_end, 16);
            inside = ok_begin && ok_end && begin <= at && at < end;
        } else if (inside && line.startsWith("THPeligible:")) {
            return line.mid(12).trimmed() == "1";
        }
    }
    return false;
}

bool transparent_huge_pages_available()
{
    QFile setting(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled"));
    return setting.open(QIODevice::ReadOnly) && !setting.readAll().contains("[never]");
}

// A list of distinct host filters, large enough for the engine's arrays to
// be large blocks.
std::string host_filters(int count)
{
    std::string list;
    for (int i = 0; i < count; ++i)
        list += "||ads" + std::to_string(i) + ".example^\n";
    return list;
}

} // namespace

class tst_HugePages : public QObject
{
    Q_OBJECT

private slots:
    void blocks_data();
    void blocks();
    void whole_pieces_are_offered_as_huge_pages();
    void arena_data();
    void arena();
    void arena_outgrows_its_estimate();
    void engine_gives_back_its_blocks();
};

void tst_HugePages::blocks_data()
{
    QTest::addColumn<qulonglong>("bytes");
    QTest::addColumn<bool>("whole");
    QTest::addColumn<qulonglong>("held"); // what mapped_bytes() grows by

    QTest::newRow("small, from the heap") << qulonglong(1 * KiB) << false << qulonglong(0);
    QTest::newRow("just below the smallest block")
        << qulonglong(HugePages::SMALLEST_BLOCK - 1) << true << qulonglong(0);
    QTest::newRow("smallest block, exact")
        << qulonglong(HugePages::SMALLEST_BLOCK) << false << qulonglong(HugePages::SMALLEST_BLOCK);
    QTest::newRow("exact, rounded to a small page") << qulonglong(300 * KiB + 1) << false << qulonglong(304 * KiB);
    QTest::newRow("exact, one huge page") << qulonglong(2 * MiB) << false << qulonglong(2 * MiB);
    QTest::newRow("exact, a byte past a huge page") << qulonglong(2 * MiB + 1) << false << qulonglong(2 * MiB + 4 * KiB);
    QTest::newRow("whole, rounded to a huge page") << qulonglong(300 * KiB) << true << qulonglong(2 * MiB);
    QTest::newRow("whole, a byte past two huge pages") << qulonglong(4 * MiB + 1) << true << qulonglong(6 * MiB);
}

void tst_HugePages::blocks()
{
    QFETCH(qulonglong, bytes);
    QFETCH(bool, whole);
    QFETCH(qulonglong, held);
    const HugePages::Fit fit = whole ? HugePages::Fit::Whole : HugePages::Fit::Exact;

    const std::size_t before = HugePages::mapped_bytes();
    auto *block = static_cast<unsigned char *>(HugePages::allocate(bytes, fit));
    QVERIFY(block);
    QCOMPARE(qulonglong(HugePages::mapped_bytes() - before), held);
    QVERIFY(aligned_to(block, alignof(std::max_align_t)));
    if (held > 0)
        QVERIFY(aligned_to(block, HugePages::PAGE_SIZE));
    // Every byte asked for can be written and read back.
    std::memset(block, 0xa5, bytes);
    QCOMPARE(block[0], 0xa5);
    QCOMPARE(block[bytes - 1], 0xa5);
    HugePages::release(block, bytes, fit);
    QCOMPARE(HugePages::mapped_bytes(), before);
}

void tst_HugePages::whole_pieces_are_offered_as_huge_pages()
{
    if (!HugePages::MAPS_BLOCKS)
        QSKIP("large blocks stay in the heap in this build");
    if (!transparent_huge_pages_available())
        QSKIP("this kernel has no transparent huge pages");
    const std::size_t bytes = 2 * MiB + 512 * KiB;
    auto *block = static_cast<char *>(HugePages::allocate(bytes, HugePages::Fit::Exact));
    block[0] = 1;
    block[bytes - 1] = 1;
    QVERIFY(huge_page_eligible(block));
    // The tail past the whole huge page is not: it would hold a huge page
    // for half of one.
    QVERIFY(!huge_page_eligible(block + 2 * MiB));
    HugePages::release(block, bytes, HugePages::Fit::Exact);
}

void tst_HugePages::arena_data()
{
    QTest::addColumn<qulonglong>("expected");
    QTest::addColumn<QList<qulonglong>>("sizes");
    QTest::addColumn<QList<qulonglong>>("alignments");
    QTest::addColumn<bool>("maps"); // whether it takes huge pages

    QTest::newRow("small blocks, mixed alignments")
        << qulonglong(4 * MiB) << QList<qulonglong>{1, 3, 24, 7, 4096, 5}
        << QList<qulonglong>{1, 8, 16, 4, 64, 32} << true;
    QTest::newRow("a small build stays in the heap")
        << qulonglong(1 * KiB) << QList<qulonglong>{100, 1000, 20 * KiB, 3}
        << QList<qulonglong>{8, 16, 64, 1} << false;
    QTest::newRow("no estimate, growing into huge pages")
        << qulonglong(0) << QList<qulonglong>{100, 200 * KiB, 64 * KiB}
        << QList<qulonglong>{8, 16, 1} << true;
    QTest::newRow("larger than the estimate")
        << qulonglong(1 * MiB) << QList<qulonglong>{512 * KiB, 3 * MiB, 17}
        << QList<qulonglong>{8, 4096, 8} << true;
    QTest::newRow("filling block after block")
        << qulonglong(2 * MiB) << QList<qulonglong>{1536 * KiB, 1536 * KiB, 1536 * KiB, 5 * MiB, 1536 * KiB}
        << QList<qulonglong>{16, 16, 64, 8, 4096} << true;
}

void tst_HugePages::arena()
{
    QFETCH(qulonglong, expected);
    QFETCH(QList<qulonglong>, sizes);
    QFETCH(QList<qulonglong>, alignments);
    QFETCH(bool, maps);

    const std::size_t before = HugePages::mapped_bytes();
    {
        adblock::BuildArena arena(expected);
        std::vector<std::pair<unsigned char *, std::size_t>> blocks;
        for (int i = 0; i < sizes.size(); ++i) {
            auto *block = static_cast<unsigned char *>(arena.allocate(sizes[i], alignments[i]));
            QVERIFY2(aligned_to(block, alignments[i]), qPrintable(QString::number(i)));
            std::memset(block, i + 1, sizes[i]);
            blocks.emplace_back(block, sizes[i]);
        }
        // No block was written over by a later one.
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            const auto [block, size] = blocks[i];
            for (std::size_t at = 0; at < size; at += std::max<std::size_t>(1, size / 64))
                QCOMPARE(int(block[at]), int(i + 1));
            QCOMPARE(int(block[size - 1]), int(i + 1));
        }
        QCOMPARE(HugePages::mapped_bytes() > before, maps);
    }
    QCOMPARE(HugePages::mapped_bytes(), before);
}

void tst_HugePages::arena_outgrows_its_estimate()
{
    // A vector that keeps growing leaves its old buffers behind in the
    // arena; what it holds last must still be whole.
    adblock::BuildArena arena(64 * KiB);
    std::pmr::vector<std::uint32_t> numbers(&arena);
    std::pmr::vector<std::uint64_t> others(&arena);
    for (std::uint32_t i = 0; i < 1'000'000; ++i) {
        numbers.push_back(i);
        if (i % 3 == 0)
            others.push_back(std::uint64_t{i} << 32);
    }
    QCOMPARE(numbers.size(), std::size_t{1'000'000});
    for (std::uint32_t i = 0; i < numbers.size(); i += 997)
        QCOMPARE(numbers[i], i);
    QCOMPARE(numbers.back(), 999'999u);
    QCOMPARE(others[333'333], std::uint64_t{999'999} << 32);
}

void tst_HugePages::engine_gives_back_its_blocks()
{
    const std::size_t before = HugePages::mapped_bytes();
    {
        adblock::FilterSet set;
        set.add_filters(host_filters(40'000));
        const adblock::Engine engine(std::move(set));
        // The list's text, its filters and the index's tables are large
        // blocks; the build's scratch is gone already.
        QVERIFY(HugePages::mapped_bytes() - before > 2 * MiB);
        QVERIFY(engine.check("https://ads39999.example/x.js", "https://news.example.org/", "other"));
        QVERIFY(engine.check("https://cdn.ads0.example/x.js", "https://news.example.org/", "other"));
        QVERIFY(!engine.check("https://ads40000.example/x.js", "https://news.example.org/", "other"));
    }
    QCOMPARE(HugePages::mapped_bytes(), before);
}

QTEST_GUILESS_MAIN(tst_HugePages)
#include "tst_hugepages.moc"
