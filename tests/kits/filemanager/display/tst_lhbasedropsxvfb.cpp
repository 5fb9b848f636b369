// Real drags from another program onto a folder view on an X server with a window manager:
// text, HTML, a picture and a PDF become files, and a file is copied, or moved with Shift held.
// The folder lies on a tmpfs (not an internal disk), so a file's drop copies by default.
//   scripts/xvfb-run --tray build/bin/tst_lhbasedropsxvfb
#include "support/FolderFixtures.h"
#include "support/TmpfsMount.h"
#include "support/Wait.h"
#include "support/XdotoolDrag.h"

#include "filemanager/display/LHBaseDirectoryDisplayViewController.h"
#include "filemanager/display/LHBaseDirectoryDisplayViewControllerDragAndDropHandler.h"
#include "filemanager/model/LHDirectoryTree.h"
#include "filemanager/model/UrlExtras.h"
#include "filemanager/operations/LHCopyFilesProgressWindowController.h"
#include "filemanager/operations/LHMovesFilesInBackgroundProgressWindowController.h"

#include "platform/desktop/Alert.h"
#include "platform/desktop/Sound.h"
#include "platform/files/PrivateTemporaryFolder.h"

#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Builds a window around a minimal folder view, starts a helper program that prints where its drag
// sources lie on screen, and lets xdotool drag from those points to the middle of the view.
// DropView receives the drag, asks FolderView's handler which operation applies, then passes files
// to the copy or move controller and other content to the handler. Both tests depend on
// initTestCase for the mounted volume, the placed window and the source positions. They clear the
// volume before each drag, because the result is judged by which files exist.
class DropView;

// The smallest folder view: its main view takes drops by the shared rules.
class FolderView : public LHBaseDirectoryDisplayViewController
{
public:
    FolderView();
    QWidget *mainControlView() const override;
    LHBaseDirectoryDisplayViewControllerDragAndDropHandler handler {this};
    // Null until the constructor body runs; from then on the widget belongs to view(), whose
    // layout reparents it.
    DropView *dropView = nullptr;
};

class DropView : public QWidget
{
public:
    explicit DropView(FolderView *owner)
        : m_owner(owner)
    {
        setAcceptDrops(true);
        setMinimumSize(300, 300);
        setAutoFillBackground(true);
    }

protected:
    void dragEnterEvent(QDragEnterEvent *event) override { answer(event); }
    void dragMoveEvent(QDragMoveEvent *event) override { answer(event); }
    // Asks for the operation again instead of reusing the answer from the last move, so the drop
    // follows the state at the moment it arrives. File URLs are tried first; only a drop without
    // them goes to the clipping, PDF and image handler. Where nothing was taken, the method
    // returns before accept().
    void dropEvent(QDropEvent *event) override
    {
        const platform::DragOperation operation =
            m_owner->handler.dragOperationForCurrentState(event);
        const QUrl folder = m_owner->directoryToPasteFilesIn();
        if (operation == platform::DragOperationNone)
            return;
        if (LHBaseDirectoryDisplayViewControllerDragAndDropHandler::
                isBestPasteboardTypeFromDraggingPasteboardFileURL(event->mimeData())) {
            const QList<QUrl> urls = event->mimeData()->urls();
            if (operation == platform::DragOperationMove)
                LHMovesFilesInBackgroundProgressWindowController::
                    sharedMovesFilesProgressWindowController()
                        ->moveFilesAtURLsToDirectory(urls, folder, nullptr, QString());
            else
                LHCopyFilesProgressWindowController::sharedCopyFilesProgressWindowController()
                    ->beginToCopyItemsAtURLs(urls, folder, nullptr, QString());
        } else if (!m_owner->handler.handleAcceptDropTextClippingOrPDFDataOrImagesWithDraggingInfo(
                       event->mimeData(), folder)) {
            return;
        }
        // The action is set before accept(), so the source is told what was really done, which may
        // differ from the action it proposed.
        event->setDropAction(platform::dropActionForDragOperation(operation));
        event->accept();
    }

private:
    // Serves both enter and move events, which share the QDropEvent base. Qt sends moves and the
    // drop only to a widget that accepted the enter event, so refusing here also keeps dropEvent()
    // from running.
    void answer(QDropEvent *event)
    {
        const platform::DragOperation operation =
            m_owner->handler.dragOperationForCurrentState(event);
        if (operation == platform::DragOperationNone) {
            event->ignore();
            return;
        }
        event->setDropAction(platform::dropActionForDragOperation(operation));
        event->accept();
    }
    FolderView *m_owner;
};

FolderView::FolderView()
{
    dropView = new DropView(this);
    view()->layout()->addWidget(dropView);
}

QWidget *FolderView::mainControlView() const
{
    return dropView;
}

bool runXdotool(const QStringList &args)
{
    // The drop target answers the drag in this process: its events must run meanwhile.
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), args);
    // The exit code is read only once the process has ended; if the wait fails, the result is
    // false without looking at it.
    return fixtures::waitUntil([&] { return xdotool.state() == QProcess::NotRunning; }) &&
        xdotool.exitCode() == 0;
}

} // namespace

class TestLHBaseDropsXvfb : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void droppedContentBecomesFile_data();
    void droppedContentBecomesFile();
    void droppedFileIsCopiedOrMovedWithShift();

private:
    bool dragFrom(const QString &source, bool withShift);

    QTemporaryDir m_home;
    std::unique_ptr<TmpfsMount> m_volume;
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<FolderView> m_view;
    LHDirectoryTree::Ptr m_tree;
    QProcess m_helper;
    // Screen position of each drag source by name, as printed by the helper. A lookup with an
    // unknown name gives the point (0, 0), not an error.
    QHash<QString, QPoint> m_sources;
    // Path of the file the helper offers. The helper gets it at start, before the file exists; the
    // file test writes it before dragging.
    QString m_offered;
};

void TestLHBaseDropsXvfb::initTestCase()
{
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty(),
             "xdotool is missing (scripts/setup installs it)");
    m_volume = std::make_unique<TmpfsMount>();
    // Skipping in initTestCase skips the tests as well, so without root the program does not fail.
    if (!m_volume->isMounted())
        QSKIP("needs root to mount a tmpfs");
    QVERIFY(fixtures::useAsHome(m_home));
    platform::PrivateTemporaryFolder::setRootPathForTesting(m_home.filePath(QStringLiteral("tmp")));
    platform::setBeepHandlerForTesting([] {});
    // Answers every alert with its first button, so no dialog waits for a user while a drag or
    // file operation runs.
    platform::Alert::setResponder(
        [](const platform::Alert &) { return int(platform::Alert::FirstButtonReturn); });

    m_window = std::make_unique<QWidget>();
    m_window->setWindowTitle(QStringLiteral("Folder view"));
    auto *layout = new QVBoxLayout(m_window.get());
    m_view = std::make_unique<FolderView>();
    layout->addWidget(m_view->view());
    m_tree = LHDirectoryTree::initWithRootURL(
        URLByAppendingTrailingSlash(QUrl::fromLocalFile(m_volume->path())));
    m_view->setFileTree(m_tree);
    m_window->move(600, 100);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // dragFrom() aims with mapToGlobal(), which is right only after the window manager has put the
    // window in its final place.
    QVERIFY(fixtures::waitUntilPlaced(m_window.get()));

    m_offered = m_home.filePath(QStringLiteral("offered.txt"));
    const QString helper =
        QCoreApplication::applicationDirPath() + QStringLiteral("/dragsource_helper");
    m_helper.start(helper, {m_offered});
    QVERIFY(m_helper.waitForStarted());
    // Peeking leaves the output in the buffer, so the loop below can still read the lines that
    // came before "ready".
    QVERIFY(fixtures::waitUntil(
        [&] { return m_helper.canReadLine() && m_helper.peek(1 << 16).contains("ready"); }));
    while (m_helper.canReadLine()) {
        const QList<QByteArray> parts = m_helper.readLine().trimmed().split(' ');
        // A source line has three parts, a name, x and y; lines of another shape, such as a lone
        // "ready", are passed over.
        if (parts.size() == 3)
            m_sources.insert(QString::fromLatin1(parts[0]),
                             QPoint(parts[1].toInt(), parts[2].toInt()));
    }
    // Four content sources (text, html, png, pdf) and one named file.
    QCOMPARE(m_sources.size(), 5);
}

void TestLHBaseDropsXvfb::cleanupTestCase()
{
    if (m_helper.state() != QProcess::NotRunning) {
        m_helper.kill();
        m_helper.waitForFinished();
    }
    // The tree is null when initTestCase ended early, for example through the skip.
    if (m_tree)
        m_tree->invalidateFolderWatch();
    // The controller goes first: its view is a child of m_window, so destroying the window first
    // would delete that widget under a living controller.
    m_view.reset();
    m_window.reset();
}

bool TestLHBaseDropsXvfb::dragFrom(const QString &source, bool withShift)
{
    const QPoint to = m_view->dropView->mapToGlobal(m_view->dropView->rect().center());
    QStringList args = fixtures::xdotoolDragPath(m_sources.value(source), to);
    if (withShift) {
        // Held from before the press; the caller lets go once the drop was handled, since the
        // drop reads the keys held when it arrives.
        args.prepend(QStringLiteral("shift"));
        // Prepended last, so it comes out first: the arguments read keydown, shift, then the drag
        // path, all in one xdotool run.
        args.prepend(QStringLiteral("keydown"));
    }
    return runXdotool(args);
}

void TestLHBaseDropsXvfb::droppedContentBecomesFile_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("file");
    QTest::newRow("text") << QStringLiteral("text") << QStringLiteral("Dragged plain words.rtf");
    QTest::newRow("html") << QStringLiteral("html") << QStringLiteral("Dragged web page.rtfd");
    QTest::newRow("png") << QStringLiteral("png") << QStringLiteral("Dragged Image.png");
    QTest::newRow("pdf") << QStringLiteral("pdf") << QStringLiteral("Draggged PDF.pdf");
}

void TestLHBaseDropsXvfb::droppedContentBecomesFile()
{
    QFETCH(QString, source);
    QFETCH(QString, file);
    m_volume->clear();
    QVERIFY(dragFrom(source, false));
    const QString path = m_volume->path() + QLatin1Char('/') + file;
    // The file may appear after xdotool has ended, hence the wait. exists() accepts a folder as
    // well as a plain file; on failure the message lists what did arrive.
    QVERIFY2(fixtures::waitUntil([&] { return QFile::exists(path); }),
             qPrintable(QDir(m_volume->path()).entryList().join(QLatin1Char(','))));
}

void TestLHBaseDropsXvfb::droppedFileIsCopiedOrMovedWithShift()
{
    m_volume->clear();
    {
        QFile offered(m_offered);
        QVERIFY(offered.open(QIODevice::WriteOnly));
        offered.write("offered");
    }
    const QString arrived = m_volume->path() + QStringLiteral("/offered.txt");
    QVERIFY(dragFrom(QStringLiteral("file"), false));
    QVERIFY(fixtures::waitUntil([&] { return QFile::exists(arrived); }));
    QVERIFY(QFile::exists(m_offered)); // copied

    // Without this the copy from the first drag would satisfy the next wait at once.
    m_volume->clear();
    QVERIFY(dragFrom(QStringLiteral("file"), true));
    // The outcome is kept and checked only after the key is released, because a failing QVERIFY
    // returns at once and would leave Shift held on the server.
    const bool movedHere = fixtures::waitUntil([&] { return QFile::exists(arrived); });
    QVERIFY(runXdotool({QStringLiteral("keyup"), QStringLiteral("shift")}));
    QVERIFY(movedHere);
    // The volume is a mount of its own, so a plain rename cannot bring the file there; the
    // original may vanish later than the new file appears.
    QVERIFY(fixtures::waitUntil([&] { return !QFile::exists(m_offered); })); // moved
}

QTEST_MAIN(TestLHBaseDropsXvfb)
#include "tst_lhbasedropsxvfb.moc"
