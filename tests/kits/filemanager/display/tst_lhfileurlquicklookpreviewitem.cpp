/*
 * Checks which URL a preview item reports for a plain file, a live alias, a dead alias and an
 * alias to a folder, and at what moment it does so. init() builds the same small folder before
 * each test and data row, and addRows() feeds one table to two tests: one resolves while the item
 * is built, the other through getResolvedURLWithCompletion(). previewTarget() turns a row into the
 * URL that both expect. The deferred tests have to wait for the completion before they read the
 * item's resolved state.
 */
#include "support/TestFolder.h"
#include "support/Wait.h"

#include "filemanager/display/LHFileURLQuicklookPreviewItem.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTest>
#include <QThread>

// An alias (a symbolic link) is previewed as its target under its own name; a plain file or an
// alias that leads nowhere is previewed as itself.
class TestLHFileURLQuicklookPreviewItem : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void loadedUpfront_data();
    void loadedUpfront();
    void notLoadedUpfrontResolvesNothing();
    void deferredResolution_data();
    void deferredResolution();
    void secondDeferredResolutionCompletesAtOnce();
    void resolvedUpfrontCompletesAtOnceWithoutStandIn();
    void prepopulatedItem();

private:
    // canonicalFilePath() follows every link in the path, including any above the test folder, and
    // returns an empty string for a path that does not exist. The named entry must therefore still
    // be on disk when this is called.
    QUrl canonicalURL(const QString &name) const
    {
        return QUrl::fromLocalFile(QFileInfo(m_dir->path(name)).canonicalFilePath());
    }

    // What a row's item previews: `url` itself, or the named target, a folder with its slash.
    QUrl previewTarget(const QUrl &url, const QString &expected, bool folder) const
    {
        // With nothing expected, the URL is compared as given and is not made canonical. For
        // "Photos alias" with "Photos" and folder true, the result is the canonical path of Photos
        // plus "/", because canonicalFilePath() ends without a slash and QUrl treats the two
        // spellings as different.
        const QUrl target = expected.isEmpty() ? url : canonicalURL(expected);
        return folder ? QUrl(target.toString() + u'/') : target;
    }

    // Null until the first init(), which puts a new folder here each time, so a test may delete
    // files without affecting the next one.
    std::unique_ptr<fixtures::TestFolder> m_dir;
};

void TestLHFileURLQuicklookPreviewItem::initTestCase()
{
    // Sends the writable QStandardPaths locations to test directories, away from the user's own
    // data.
    QStandardPaths::setTestModeEnabled(true);
}

void TestLHFileURLQuicklookPreviewItem::init()
{
    m_dir = std::make_unique<fixtures::TestFolder>();
    QVERIFY(m_dir->isValid());
    QVERIFY(m_dir->file(QStringLiteral("Report.txt"), "contents"));
    QVERIFY(m_dir->folder(QStringLiteral("Photos")));
    QVERIFY(QFile::link(m_dir->path(QStringLiteral("Report.txt")),
                        m_dir->path(QStringLiteral("Report alias"))));
    // Gone.txt is never created. A symbolic link may name a path that does not exist, so making
    // the link still succeeds and leaves an alias that leads nowhere.
    QVERIFY(QFile::link(m_dir->path(QStringLiteral("Gone.txt")),
                        m_dir->path(QStringLiteral("Gone alias"))));
    QVERIFY(QFile::link(m_dir->path(QStringLiteral("Photos")),
                        m_dir->path(QStringLiteral("Photos alias"))));
}

namespace {

// Rows shared by the upfront and the deferred test, so both ways of resolving must give the same
// answers. An empty "expected" means that the item keeps previewing its own URL.
void addRows()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("folder");
    QTest::newRow("plain file") << "Report.txt" << QString() << false;
    QTest::newRow("alias to a document") << "Report alias"
                                         << "Report.txt" << false;
    QTest::newRow("alias whose target is gone") << "Gone alias" << QString() << false;
    QTest::newRow("alias to a folder") << "Photos alias"
                                       << "Photos" << true;
}

} // namespace

void TestLHFileURLQuicklookPreviewItem::loadedUpfront_data()
{
    addRows();
}

void TestLHFileURLQuicklookPreviewItem::loadedUpfront()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QFETCH(bool, folder);
    const QUrl url = m_dir->url(name);
    const QUrl target = previewTarget(url, expected, folder);

    const auto item = LHFileURLQuicklookPreviewItem::initWithFileURL(url, true);
    QCOMPARE(item->fileURL(), url);
    QCOMPARE(item->previewItemURL(), target);
    QCOMPARE(item->resolvedPreviewItemURL(), target);
    QVERIFY(item->hasResolvedPreviewURL());
    // The panel shows the alias's own name, never its target's.
    QCOMPARE(item->previewItemTitle(), name);
    // Resolved while being built, the item hands itself to the panel. The raw pointers are
    // compared, so an equal copy would not pass.
    QCOMPARE(item->quicklookPreviewItemValue().get(), item.get());
}

// Until something resolves the alias, previewItemURL() falls back to the alias's own URL while
// resolvedPreviewItemURL() stays empty. The empty value is what tells "not resolved yet" from
// "resolved to itself".
void TestLHFileURLQuicklookPreviewItem::notLoadedUpfrontResolvesNothing()
{
    const QUrl url = m_dir->url(QStringLiteral("Report alias"));
    const auto item = LHFileURLQuicklookPreviewItem::initWithFileURL(url, false);
    QCOMPARE(item->previewItemURL(), url);
    QVERIFY(item->resolvedPreviewItemURL().isEmpty());
    QVERIFY(!item->hasResolvedPreviewURL());
    QCOMPARE(item->previewItemTitle(), QStringLiteral("Report alias"));
    QCOMPARE(item->quicklookPreviewItemValue().get(), item.get());
}

void TestLHFileURLQuicklookPreviewItem::deferredResolution_data()
{
    addRows();
}

void TestLHFileURLQuicklookPreviewItem::deferredResolution()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QFETCH(bool, folder);
    const QUrl url = m_dir->url(name);
    const QUrl target = previewTarget(url, expected, folder);

    const auto item = LHFileURLQuicklookPreviewItem::initWithFileURL(url, false);
    // A count rather than a flag: a completion that had run twice by the time of the check would
    // give 2 and fail.
    int calls = 0;
    bool onMainThread = false;
    item->getResolvedURLWithCompletion([&] {
        ++calls;
        // The thread can only be seen from inside the completion, so it is noted here and checked
        // after the wait.
        onMainThread = QThread::currentThread() == qApp->thread();
    });
    // The item is written only on the main thread, after the call has returned.
    QCOMPARE(calls, 0);
    QVERIFY(fixtures::waitUntil([&] { return calls > 0; }));
    QCOMPARE(calls, 1);
    QVERIFY(onMainThread);
    QCOMPARE(item->previewItemURL(), target);
    QCOMPARE(item->resolvedPreviewItemURL(), target);
    QVERIFY(item->hasResolvedPreviewURL());

    // The panel is given a stand-in that previews the target under the item's own name.
    const platform::PreviewItemPtr value = item->quicklookPreviewItemValue();
    QVERIFY(value);
    QVERIFY(value.get() != item.get());
    // The panel's value has the general preview item type. The cast gives null for any other
    // class, and it opens up fileURL() and the resolved URL for the checks below.
    const auto standIn = std::dynamic_pointer_cast<LHFileURLQuicklookPreviewItem>(value);
    QVERIFY(standIn);
    QCOMPARE(standIn->fileURL(), url);
    QCOMPARE(standIn->previewItemURL(), target);
    QCOMPARE(standIn->resolvedPreviewItemURL(), target);
    QCOMPARE(standIn->previewItemTitle(), name);
}

void TestLHFileURLQuicklookPreviewItem::secondDeferredResolutionCompletesAtOnce()
{
    const auto item = LHFileURLQuicklookPreviewItem::initWithFileURL(
        m_dir->url(QStringLiteral("Report alias")), false);
    bool first = false;
    item->getResolvedURLWithCompletion([&] { first = true; });
    QVERIFY(fixtures::waitUntil([&] { return first; }));
    const platform::PreviewItemPtr standIn = item->theQuicklookPreviewItemValue();
    QVERIFY(standIn);
    // Worked out before the file is removed, since afterwards canonicalFilePath() would return an
    // empty string.
    const QUrl target = canonicalURL(QStringLiteral("Report.txt"));
    QCOMPARE(item->previewItemURL(), target);

    // Even when the target has gone since: nothing is read again.
    QVERIFY(QFile::remove(m_dir->path(QStringLiteral("Report.txt"))));
    bool second = false;
    item->getResolvedURLWithCompletion([&] { second = true; });
    // No wait comes before this check: the completion has to run inside the call itself, unlike
    // the first time.
    QVERIFY(second);
    QCOMPARE(item->previewItemURL(), target);
    QCOMPARE(item->theQuicklookPreviewItemValue(), standIn);
    // An empty completion is allowed.
    item->getResolvedURLWithCompletion({});
}

void TestLHFileURLQuicklookPreviewItem::resolvedUpfrontCompletesAtOnceWithoutStandIn()
{
    const auto item = LHFileURLQuicklookPreviewItem::initWithFileURL(
        m_dir->url(QStringLiteral("Report alias")), true);
    bool called = false;
    item->getResolvedURLWithCompletion([&] { called = true; });
    QVERIFY(called);
    QVERIFY(!item->theQuicklookPreviewItemValue());
    QCOMPARE(item->quicklookPreviewItemValue().get(), item.get());
}

void TestLHFileURLQuicklookPreviewItem::prepopulatedItem()
{
    const QUrl alias = m_dir->url(QStringLiteral("Report alias"));
    // init() creates no Elsewhere.txt, and the alias really leads to Report.txt, so a look at the
    // disk would give a different URL and fail the checks. The URL comes from url() because a
    // missing file has no canonical path.
    const QUrl target = m_dir->url(QStringLiteral("Elsewhere.txt"));
    const auto item = LHFileURLQuicklookPreviewItem::initPrepopulatedItemWithFileURL(alias, target);
    QCOMPARE(item->fileURL(), alias);
    QCOMPARE(item->previewItemURL(), target);
    QCOMPARE(item->resolvedPreviewItemURL(), target);
    QCOMPARE(item->previewItemTitle(), QStringLiteral("Report alias"));
    // Already resolved: the disk is not asked, whatever it says.
    bool called = false;
    item->getResolvedURLWithCompletion([&] { called = true; });
    QVERIFY(called);
    QCOMPARE(item->previewItemURL(), target);
}

// Creates a QCoreApplication, which is enough for qApp and event handling without any windows. The
// .moc include below is needed because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestLHFileURLQuicklookPreviewItem)
#include "tst_lhfileurlquicklookpreviewitem.moc"
