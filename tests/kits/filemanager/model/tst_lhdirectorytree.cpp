#include "DirectoryTreeTestViews.h"

#include "model/LHDirectoryTree.h"
#include "model/LHFileURLImageBrowserItem_RootTreeItem.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

bool touch(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
}

} // namespace

class TestLHDirectoryTree : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void scansAFolderIntoTheRootList();
};

void TestLHDirectoryTree::scansAFolderIntoTheRootList()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (const char *name : {"b.txt", "a.txt", "c.txt"})
        QVERIFY(touch(dir.filePath(QString::fromLatin1(name))));

    DirectoryTreeCallLog log;
    TestDirectoryTreeDelegate delegate(&log);
    const auto tree = LHDirectoryTree::initWithRootURL(QUrl::fromLocalFile(dir.path() + u'/'));
    tree->setDelegate(&delegate);
    tree->setArrangeFilesPolicy(1);
    QTRY_VERIFY_WITH_TIMEOUT(!tree->isDoingHardScan() && tree->isSortClean(), 20000);
    QCOMPARE(tree->allItemsInRootUnfiltered()->count(), 3);
    QCOMPARE(tree->objectAtIndex(0)->fileTitle(), QStringLiteral("a.txt"));
    QVERIFY(!tree->isProcessing());
    QVERIFY(delegate.willBeginUpdate >= 1);
    tree->invalidateFolderWatch();
}

QTEST_GUILESS_MAIN(TestLHDirectoryTree)
#include "tst_lhdirectorytree.moc"
