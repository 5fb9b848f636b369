/*
 * Exercises the settings store LHUserDefaults from its typed getters down to the property list
 * file on disk. Most tests open a store under a suite named after the test function, change it,
 * save it, and read the file back through a second store or fileContents(). WriteGate counts the
 * writes and can hold the first one, so that changes can be made while a save is running;
 * resignActive() and aboutToQuit() trigger the automatic saves. Another group prepares damaged or
 * unreadable files before the store opens and checks that their content survives. All of it runs
 * in a temporary home that initTestCase() sets up.
 */
#include "support/FolderFixtures.h"

#include "filemanager/model/LHUserDefaults.h"
#include "support/OrdinaryUser.h"

#include "platform/archives/PropertyList.h"
#include "platform/files/Bookmark.h"
#include "platform/runtime/NotificationCenter.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPoint>
#include <QProcess>
#include <QRegularExpression>
#include <QSemaphore>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <limits>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

using namespace platform;

namespace {

using fixtures::readFile;
using fixtures::writeFile;

// Counts the writes of a store and, when asked, holds the first one until released.
struct WriteGate
{
    // Atomic because the count goes up on the thread that saves while the test reads it on the
    // main thread.
    std::atomic<int> writes {0};
    bool holdFirst = false;
    // Released by the hook when the first write is about to start, so the test can wait for that
    // moment.
    QSemaphore entered;
    // Released by the test to let the held write go on.
    QSemaphore released;

    // The hook holds its own reference to the gate, so the gate lives as long as the hook does,
    // whatever the test does with the returned pointer. Its holdFirst is set before the hook is
    // installed.
    static std::shared_ptr<WriteGate> install(LHUserDefaults &defaults, bool holdFirst)
    {
        auto gate = std::make_shared<WriteGate>();
        gate->holdFirst = holdFirst;
        defaults.setWillWriteHookForTesting([gate] {
            // The increment is atomic, so exactly one write sees the value 1 and can be held. The
            // second and later ones pass straight through, and the count includes writes that fail
            // later, since the hook runs before the file is touched.
            if (++gate->writes == 1 && gate->holdFirst) {
                gate->entered.release();
                gate->released.acquire();
            }
        });
        return gate;
    }
};

// Pretends that the program lost the focus by emitting the signal itself. Active goes first so
// that each call shows a change from active to inactive, also when it is called twice in a row.
void resignActive()
{
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    Q_EMIT app->applicationStateChanged(Qt::ApplicationActive);
    Q_EMIT app->applicationStateChanged(Qt::ApplicationInactive);
}

// The signal is private to QCoreApplication and cannot be emitted from here, so it is invoked by
// name. With a direct connection the handlers on this thread have finished when the call returns.
void aboutToQuit()
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection);
}

// Reads the file itself and not the store's memory, so it shows what was really saved. A file that
// holds no dictionary gives an empty map.
QVariantMap fileContents(const LHUserDefaults &defaults)
{
    return PropertyList::fromFile(defaults.saveURL().toLocalFile()).toMap();
}

// Counts the change notifications one store posts while it lives.
class ChangeCounter
{
public:
    // Only notifications sent by this one store are counted. The callback holds this, so a counter
    // must stay where it was made, and count is declared before the token so that it is set to 0
    // before the observer exists.
    explicit ChangeCounter(const LHUserDefaults &defaults)
        : m_token(NotificationCenter::defaultCenter().addObserver(
              LHUserDefaultsDidChangeNotification, &defaults,
              [this](const Notification &) { ++count; }))
    { }
    // Counters are declared after their store and so go first. Without this step, a later
    // notification would call into a dead object.
    ~ChangeCounter() { NotificationCenter::defaultCenter().removeObserver(m_token); }
    int count = 0;

private:
    ObserverToken m_token;
};

} // namespace

class TestLHUserDefaults : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void locationAndSharedInstance();
    void typedGetters_data();
    void typedGetters();
    void containerGetters();
    void urls();
    void changesMarkDirtyAndNotify();
    void registerDefaultsKeepsPresentKeys();
    void synchronizeWritesBinaryFile();
    void cleanStoreWritesNothing();
    void resignActivesDuringSaveGiveOneMoreSave();
    void changeDuringSaveReachesFileAtQuit_data();
    void changeDuringSaveReachesFileAtQuit();
    void unwritableFolderKeepsStoreDirty();
    void automaticSavingCanBeTurnedOff();
    void damagedFileIsKeptAside_data();
    void damagedFileIsKeptAside();
    void damagedFilesNeverOverwriteEachOther();
    void whatCannotBeReadWholeIsLeftAloneAndNeverSavedOver_data();
    void whatCannotBeReadWholeIsLeftAloneAndNeverSavedOver();
    void unreadableFileIsLeftAloneAndNeverSavedOver();
    void staleBookmarkIsRenewed();

private:
    // The running test function's name, which gives each function its own settings file.
    QString suite() const { return QString::fromLatin1(QTest::currentTestFunction()); }
    // The folder where the stores are expected to save: the test mode location below the temporary
    // home.
    QString settingsFolder() const
    {
        return m_home.filePath(
            QStringLiteral(".qttest/share/Penwick-Works-Inc.QuillboxPlus/LHUserDefaults"));
    }

    // Shared by all test functions and deleted with the test object, so files of one test are
    // still there when the next one runs.
    QTemporaryDir m_home;
};

void TestLHUserDefaults::initTestCase()
{
    QVERIFY(m_home.isValid());
    // Has to come before the first store, because the store derives the place of its file from the
    // home folder.
    QVERIFY(fixtures::useAsHome(m_home.path()));
}

void TestLHUserDefaults::locationAndSharedInstance()
{
    LHUserDefaults defaults;
    QCOMPARE(defaults.suiteName(), QStringLiteral("LHUserDefaults"));
    QCOMPARE(defaults.saveURL(),
             QUrl::fromLocalFile(settingsFolder() + QStringLiteral("/LHUserDefaults.plist")));
    // Nothing in this test made the folder, and nothing has been saved yet: opening the store is
    // enough to create it.
    QVERIFY(QFileInfo(settingsFolder()).isDir());
    QVERIFY(defaults.automaticallySynchornizeWhenAppResignsActive());

    LHUserDefaults other(QStringLiteral("Other"));
    QCOMPARE(other.saveURL().fileName(), QStringLiteral("Other.plist"));

    // Two calls must give the same pointer, not two stores that save over each other.
    QCOMPARE(LHUserDefaults::standardUserDefaults(), LHUserDefaults::standardUserDefaults());
    QCOMPARE(LHUserDefaults::standardUserDefaults()->suiteName(), QStringLiteral("LHUserDefaults"));
}

// Each row gives a stored value and what every getter should make of it. An invalid stored value
// stands for a key that is not there.
void TestLHUserDefaults::typedGetters_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QVariant>("string"); // invalid for "no string"
    QTest::addColumn<qint64>("integer");
    QTest::addColumn<double>("number");
    QTest::addColumn<bool>("boolean");

    auto text = [](const char *s) { return QVariant(QString::fromUtf8(s)); };
    QTest::newRow("absent") << QVariant() << QVariant() << qint64(0) << 0.0 << false;
    QTest::newRow("YES") << text("YES") << text("YES") << qint64(0) << 0.0 << true;
    QTest::newRow("1") << text("1") << text("1") << qint64(1) << 1.0 << true;
    QTest::newRow("lowercase yes") << text("yes") << text("yes") << qint64(0) << 0.0 << false;
    QTest::newRow("true") << text("true") << text("true") << qint64(0) << 0.0 << false;
    // Text is true only as "YES" or "1" in these rows, so "42" is false although its integer is
    // not 0. A stored number follows another rule: see "number 2" below.
    QTest::newRow("42") << text("42") << text("42") << qint64(42) << 42.0 << false;
    // Leading spaces are skipped and reading stops where the number ends. The integer ends at the
    // point and gives -17; the double takes in the exponent, -17.5 * 10 = -175, and ends at the x.
    QTest::newRow("leading number")
        << text("  -17.5e1x") << text("  -17.5e1x") << qint64(-17) << -175.0 << false;
    QTest::newRow("no digits") << text("abc") << text("abc") << qint64(0) << 0.0 << false;
    // An integer too large for 64 bits is held at the largest value instead of wrapping round,
    // while the double can still express 1e20.
    QTest::newRow("beyond 64 bits") << text("99999999999999999999") << text("99999999999999999999")
                                    << std::numeric_limits<qint64>::max() << 1e20 << false;
    QTest::newRow("number 2") << QVariant(qint64(2)) << text("2") << qint64(2) << 2.0 << true;
    QTest::newRow("number 0") << QVariant(qint64(0)) << text("0") << qint64(0) << 0.0 << false;
    QTest::newRow("double") << QVariant(2.75) << text("2.75") << qint64(2) << 2.75 << true;
    // The integer drops the fraction towards zero and gives 0, but the boolean looks at the number
    // itself, which is not 0.
    QTest::newRow("small negative") << QVariant(-0.5) << text("-0.5") << qint64(0) << -0.5 << true;
    // Read as a string, a boolean is "1" and not "true", the same as the number 1.
    QTest::newRow("bool") << QVariant(true) << text("1") << qint64(1) << 1.0 << true;
    // Dates, bytes and arrays are not converted at all. The bytes "42" in the next row look like a
    // number and still give 0 and no string.
    QTest::newRow("date") << QVariant(QDateTime::currentDateTimeUtc()) << QVariant() << qint64(0)
                          << 0.0 << false;
    QTest::newRow("data") << QVariant(QByteArray("42")) << QVariant() << qint64(0) << 0.0 << false;
    QTest::newRow("array") << QVariant(QVariantList {qint64(1)}) << QVariant() << qint64(0) << 0.0
                           << false;
}

void TestLHUserDefaults::typedGetters()
{
    QFETCH(QVariant, stored);
    QFETCH(QVariant, string);
    QFETCH(qint64, integer);
    QFETCH(double, number);
    QFETCH(bool, boolean);

    LHUserDefaults defaults(suite());
    const QString key = QStringLiteral("key");
    defaults.setObjectForKey(stored, key);
    const std::optional<QString> got = defaults.stringForKey(key);
    // The optional keeps a missing string apart from an empty one, so presence is compared before
    // the text.
    QCOMPARE(got.has_value(), string.isValid());
    if (got)
        QCOMPARE(*got, string.toString());
    QCOMPARE(defaults.integerForKey(key), integer);
    QCOMPARE(defaults.doubleForKey(key), number);
    QCOMPARE(defaults.floatForKey(key), float(number));
    QCOMPARE(defaults.boolForKey(key), boolean);
}

void TestLHUserDefaults::containerGetters()
{
    LHUserDefaults defaults(suite());
    const QVariantList strings {QStringLiteral("a"), QStringLiteral("b")};
    defaults.setObjectForKey(strings, QStringLiteral("strings"));
    defaults.setObjectForKey(QVariantList(), QStringLiteral("empty"));
    // One integer among the strings is enough to make the string array getter give nothing, rather
    // than a shortened list.
    defaults.setObjectForKey(strings + QVariantList {qint64(1)}, QStringLiteral("mixed"));
    defaults.setObjectForKey(QVariantMap {{QStringLiteral("k"), true}}, QStringLiteral("map"));
    defaults.setObjectForKey(QByteArray(""), QStringLiteral("no bytes"));
    defaults.setObjectForKey(QStringLiteral("text"), QStringLiteral("text"));

    QCOMPARE(defaults.arrayForKey(QStringLiteral("strings")).value_or(QVariantList()), strings);
    QCOMPARE(defaults.stringArrayForKey(QStringLiteral("strings")).value_or(QStringList()),
             (QStringList {QStringLiteral("a"), QStringLiteral("b")}));
    // An empty array is still an array, but it does not count as an array of strings, as the check
    // two lines further down shows.
    QVERIFY(defaults.arrayForKey(QStringLiteral("empty")));
    QVERIFY(defaults.arrayForKey(QStringLiteral("empty"))->isEmpty());
    QVERIFY(!defaults.stringArrayForKey(QStringLiteral("empty")));
    QVERIFY(!defaults.stringArrayForKey(QStringLiteral("mixed")));
    QVERIFY(!defaults.stringArrayForKey(QStringLiteral("text")));
    QVERIFY(!defaults.arrayForKey(QStringLiteral("text")));
    QCOMPARE(defaults.dictionaryForKey(QStringLiteral("map")).value_or(QVariantMap()),
             (QVariantMap {{QStringLiteral("k"), true}}));
    QVERIFY(!defaults.dictionaryForKey(QStringLiteral("strings")));
    // Empty data that was stored must be told apart from a key that is absent, which gives no data
    // at all at the end of this test.
    QVERIFY(defaults.dataForKey(QStringLiteral("no bytes")));
    QVERIFY(defaults.dataForKey(QStringLiteral("no bytes"))->isEmpty());
    QVERIFY(!defaults.dataForKey(QStringLiteral("text")));
    QVERIFY(!defaults.dataForKey(QStringLiteral("absent")));
}

void TestLHUserDefaults::urls()
{
    const QUrl folder = QUrl::fromLocalFile(QStringLiteral("/home/u/My Pictures/"));
    {
        LHUserDefaults defaults(suite());
        defaults.setURLForKey(folder, QStringLiteral("folder"));
        // A URL goes in as bytes, not as text. The getter therefore has to deal with both forms,
        // and plain text is read as a local path.
        QCOMPARE(defaults.objectForKey(QStringLiteral("folder")).typeId(),
                 int(QMetaType::QByteArray));
        QCOMPARE(defaults.URLForKey(QStringLiteral("folder")), folder);

        defaults.setObjectForKey(QStringLiteral("/tmp/a b"), QStringLiteral("path"));
        QCOMPARE(defaults.URLForKey(QStringLiteral("path")),
                 QUrl::fromLocalFile(QStringLiteral("/tmp/a b")));
        // Bytes that hold no URL, and values of another type, give an empty URL.
        defaults.setObjectForKey(QByteArray("not an archive"), QStringLiteral("junk"));
        QVERIFY(defaults.URLForKey(QStringLiteral("junk")).isEmpty());
        defaults.setIntegerForKey(3, QStringLiteral("number"));
        QVERIFY(defaults.URLForKey(QStringLiteral("number")).isEmpty());
        QVERIFY(defaults.synchronize());
    }
    // The first store is gone, so what this one knows was read from the file. The path has a space
    // and a closing slash, and both must survive the trip.
    LHUserDefaults reread(suite());
    QCOMPARE(reread.URLForKey(QStringLiteral("folder")).toString(), folder.toString());
    ChangeCounter changes(reread);
    // Storing an empty URL removes the key, and that counts as one change.
    reread.setURLForKey(QUrl(), QStringLiteral("folder"));
    QVERIFY(!reread.objectForKey(QStringLiteral("folder")).isValid());
    QCOMPARE(changes.count, 1);
}

void TestLHUserDefaults::changesMarkDirtyAndNotify()
{
    LHUserDefaults defaults(suite());
    ChangeCounter changes(defaults);
    QVERIFY(!defaults.defaultDirty());

    defaults.setIntegerForKey(5, QStringLiteral("n"));
    QCOMPARE(changes.count, 1);
    QVERIFY(defaults.defaultDirty());
    QVERIFY(defaults.synchronize());
    // The flag may be cleared only when the event loop runs, after synchronize() has already
    // returned true.
    QTRY_VERIFY(!defaults.defaultDirty());

    // The same value again still counts as a change.
    defaults.setIntegerForKey(5, QStringLiteral("n"));
    QCOMPARE(changes.count, 2);
    QVERIFY(defaults.defaultDirty());
    QVERIFY(defaults.synchronize());
    QTRY_VERIFY(!defaults.defaultDirty());

    // Removing what is not there changes nothing.
    defaults.removeObjectForKey(QStringLiteral("absent"));
    QCOMPARE(changes.count, 2);
    QVERIFY(!defaults.defaultDirty());

    // Unlike the absent key above, this one exists, so its removal is a change that has to be
    // saved.
    defaults.removeObjectForKey(QStringLiteral("n"));
    QCOMPARE(changes.count, 3);
    QVERIFY(defaults.defaultDirty());

    // A value no settings file can hold is refused rather than breaking every later save.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("refusing a value of type QPoint")));
    defaults.setObjectForKey(QPoint(1, 2), QStringLiteral("point"));
    // The count is still 3: a refused value is neither announced nor stored.
    QCOMPARE(changes.count, 3);
    QVERIFY(!defaults.objectForKey(QStringLiteral("point")).isValid());
}

void TestLHUserDefaults::registerDefaultsKeepsPresentKeys()
{
    {
        LHUserDefaults defaults(suite());
        defaults.setObjectForKey(QStringLiteral("mine"), QStringLiteral("a"));
        QVERIFY(defaults.synchronize());
        QTRY_VERIFY(!defaults.defaultDirty());

        ChangeCounter changes(defaults);
        // "a" is present and keeps "mine". Only "b" and "c" are added, with one notification each,
        // which gives the count of 2 below.
        defaults.registerDefaults({{QStringLiteral("a"), QStringLiteral("default")},
                                   {QStringLiteral("b"), qint64(2)},
                                   {QStringLiteral("c"), true}});
        QCOMPARE(defaults.stringForKey(QStringLiteral("a")).value_or(QString()),
                 QStringLiteral("mine"));
        QCOMPARE(defaults.integerForKey(QStringLiteral("b")), 2);
        QCOMPARE(changes.count, 2);
        // Registered values are stored like any others and mark the store dirty. That is why the
        // second store further down finds them in the file.
        QVERIFY(defaults.defaultDirty());
        QVERIFY(defaults.synchronize());
    }
    LHUserDefaults reread(suite());
    QCOMPARE(reread.stringForKey(QStringLiteral("a")).value_or(QString()), QStringLiteral("mine"));
    QCOMPARE(reread.integerForKey(QStringLiteral("b")), 2);
    QVERIFY(reread.boolForKey(QStringLiteral("c")));
}

void TestLHUserDefaults::synchronizeWritesBinaryFile()
{
    LHUserDefaults defaults(suite());
    // The whole number 130 goes in as a double, and the keys and texts are looked up again in the
    // output of plistutil below.
    defaults.setDoubleForKey(130, QStringLiteral("DefaultColumnWidthsInColumnView"));
    defaults.setObjectForKey(QStringLiteral("Grüße"), QStringLiteral("Greeting"));
    defaults.setIntegerForKey(-7, QStringLiteral("Negative"));
    QVERIFY(defaults.synchronize());
    const QString path = defaults.saveURL().toLocalFile();
    // A binary property list begins with these eight characters; the XML form would not.
    QVERIFY(readFile(path).startsWith("bplist00"));
    QCOMPARE(fileContents(defaults).value(QStringLiteral("Negative")), QVariant(qint64(-7)));

    // A second, independent reader. Without it the remaining checks are skipped, after the store's
    // own format has been read back above.
    const QString plistutil = QStandardPaths::findExecutable(QStringLiteral("plistutil"));
    if (plistutil.isEmpty())
        QSKIP("plistutil is not installed");
    QProcess process;
    process.start(plistutil,
                  {QStringLiteral("-i"), path, QStringLiteral("-f"), QStringLiteral("xml")});
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 0);
    const QByteArray xml = process.readAllStandardOutput();
    QVERIFY(xml.contains("<key>DefaultColumnWidthsInColumnView</key>"));
    QVERIFY(xml.contains("<string>Grüße</string>"));
    QVERIFY(xml.contains("<integer>-7</integer>"));
}

void TestLHUserDefaults::cleanStoreWritesNothing()
{
    LHUserDefaults defaults(suite());
    const auto gate = WriteGate::install(defaults, false);
    // A store without changes counts as saved: the call succeeds although no file exists, and none
    // is made.
    QVERIFY(defaults.synchronize());
    bool called = false;
    // The completion writes to a local variable that is checked on the next line, so it has to run
    // before the call returns.
    defaults.saveInBackgroundCompletion([&](bool success) { called = success; });
    QVERIFY(called); // at once, with success
    QCOMPARE(gate->writes.load(), 0);
    QVERIFY(!QFile::exists(defaults.saveURL().toLocalFile()));
}

void TestLHUserDefaults::resignActivesDuringSaveGiveOneMoreSave()
{
    LHUserDefaults defaults(suite());
    const auto gate = WriteGate::install(defaults, true);
    defaults.setObjectForKey(QStringLiteral("one"), QStringLiteral("k"));

    resignActive();
    QVERIFY(defaults.hasRunningSyncOp());
    // Waits until the first save stands in the hook. Only then is it certain that the next change
    // falls into a running save.
    QVERIFY(gate->entered.tryAcquire(1, 30000));
    defaults.setObjectForKey(QStringLiteral("two"), QStringLiteral("k"));
    // Two more triggers arrive during the held save. They are remembered as a single request to
    // run again, not as one each.
    resignActive();
    resignActive();
    QVERIFY(defaults.needToRerunSyncOp());
    gate->released.release();

    QTRY_VERIFY_WITH_TIMEOUT(!defaults.hasRunningSyncOp() && !defaults.defaultDirty(), 30000);
    // One write held with "one" and one more with "two". A third would mean that the triggers were
    // queued; a count of 1 would leave "two" out of the file.
    QCOMPARE(gate->writes.load(), 2);
    QCOMPARE(fileContents(defaults).value(QStringLiteral("k")).toString(), QStringLiteral("two"));
}

void TestLHUserDefaults::changeDuringSaveReachesFileAtQuit_data()
{
    QTest::addColumn<bool>("waitForSaveToEnd");
    QTest::newRow("quit while the save runs") << false;
    QTest::newRow("quit after the save ended") << true;
}

void TestLHUserDefaults::changeDuringSaveReachesFileAtQuit()
{
    QFETCH(bool, waitForSaveToEnd);
    // The row's value is appended to the name, giving one file ending in 0 and one ending in 1.
    // With a shared file the second row would already find "b" on disk.
    LHUserDefaults defaults(suite() + QString::number(waitForSaveToEnd));
    const auto gate = WriteGate::install(defaults, true);
    defaults.setObjectForKey(QStringLiteral("first"), QStringLiteral("a"));

    resignActive();
    QVERIFY(gate->entered.tryAcquire(1, 30000));
    // After the snapshot was taken: the running save does not hold it.
    defaults.setObjectForKey(QStringLiteral("later"), QStringLiteral("b"));
    // The gate opens before aboutToQuit() is called. A quit handler that waits for the running
    // save would block this thread, and nobody would be left to release it.
    gate->released.release();
    if (waitForSaveToEnd) {
        QTRY_VERIFY(!defaults.hasRunningSyncOp());
        // The save has ended, but it wrote only "a". Clearing the flag here would lose "b",
        // because nothing would be saved at quit.
        QVERIFY(defaults.defaultDirty());
        QCOMPARE(fileContents(defaults).value(QStringLiteral("b")), QVariant());
    }
    aboutToQuit();

    // Compared without waiting: when the quit handlers return, the second write must be done,
    // since a program that quits has no later chance.
    QCOMPARE(gate->writes.load(), 2);
    const QVariantMap saved = fileContents(defaults);
    QCOMPARE(saved.value(QStringLiteral("a")).toString(), QStringLiteral("first"));
    QCOMPARE(saved.value(QStringLiteral("b")).toString(), QStringLiteral("later"));
    // The end of the save is noticed through the event loop, so the state settles only after the
    // file is already complete.
    QTRY_VERIFY(!defaults.hasRunningSyncOp());
    QVERIFY(!defaults.defaultDirty());
}

void TestLHUserDefaults::unwritableFolderKeepsStoreDirty()
{
    // A regular file where the folder should be: no write can succeed, not even as root.
    QTemporaryDir dir;
    const QString notAFolder = dir.filePath(QStringLiteral("plain"));
    QVERIFY(writeFile(notAFolder, "x"));
    LHUserDefaults defaults(suite());
    const QUrl goodURL = defaults.saveURL();
    // Only the target of the save is moved. The store was opened normally and the good address is
    // kept for the end of the test.
    defaults.setSaveURL(QUrl::fromLocalFile(notAFolder + QStringLiteral("/LHUserDefaults.plist")));

    defaults.setBoolForKey(true, QStringLiteral("k"));
    QVERIFY(!defaults.synchronize());
    QVERIFY(defaults.defaultDirty());
    // After the failed save has wound down the store must still be dirty, or the change would
    // never be tried again.
    QTRY_VERIFY(!defaults.hasRunningSyncOp());
    QVERIFY(defaults.defaultDirty());

    // Starts at -1 so that a reported failure, 0, differs from a completion that has not run. The
    // completion shares ownership of the value and may set it from another thread.
    auto result = std::make_shared<std::atomic<int>>(-1);
    defaults.saveInBackgroundCompletion([result](bool success) { *result = success ? 1 : 0; });
    QTRY_COMPARE(result->load(), 0);
    QTRY_VERIFY(!defaults.hasRunningSyncOp());
    QVERIFY(defaults.defaultDirty());

    // Once the file can be written, the kept change reaches it.
    defaults.setSaveURL(goodURL);
    // No new change is made here. The dirty flag kept through two failures is what makes this call
    // write the file.
    QVERIFY(defaults.synchronize());
    QTRY_VERIFY(!defaults.defaultDirty());
    QCOMPARE(fileContents(defaults).value(QStringLiteral("k")), QVariant(true));
}

void TestLHUserDefaults::automaticSavingCanBeTurnedOff()
{
    LHUserDefaults defaults(suite());
    const auto gate = WriteGate::install(defaults, false);
    defaults.setAutomaticallySynchornizeWhenAppResignsActive(false);
    defaults.setBoolForKey(true, QStringLiteral("k"));

    resignActive();
    QVERIFY(!defaults.hasRunningSyncOp());
    // Switching automatic saving off covers quitting as well as losing the focus. The change stays
    // in memory and the store stays dirty.
    aboutToQuit();
    QCOMPARE(gate->writes.load(), 0);
    QVERIFY(defaults.defaultDirty());

    defaults.setAutomaticallySynchornizeWhenAppResignsActive(true);
    resignActive();
    // The same unsaved change is picked up by the next loss of focus once saving is on again.
    QVERIFY(defaults.hasRunningSyncOp());
    QTRY_VERIFY(!defaults.defaultDirty());
    QCOMPARE(gate->writes.load(), 1);
}

// Four kinds of content that can be read but give no settings. The list is a proper property list,
// but its top level is not a dictionary.
void TestLHUserDefaults::damagedFileIsKeptAside_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("garbage") << QByteArray("\x01\x02 not a property list");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("a list") << PropertyList::toData(QVariantList {qint64(1)},
                                                    PropertyList::Format::Xml);
    const QByteArray whole = PropertyList::toData(QVariantMap {{QStringLiteral("k"), true}},
                                                  PropertyList::Format::Binary);
    // The last three bytes are missing. A binary property list keeps the data needed to find its
    // objects at the end, so even a small cut there spoils it.
    QTest::newRow("truncated") << whole.left(whole.size() - 3);
}

void TestLHUserDefaults::damagedFileIsKeptAside()
{
    QFETCH(QByteArray, content);
    // The row's tag without its spaces is added, such as "alist" for "a list", so every row has
    // its own file and its own kept copy.
    const QString name =
        suite() + QString::fromLatin1(QTest::currentDataTag()).remove(QLatin1Char(' '));
    const QString path =
        LHUserDefaults::urlForDefaultsPropertyListFileWithSuiteName(name).toLocalFile();
    // Written before the store is made, because the constructor is what reads the file and sets it
    // aside.
    QVERIFY(writeFile(path, content));

    QTest::ignoreMessage(
        QtWarningMsg, QRegularExpression(QStringLiteral("cannot be read .* kept as .*corrupt-")));
    LHUserDefaults defaults(name);
    QVERIFY(!defaults.objectForKey(QStringLiteral("k")).isValid());
    // The damaged file is moved and not copied, which leaves the path free for the next save.
    QVERIFY(!QFile::exists(path));
    const QStringList aside =
        QDir(settingsFolder()).entryList({name + QStringLiteral(".plist.corrupt-*")});
    QCOMPARE(aside.size(), 1);
    // Kept byte for byte, so that whatever is still readable in it can be recovered.
    QCOMPARE(readFile(QDir(settingsFolder()).filePath(aside.first())), content);
    // The store says where, for the program to tell the user.
    QCOMPARE(defaults.settingsFileKeptAsideURL(),
             QUrl::fromLocalFile(QDir(settingsFolder()).filePath(aside.first())));

    // Saving writes a new file and leaves the kept one alone.
    defaults.setBoolForKey(true, QStringLiteral("fresh"));
    QVERIFY(defaults.synchronize());
    QCOMPARE(fileContents(defaults).value(QStringLiteral("fresh")), QVariant(true));
    QCOMPARE(readFile(QDir(settingsFolder()).filePath(aside.first())), content);
}

void TestLHUserDefaults::damagedFilesNeverOverwriteEachOther()
{
    const QString path =
        LHUserDefaults::urlForDefaultsPropertyListFileWithSuiteName(suite()).toLocalFile();
    // A set, because the order and the names of the kept files do not matter here. What counts is
    // that three different contents are found again.
    QSet<QByteArray> kept;
    for (const QByteArray &content :
         {QByteArray("damage one"), QByteArray("damage two"), QByteArray("damage three")}) {
        QVERIFY(writeFile(path, content));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("kept as")));
        // Opened only for what its constructor does to the file. The rounds follow each other
        // quickly, so the kept names have to differ even when made at nearly the same time.
        LHUserDefaults defaults(suite());
    }
    const QStringList aside =
        QDir(settingsFolder()).entryList({suite() + QStringLiteral(".plist.corrupt-*")});
    for (const QString &file : aside)
        kept.insert(readFile(QDir(settingsFolder()).filePath(file)));
    QCOMPARE(kept, (QSet<QByteArray> {"damage one", "damage two", "damage three"}));
}

void TestLHUserDefaults::whatCannotBeReadWholeIsLeftAloneAndNeverSavedOver_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("pipe") << QStringLiteral("pipe");
    QTest::newRow("folder") << QStringLiteral("folder");
    QTest::newRow("link to a settings file") << QStringLiteral("link");
    QTest::newRow("too large to read whole") << QStringLiteral("large");
}

// The counterpart to the damaged files: here the content was never fully seen, so the store may
// not judge it. It starts empty, moves nothing and refuses to save over the path.
void TestLHUserDefaults::whatCannotBeReadWholeIsLeftAloneAndNeverSavedOver()
{
    QFETCH(QString, kind);
    const QString name =
        suite() + QString::fromLatin1(QTest::currentDataTag()).remove(QLatin1Char(' '));
    const QString path =
        LHUserDefaults::urlForDefaultsPropertyListFileWithSuiteName(name).toLocalFile();
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(QStringLiteral("settings.plist"));
    const QByteArray settings = PropertyList::toData(
        QVariantMap {{QStringLiteral("k"), QStringLiteral("mine")}}, PropertyList::Format::Binary);
    QVERIFY(writeFile(target, settings));
    // The link leads to valid settings and still is not followed. The large file begins with valid
    // settings and is one byte over the limit, so reading just its start would make it look
    // damaged.
    if (kind == QLatin1String("pipe"))
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkdir(path));
    else if (kind == QLatin1String("link"))
        QVERIFY(QFile::link(target, path));
    else
        QVERIFY(writeFile(path, settings) && QFile::resize(path, PropertyList::MaxDataSize + 1));
    struct stat before
    { };
    // lstat() looks at the entry itself, so a link is compared as a link and not as its target.
    QCOMPARE(::lstat(QFile::encodeName(path).constData(), &before), 0);

    // A pipe must not hold the start: the store comes up, empty, and says why.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("cannot be opened")));
    LHUserDefaults defaults(name);
    QVERIFY(!defaults.objectForKey(QStringLiteral("k")).isValid());

    defaults.setBoolForKey(true, QStringLiteral("fresh"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("not saving")));
    // A refused save reports failure and leaves the store dirty, so the caller can see that the
    // change is not on disk.
    QVERIFY(!defaults.synchronize());
    QVERIFY(defaults.defaultDirty());

    struct stat after
    { };
    QCOMPARE(::lstat(QFile::encodeName(path).constData(), &after), 0);
    // The same inode and mode mean that the entry was neither replaced by a new file nor
    // recreated.
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_mode, before.st_mode);
    // Saving through the link would have changed this file and left the link itself as it was.
    QCOMPARE(readFile(target), settings);
    QVERIFY(
        QDir(settingsFolder()).entryList({name + QStringLiteral(".plist.corrupt-*")}).isEmpty());
    QVERIFY(defaults.settingsFileKeptAsideURL().isEmpty());
}

// Runs in two roles. Without a child folder it prepares the file and starts this same function as
// an ordinary user; in that child the folder is set, and the second half tests the store.
void TestLHUserDefaults::unreadableFileIsLeftAloneAndNeverSavedOver()
{
    const QString childFolder = support::ordinaryUserFolder();
    const QString relative =
        QStringLiteral("home/.qttest/share/Penwick-Works-Inc.QuillboxPlus/LHUserDefaults/") +
        suite() + QStringLiteral(".plist");
    if (childFolder.isEmpty()) {
        // Root reads any file: the store runs as an ordinary user, who cannot.
        if (!support::canRunAsOrdinaryUser())
            QSKIP("setpriv is needed to run as an ordinary user");
        QTemporaryDir fixture;
        QVERIFY(fixture.isValid());
        const QString path = fixture.filePath(relative);
        QVERIFY(QDir().mkpath(path.left(path.lastIndexOf(QLatin1Char('/')))));
        const QByteArray settings =
            PropertyList::toData(QVariantMap {{QStringLiteral("k"), QStringLiteral("mine")}},
                                 PropertyList::Format::Binary);
        QVERIFY(writeFile(path, settings));
        // Ownership passes on before the mode is set to 0. The child then owns a file that it
        // still cannot open.
        QVERIFY(support::handToOrdinaryUser(fixture.path()));
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0), 0);

        QString log;
        // The child's result decides here, and its log is shown if it failed.
        QVERIFY2(support::runAsOrdinaryUser(QTest::currentTestFunction(), fixture.path(), &log),
                 qPrintable(log));
        // The mode is opened again so that the content can be compared with what was written.
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0600), 0);
        QCOMPARE(readFile(path), settings);
        const QDir folder(path.left(path.lastIndexOf(QLatin1Char('/'))));
        // The listing includes hidden and system files, so neither a copy set aside nor a
        // half-written temporary file could go unnoticed.
        QCOMPARE(folder.entryList(QDir::Files | QDir::Hidden | QDir::System),
                 QStringList(suite() + QStringLiteral(".plist")));
        return;
    }

    // Replaces the home that initTestCase() chose, before the store asks for its path.
    qputenv("HOME", QFile::encodeName(childFolder + QStringLiteral("/home")));
    // Makes sure that the store will meet the prepared file. At any other path it would find
    // nothing, and the checks below would prove nothing.
    QCOMPARE(LHUserDefaults::urlForDefaultsPropertyListFileWithSuiteName(suite()).toLocalFile(),
             childFolder + QLatin1Char('/') + relative);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("cannot be opened")));
    LHUserDefaults defaults(suite());
    QVERIFY(!defaults.objectForKey(QStringLiteral("k")).isValid());
    // The child only tries to save and sees it refused. That the file is unharmed is checked by
    // the parent afterwards.
    defaults.setBoolForKey(true, QStringLiteral("fresh"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("not saving")));
    QVERIFY(!defaults.synchronize());
    QVERIFY(defaults.defaultDirty());
}

void TestLHUserDefaults::staleBookmarkIsRenewed()
{
    QTemporaryDir files;
    const QString original = files.filePath(QStringLiteral("a.txt"));
    const QString renamed = files.filePath(QStringLiteral("b.txt"));
    QVERIFY(writeFile(original, "x"));
    const QByteArray bookmark = Bookmark::bookmarkDataForURL(QUrl::fromLocalFile(original));
    QVERIFY(!bookmark.isEmpty());

    LHUserDefaults defaults(suite());
    defaults.setObjectForKey(bookmark, QStringLiteral("bookmark"));
    QVERIFY(defaults.synchronize());

    // Filled with a value of its own, so the check below can tell that an absent key gives an
    // empty URL without setting an error.
    Error error(QStringLiteral("untouched"), 1);
    QVERIFY(defaults.URLForSecurityScopedBookmarkDataForKey(QStringLiteral("absent"), true, &error)
                .isEmpty());
    QCOMPARE(error.domain(), QStringLiteral("untouched"));

    // The bookmark still leads to the file under its new name, but its data is now stale. That is
    // the state both of the following calls start from.
    QVERIFY(QFile::rename(original, renamed));
    // Without updating, the old data stays.
    QCOMPARE(
        defaults.URLForSecurityScopedBookmarkDataForKey(QStringLiteral("bookmark"), false, &error),
        QUrl::fromLocalFile(renamed));
    QCOMPARE(defaults.dataForKey(QStringLiteral("bookmark")).value_or(QByteArray()), bookmark);

    // With updating, fresh data is in the file before the URL comes back.
    QCOMPARE(
        defaults.URLForSecurityScopedBookmarkDataForKey(QStringLiteral("bookmark"), true, &error),
        QUrl::fromLocalFile(renamed));
    const QByteArray renewed =
        defaults.dataForKey(QStringLiteral("bookmark")).value_or(QByteArray());
    QVERIFY(renewed != bookmark);
    // The test itself does not save here, so the renewed data can be in the file only if the
    // getter wrote it.
    QCOMPARE(fileContents(defaults).value(QStringLiteral("bookmark")).toByteArray(), renewed);
    // Starts as true, so the false below must come from resolving the renewed bookmark.
    bool isStale = true;
    QCOMPARE(Bookmark::URLByResolvingBookmarkData(renewed, &isStale), QUrl::fromLocalFile(renamed));
    QVERIFY(!isStale);

    // With the file gone there is nothing to resolve to. Unlike the absent key, this case fills in
    // the error.
    QVERIFY(QFile::remove(renamed));
    QVERIFY(
        defaults.URLForSecurityScopedBookmarkDataForKey(QStringLiteral("bookmark"), true, &error)
            .isEmpty());
    QVERIFY(error.is(CocoaErrorDomain, FileNoSuchFileError));
}

// A main with a GUI application, because resignActive() casts the application object to
// QGuiApplication and emits its signal.
QTEST_MAIN(TestLHUserDefaults)
#include "tst_lhuserdefaults.moc"
