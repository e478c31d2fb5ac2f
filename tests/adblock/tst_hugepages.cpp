// The engine's large blocks: their sizes, alignment and accounting, and
// which of their pieces are offered to the kernel as huge pages.
#include "adblock/hugepages.h"

#include <QtTest/QtTest>

#include <cstddef>
#include <cstdint>
#include <cstring>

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

} // namespace

class TestHugePages : public QObject
{
    Q_OBJECT

private slots:
    void blocks_data();
    void blocks();
    void wholePiecesAreOfferedAsHugePages();
};

void TestHugePages::blocks_data()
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

void TestHugePages::blocks()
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

void TestHugePages::wholePiecesAreOfferedAsHugePages()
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

QTEST_GUILESS_MAIN(TestHugePages)
#include "tst_hugepages.moc"
