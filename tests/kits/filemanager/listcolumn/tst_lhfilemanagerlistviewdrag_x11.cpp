// Real drags on an X server with a window manager: files dragged from one list window onto a
// folder row of another are moved (copied with Ctrl held), and Undo in the receiving pane brings
// moved files back.
//   scripts/xvfb-run --tray build/bin/tst_lhfilemanagerlistviewdrag_x11

#include "ListPane.h"
#include "support/FolderFixtures.h"
#include "support/Wait.h"
#include "support/XdotoolDrag.h"

#include "filemanager/listcolumn/LHFileManagerListOutlineView.h"
#include "filemanager/listcolumn/LHFileManagerListViewController.h"
#include "filemanager/model/LHDirectoryTree.h"

#include "platform/desktop/Alert.h"
#include "platform/desktop/Sound.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace fixtures;

namespace {

// Milliseconds, used both for the pointer's journey and for the file changes that follow it.
constexpr int Timeout = 20000;

// Each pane uses its folder's path as its context token, so the two windows open at once have
// different tokens.
struct Pane : listfixtures::ListPane
{
    // The callback holds the folder by reference, and callers pass a temporary string, so it may
    // only be used while the constructor runs.
    Pane(const QString &folder, const QPoint &at)
        : ListPane(folder, false, [&folder](Controller &controller) {
            controller.setFilemanagerViewControllerContextToken(folder);
        })
    {
        // Windows are 560 wide: the left one starts at 20 and ends before 580, the right one
        // starts at 620, so neither covers the other's rows.
        host.setGeometry(QRect(at, QSize(560, 360)));
        host.show();
    }
    // xdotool moves the real pointer, so the point is in screen coordinates. It aims at the title,
    // not at the centre of the whole row.
    QPoint globalTitleCentre(const QString &name) const
    {
        return outline()->viewport()->mapToGlobal(outline()->titleRectForRow(rowOf(name)).center());
    }
};

bool drag(const QPoint &from, const QPoint &to, bool withCtrl)
{
    // xdotool carries out its arguments in order. Ctrl goes down before the path begins and comes
    // up after it ends; left pressed, it would affect whatever follows.
    QStringList args;
    if (withCtrl)
        args << QStringLiteral("keydown") << QStringLiteral("ctrl");
    args += xdotoolDragPath(from, to);
    if (withCtrl)
        args << QStringLiteral("keyup") << QStringLiteral("ctrl");
    QProcess pointer;
    pointer.setProcessChannelMode(QProcess::ForwardedChannels);
    pointer.start(QStringLiteral("xdotool"), args);
    if (!pointer.waitForStarted())
        return false;
    // Both windows belong to this process, so events must be handled while xdotool runs. A
    // blocking wait would leave them unable to answer the drag. True says only that xdotool has
    // ended; the files show whether the drop worked.
    return waitUntil([&] { return pointer.state() == QProcess::NotRunning; },
                     std::chrono::milliseconds(Timeout));
}

} // namespace

class TestLHFileManagerListViewDragX11 : public QObject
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

    void dropOntoAFolderRowOfAnotherWindow_data()
    {
        QTest::addColumn<bool>("withCtrl");
        QTest::newRow("move") << false;
        QTest::newRow("copy with Ctrl") << true;
    }

    void dropOntoAFolderRowOfAnotherWindow()
    {
        QFETCH(bool, withCtrl);
        // Declared before the panes, so they are destroyed before the folders they show are
        // removed.
        QTemporaryDir dir(m_home.path() + QStringLiteral("/x11-XXXXXX"));
        QVERIFY(makeFolder(dir.filePath(u"left"_qs)) && makeFolder(dir.filePath(u"right"_qs)));
        QVERIFY(writeFile(dir.filePath(u"left/dragged.txt"_qs), "d"));
        QVERIFY(makeFolder(dir.filePath(u"right/target"_qs)));
        Pane left(dir.filePath(u"left"_qs), QPoint(20, 40));
        Pane right(dir.filePath(u"right"_qs), QPoint(620, 40));
        QVERIFY(left.load(1) && right.load(1));
        // Screen positions mean something only once the window manager has placed both windows, so
        // this must come before the title centres are read.
        QVERIFY(waitUntilPlaced(&left.host) && waitUntilPlaced(&right.host));

        QVERIFY(drag(left.globalTitleCentre(u"dragged.txt"_qs),
                     right.globalTitleCentre(u"target"_qs), withCtrl));
        const QString landed = dir.filePath(u"right/target/dragged.txt"_qs);
        // Waits for the contents and not just for the name, so a copy still being written does not
        // count.
        QVERIFY(
            waitUntil([&] { return readFile(landed) == "d"; }, std::chrono::milliseconds(Timeout)));
        if (withCtrl) {
            QVERIFY(QFile::exists(dir.filePath(u"left/dragged.txt"_qs)));
            return;
        }
        QVERIFY(!QFile::exists(dir.filePath(u"left/dragged.txt"_qs)));
        // The step is recorded in the window that received the file, not in the one the drag
        // started from.
        QVERIFY(right.host.manager.canUndo());
        right.host.manager.undo();
        QVERIFY(waitUntil([&] { return QFile::exists(dir.filePath(u"left/dragged.txt"_qs)); },
                          std::chrono::milliseconds(Timeout)));
        QVERIFY(!QFile::exists(landed));
    }

private:
    QTemporaryDir m_home;
};

QTEST_MAIN(TestLHFileManagerListViewDragX11)
#include "tst_lhfilemanagerlistviewdrag_x11.moc"
