// A real drag on an X server with a window manager: a file dragged from column 1 onto a folder
// row of column 0 is moved there at once, and one Undo brings it back.
//   scripts/xvfb-run --tray build/bin/tst_lhfilemanagercolumnviewdrag_x11

#include "../display/PaneHost.h"
#include "support/FolderFixtures.h"
#include "support/Wait.h"
#include "support/XdotoolDrag.h"

#include "filemanager/listcolumn/LHFileManagerColumnViewController.h"
#include "filemanager/listcolumn/LHFileSystemBrowser.h"
#include "filemanager/model/LHDirectoryTree.h"

#include "platform/desktop/Alert.h"
#include "platform/desktop/Sound.h"

#include <QAbstractItemView>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace fixtures;

namespace {

constexpr int Timeout = 20000;

bool drag(const QPoint &from, const QPoint &to)
{
    QProcess pointer;
    pointer.setProcessChannelMode(QProcess::ForwardedChannels);
    pointer.start(QStringLiteral("xdotool"), xdotoolDragPath(from, to));
    if (!pointer.waitForStarted())
        return false;
    return waitUntil([&] { return pointer.state() == QProcess::NotRunning; },
                     std::chrono::milliseconds(Timeout));
}

} // namespace

class TestColumnViewDragX11 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        QVERIFY(useAsHome(m_home));
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.path() + QStringLiteral("/data")));
        platform::setBeepHandlerForTesting([] {});
        platform::Alert::setResponder(
            [](const platform::Alert &) { return int(platform::Alert::FirstButtonReturn); });
    }

    void fileFromColumnOneOntoAFolderRowOfColumnZero()
    {
        QTemporaryDir dir(m_home.path() + QStringLiteral("/x11-XXXXXX"));
        QVERIFY(makeFolder(dir.filePath(u"root"_qs)));
        QVERIFY(makeFolder(dir.filePath(u"root/source"_qs)) &&
                makeFolder(dir.filePath(u"root/target"_qs)));
        QVERIFY(writeFile(dir.filePath(u"root/source/dragged.txt"_qs), "d"));

        const auto tree = LHDirectoryTree::initWithRootURL(folderURL(dir.filePath(u"root"_qs)));
        tree->restoreState();
        Host host;
        auto controller = std::make_unique<LHFileManagerColumnBrowserViewController>(tree);
        controller->setFilemanagerViewControllerContextToken(u"columns"_qs);
        controller->setIsActiveViewController(true);
        auto *layout = new QVBoxLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(controller->view());
        host.setGeometry(QRect(QPoint(40, 40), QSize(760, 400)));
        host.show();
        LHFileSystemBrowserView *browser = controller->browser();
        const auto rowOf = [&](const QString &name, qint64 column) {
            for (qint64 row = 0; row < browser->numberOfRowsInColumn(column); ++row) {
                if (browser->itemAtRow(row, column)->fileTitle() == name)
                    return row;
            }
            return qint64(-1);
        };
        const auto globalCentre = [&](const QString &name, qint64 column) {
            auto *list = qobject_cast<QAbstractItemView *>(browser->columnListView(column));
            const QRect rect = list->visualRect(list->model()->index(int(rowOf(name, column)), 0));
            return list->viewport()->mapToGlobal(rect.center());
        };
        tree->startScanning();
        QVERIFY(waitUntil([&] { return browser->numberOfRowsInColumn(0) == 2; }));
        browser->selectRow(rowOf(u"source"_qs, 0), 0);
        QVERIFY(waitUntil(
            [&] { return browser->lastColumn() >= 1 && browser->numberOfRowsInColumn(1) == 1; }));
        QVERIFY(waitUntilPlaced(&host));

        QVERIFY(drag(globalCentre(u"dragged.txt"_qs, 1), globalCentre(u"target"_qs, 0)));
        const QString landed = dir.filePath(u"root/target/dragged.txt"_qs);
        QVERIFY(
            waitUntil([&] { return readFile(landed) == "d"; }, std::chrono::milliseconds(Timeout)));
        QVERIFY(!QFile::exists(dir.filePath(u"root/source/dragged.txt"_qs)));
        QCOMPARE(host.manager.undoStackLocal().size(), 1);
        host.manager.undo();
        QVERIFY(
            waitUntil([&] { return QFile::exists(dir.filePath(u"root/source/dragged.txt"_qs)); },
                      std::chrono::milliseconds(Timeout)));
        QVERIFY(!QFile::exists(landed));
        controller.reset();
        tree->invalidateFolderWatch();
    }

private:
    QTemporaryDir m_home;
};

QTEST_MAIN(TestColumnViewDragX11)
#include "tst_lhfilemanagercolumnviewdrag_x11.moc"
