#include "platform/runtime/StartupHeap.h"

#include <QTest>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define QB_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QB_ASAN 1
#endif
#endif

namespace {

std::uintptr_t heapEnd()
{
    return reinterpret_cast<std::uintptr_t>(sbrk(0));
}

} // namespace

// The allocator's settings are the process's own: each case that changes them runs last.
class TestStartupHeap : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void nothingToReserveChangesNothing_data();
    void nothingToReserveChangesNothing();
    void reservedHeapHoldsTheStartAndStays();
};

void TestStartupHeap::nothingToReserveChangesNothing_data()
{
    QTest::addColumn<qulonglong>("bytes");
    QTest::newRow("nothing") << qulonglong(0);
    QTest::newRow("more than the allocator can be asked for") << (qulonglong(1) << 40);
}

void TestStartupHeap::nothingToReserveChangesNothing()
{
    QFETCH(qulonglong, bytes);
    const std::uintptr_t before = heapEnd();
    QVERIFY(!platform::reserveHeapForStart(std::size_t(bytes)));
    QCOMPARE(heapEnd(), before);
}

void TestStartupHeap::reservedHeapHoldsTheStartAndStays()
{
#ifdef QB_ASAN
    QSKIP("AddressSanitizer replaces malloc with an allocator of its own that neither uses the "
          "program's heap nor takes the C library's settings: there is no heap to reserve");
#endif
    constexpr std::size_t Reserved = 8 * 1024 * 1024;
    const std::uintptr_t before = heapEnd();
    QVERIFY(platform::reserveHeapForStart(Reserved));
    const std::uintptr_t reservedEnd = heapEnd();
    QVERIFY(reservedEnd > before);

    // Small blocks, as a start makes thousands of, six megabytes of them: they come from the grown
    // heap, which does not grow further for them, and their memory is usable.
    std::vector<char *> blocks;
    for (int i = 0; i < 6 * 1024; ++i) {
        auto *block = static_cast<char *>(std::malloc(1024));
        QVERIFY(block);
        block[0] = char(i);
        block[1023] = char(i);
        blocks.push_back(block);
    }
    QCOMPARE(heapEnd(), reservedEnd);
    for (int i = 0; i < int(blocks.size()); ++i) {
        QCOMPARE(blocks[i][0], char(i));
        QCOMPARE(blocks[i][1023], char(i));
        std::free(blocks[i]);
    }
    // Freed memory at the top is kept for what follows, not handed back at once.
    QCOMPARE(heapEnd(), reservedEnd);
}

QTEST_GUILESS_MAIN(TestStartupHeap)
#include "tst_startupheap.moc"
