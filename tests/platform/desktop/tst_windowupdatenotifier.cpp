/*
 * Checks when a visible window is told it was updated. Counter listens on the default notification
 * center and tallies by window, while the tests show windows, send keys, move focus or ask
 * outright, then spin the event loop until the tallies arrive. Each test lets its windows come up
 * before it starts the Counter it judges by, since showing a window causes notifications too.
 */
#include "support/Wait.h"

#include "platform/desktop/WindowUpdateNotifier.h"
#include "platform/runtime/NotificationCenter.h"

#include <QApplication>
#include <QEventLoop>
#include <QHash>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>

using namespace platform;

namespace {

using fixtures::waitUntil;

// Counts the update notifications per window.
struct Counter
{
    // Keyed by the address of the notifying object, compared but not dereferenced. value() gives 0
    // for a window not heard from.
    QHash<const void *, int> counts;
    ObserverToken token;
    Counter()
    {
        token = NotificationCenter::defaultCenter().addObserver(
            QString::fromLatin1(WindowDidUpdateNotification), nullptr,
            [this](const Notification &note) { ++counts[note.object]; });
    }
    // The observer captures this, so it must go before the counts do.
    ~Counter() { NotificationCenter::defaultCenter().removeObserver(token); }
};

} // namespace

class TestWindowUpdateNotifier : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void showingWindowsUpdatesEachOnce();
    void inputAndFocusAskForAnUpdate();
    void requestedUpdate();
};

void TestWindowUpdateNotifier::initTestCase()
{
    WindowUpdateNotifier::instance();
    QCOMPARE(WindowUpdateNotifier::instance(), WindowUpdateNotifier::instance());
}

void TestWindowUpdateNotifier::showingWindowsUpdatesEachOnce()
{
    QWidget first, second, hidden;
    auto *layout = new QVBoxLayout(&first);
    QList<QLineEdit *> fields;
    for (int i = 0; i < 20; ++i)
        layout->addWidget(fields.emplace_back(new QLineEdit));
    {
        // This Counter soaks up the updates caused by showing, so they cannot leak into the burst
        // counted below.
        Counter shown;
        second.show();
        first.show();
        QVERIFY(QTest::qWaitForWindowActive(&first));
        QVERIFY(
            waitUntil([&] { return shown.counts.value(&first) && shown.counts.value(&second); }));
    }

    // A burst of events in one turn of the loop gives one notification for every visible
    // window, the one without events included; the hidden window gets none.
    Counter counter;
    for (QLineEdit *field : fields) {
        field->hide();
        field->show();
        QTest::keyClick(field, Qt::Key_A);
    }
    QVERIFY(
        waitUntil([&] { return counter.counts.value(&first) && counter.counts.value(&second); }));
    // The wait ends once both counts are above zero; 20 fields with several events each must still
    // have left exactly 1.
    QCOMPARE(counter.counts.value(&first), 1);
    QCOMPARE(counter.counts.value(&second), 1);
    QCOMPARE(counter.counts.value(&hidden), 0);
}

void TestWindowUpdateNotifier::inputAndFocusAskForAnUpdate()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *a = new QLineEdit;
    auto *b = new QLineEdit;
    layout->addWidget(a);
    layout->addWidget(b);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    Counter counter;
    QTest::keyClick(a, Qt::Key_X);
    QVERIFY(waitUntil([&] { return counter.counts.value(&window) == 1; }));
    // Focus alone must raise the count from 1 to 2, with no key sent.
    b->setFocus();
    QVERIFY(waitUntil([&] { return counter.counts.value(&window) == 2; }));
}

void TestWindowUpdateNotifier::requestedUpdate()
{
    QWidget window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    Counter counter;
    WindowUpdateNotifier::instance()->setWindowsNeedUpdate();
    QVERIFY(waitUntil([&] { return counter.counts.value(&window) == 1; }));
}

QTEST_MAIN(TestWindowUpdateNotifier)
#include "tst_windowupdatenotifier.moc"
