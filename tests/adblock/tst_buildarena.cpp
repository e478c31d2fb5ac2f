// The build's scratch arena: blocks of mixed sizes and alignments that no
// later block writes over, in the heap or in huge pages as the build's
// size asks, a vector outgrowing the arena's estimate, and every block
// given back with the arena.
#include "adblock/buildarena.h"
#include "adblock/hugepages.h"

#include <QtTest/QtTest>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory_resource>
#include <utility>
#include <vector>

using adblock::HugePages;

namespace {

constexpr std::size_t KiB = 1024;
constexpr std::size_t MiB = 1024 * KiB;

bool aligned_to(const void *block, std::size_t alignment)
{
    return reinterpret_cast<std::uintptr_t>(block) % alignment == 0;
}

} // namespace

class TestBuildArena : public QObject
{
    Q_OBJECT

private slots:
    void arena_data();
    void arena();
    void arenaOutgrowsItsEstimate();
};

void TestBuildArena::arena_data()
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

void TestBuildArena::arena()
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

void TestBuildArena::arenaOutgrowsItsEstimate()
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

QTEST_GUILESS_MAIN(TestBuildArena)
#include "tst_buildarena.moc"
