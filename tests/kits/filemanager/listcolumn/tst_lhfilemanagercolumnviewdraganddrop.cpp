// The column view's drag and drop with synthetic drags over real folders: which rows may leave,
// where a hovering drag lands, what is refused (own rows, between rows, into itself, a read-only
// folder), and the ways a drop is carried out — the move window off the start-up volume, else a
// move at once that updates both columns and undoes in one step, never replacing unasked.

#include "../display/PaneHost.h"
#include "../operations/CopyJobFixtures.h"
#include "support/DragEvents.h"
#include "support/FolderFixtures.h"
#include "support/TmpfsMount.h"
#include "support/Wait.h"

#include "filemanager/listcolumn/LHFileManagerColumnBrowserViewControllerDragAndDropHandler.h"
#include "filemanager/listcolumn/LHFileManagerColumnViewController.h"
#include "filemanager/listcolumn/LHFileSystemBrowser.h"
#include "filemanager/model/CopyFileInBackgroundProgress.h"
#include "filemanager/model/LHDirectoryTree.h"
#include "filemanager/model/LHDirectoryWatcherChange.h"
#include "filemanager/model/LHSimulatedFSEventDirectoryChangeNotificationCenter.h"

#include "imagebrowser/LHDraggingSession.h"

#include "platform/desktop/Alert.h"
#include "platform/desktop/Sound.h"

#include <QAbstractItemView>
#include <QDir>
#include <QDrag>
#include <QMimeData>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <sys/mount.h>

#include <memory>
#include <optional>

using namespace fixtures;
using Controller = LHFileManagerColumnBrowserViewController;
using Handler = LHFileManagerColumnBrowserViewControllerDragAndDropHandler;
using ItemPtr = LHFileURLImageBrowserItemPtr;
using Browser = LHFileSystemBrowserView;

namespace {

constexpr platform::DragOperation None = platform::DragOperationNone;
constexpr platform::DragOperation Copy = platform::DragOperationCopy;
constexpr platform::DragOperation Move = platform::DragOperationMove;

bool makeFolders(const QString &path)
{
    return QDir().mkpath(path);
}

// The handler with the drag's source given by the test (Qt tells it only for a real drag) and
// its move sound counted.
class TestHandler : public Handler
{
public:
    using Handler::Handler;
    QPointer<QObject> source;
    int soundsPlayed = 0;

protected:
    const QObject *dragSourceOfDraggingInfo(const QDropEvent *) const override { return source; }
    void playMoveFileSound() override { ++soundsPlayed; }
};

struct ColumnPane
{
    Host host;
    LHDirectoryTree::Ptr tree;
    std::unique_ptr<Controller> controller;
    TestHandler *handler = nullptr;

    explicit ColumnPane(const QString &folder)
        : tree(LHDirectoryTree::initWithRootURL(folderURL(folder)))
        , controller(std::make_unique<Controller>(tree))
    {
        tree->restoreState();
        controller->setFilemanagerViewControllerContextToken(QStringLiteral("pane"));
        controller->setIsActiveViewController(true);
        host.resize(900, 420);
        auto *layout = new QVBoxLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(controller->view());
        host.show();
        auto made = std::make_unique<TestHandler>(controller.get());
        handler = made.get();
        controller->setDragAndDropHandler(std::move(made));
    }
    ~ColumnPane()
    {
        controller.reset();
        tree->invalidateFolderWatch();
    }

    Browser *browser() const { return controller->browser(); }
    bool load(int rows)
    {
        tree->startScanning();
        return waitUntil([this, rows] {
            return !tree->isDoingHardScan() && !tree->isProcessing() &&
                browser()->numberOfRowsInColumn(0) == rows;
        });
    }
    QStringList names(qint64 column) const
    {
        QStringList shown;
        for (qint64 row = 0; row < browser()->numberOfRowsInColumn(column); ++row)
            shown << browser()->itemAtRow(row, column)->fileTitle();
        return shown;
    }
    qint64 rowOf(const QString &name, qint64 column) const { return names(column).indexOf(name); }
    // Selects the folder `name` of `column` and waits until the next column lists `rows` rows.
    bool open(const QString &name, qint64 column, int rows)
    {
        browser()->selectRow(rowOf(name, column), column);
        return waitUntil([&] {
            return browser()->lastColumn() > column &&
                browser()->numberOfRowsInColumn(column + 1) == rows;
        });
    }
    QAbstractItemView *list(qint64 column) const
    {
        return qobject_cast<QAbstractItemView *>(browser()->columnListView(column));
    }
    QPoint rowCentreInList(const QString &name, qint64 column) const
    {
        QAbstractItemView *view = list(column);
        return view->visualRect(view->model()->index(int(rowOf(name, column)), 0)).center();
    }
    QPoint rowCentre(const QString &name, qint64 column) const
    {
        return browser()->frameOfRow(rowOf(name, column), column).center();
    }
    // Begins a drag of the rows named in `column`, as the browser does.
    void beginOwnDrag(const QStringList &rows, qint64 column, QMimeData *data)
    {
        platform::IndexSet indexes;
        for (const QString &name : rows)
            indexes.addIndex(rowOf(name, column));
        handler->source = list(column);
        QVERIFY(handler->canDragRowsWithIndexes(browser(), indexes, column).value_or(false));
        QVERIFY(handler->writeRowsWithIndexes(browser(), indexes, column, data).value_or(false));
    }
};

// A drag event at `point` in the browser's coordinates.
struct Hover
{
    Hover(const QMimeData *data, const QPoint &point, Qt::KeyboardModifiers modifiers = {})
        : event(point, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, modifiers)
    { }
    QDragMoveEvent event;
};

// The simulated file-system events announced while it lives: (change type, URL).
struct EventRecorder
{
    EventRecorder()
    {
        token = LHSimulatedFSEventDirectoryChangeNotificationCenter::sharedCenter().addObserver(
            [this](const platform::Notification &notification) {
                for (const auto &change :
                     LHSimulatedFSEventDirectoryChangeNotificationCenter::changesOfNotification(
                         notification))
                    events.append({change->changeType(), change->URL()});
            });
    }
    ~EventRecorder()
    {
        LHSimulatedFSEventDirectoryChangeNotificationCenter::sharedCenter().removeObserver(token);
    }
    QList<std::pair<qint64, QUrl>> events;
    platform::ObserverToken token;
};

std::unique_ptr<QMimeData> filesData(const QList<QUrl> &urls)
{
    auto data = std::make_unique<QMimeData>();
    data->setUrls(urls);
    return data;
}

} // namespace

class TestColumnViewDragAndDrop : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void rowsThatStopTheWholeDrag_data();
    void rowsThatStopTheWholeDrag();
    void readOnlyRootOffersCopyOnlyAndTakesNoDrop();
    void foreignDragOverFileRowDropsIntoThatColumnsFolder();
    void draggedItemsOfThisProgramShowAsRows();
    void ownRowsOverThemselves();
    void ownRowsBetweenAndBelowRowsAreRefused();
    void ownDragEnteringOverItsRowReachesAFolderRow();
    void folderIntoItsOwnSubfolder_data();
    void folderIntoItsOwnSubfolder();
    void moveAtOnceBetweenColumns();
    void moveAtOnceIntoTheRootKeepsTheSelection();
    void rootOffTheStartupVolumeUsesTheMoveWindow();
    void oneItemAlreadyThereRefusesTheWholeMove();
    void clashAsksAndNeverReplacesUnasked_data();
    void clashAsksAndNeverReplacesUnasked();
    void siblingWithLongerNameIsAccepted();
    void itemsGoneBeforeTheDropAreLeftOut_data();
    void itemsGoneBeforeTheDropAreLeftOut();

private:
    QString path(const QString &relative) const { return m_dir->filePath(relative); }
    QUrl url(const QString &relative) const { return QUrl::fromLocalFile(path(relative)); }

    QTemporaryDir m_home;
    std::optional<QTemporaryDir> m_dir;
    QStringList m_alerts;
    int m_answer = platform::Alert::FirstButtonReturn;
};

void TestColumnViewDragAndDrop::initTestCase()
{
    QVERIFY(m_home.isValid());
    copyfixtures::usePrivateHome(m_home);
    platform::setBeepHandlerForTesting([] {});
    platform::Alert::setResponder([this](const platform::Alert &alert) {
        m_alerts << alert.messageText();
        return m_answer;
    });
}

void TestColumnViewDragAndDrop::init()
{
    m_dir.emplace(m_home.path() + QStringLiteral("/dnd-XXXXXX"));
    QVERIFY(m_dir->isValid());
    m_alerts.clear();
    m_answer = platform::Alert::FirstButtonReturn;
}

void TestColumnViewDragAndDrop::rowsThatStopTheWholeDrag_data()
{
    QTest::addColumn<QString>("odd");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("plain rows") << QString() << true;
    QTest::newRow("a row being copied") << u"copying.txt"_qs << false;
    QTest::newRow("a protected hidden row") << u".secret"_qs << false;
}

void TestColumnViewDragAndDrop::rowsThatStopTheWholeDrag()
{
    QFETCH(QString, odd);
    QFETCH(bool, allowed);
    QVERIFY(makeFile(path(u"a.txt"_qs)) && makeFile(path(u"copying.txt"_qs)));
    QVERIFY(makeFile(path(u".secret"_qs)));
    ColumnPane pane(m_dir->path());
    pane.controller->setAllowFileOperationsOnHiddenItems(false);
    // Every hidden item shown.
    pane.tree->setIncludeHiddenFilesPolicy(2);
    QVERIFY(pane.load(3));
    QVERIFY(pane.handler->isShowingHiddenItems());
    const ItemPtr copying = pane.browser()->itemAtRow(pane.rowOf(u"copying.txt"_qs, 0), 0);
    copying->copyingURLOperationInProgressNotification(
        {{QLatin1String(CopyFileInBackgroundFileManagerProgressReportingNSURLObjectUserInfoKey),
          copying->fileURL()},
         {QLatin1String(CopyFileInBackgroundFileManagerProgressReportingProgressValueUserInfoKey),
          0.5}});
    QVERIFY(copying->isFileURLCurrentlyBeingCopied());

    platform::IndexSet rows;
    rows.addIndex(pane.rowOf(u"a.txt"_qs, 0));
    if (!odd.isEmpty())
        rows.addIndex(pane.rowOf(odd, 0));
    QCOMPARE(pane.handler->canDragRowsWithIndexes(pane.browser(), rows, 0).value_or(false),
             allowed);

    // Every dragged row travels as its file URL, and the drag is remembered until it ends.
    QMimeData data;
    QVERIFY(pane.handler->writeRowsWithIndexes(pane.browser(), rows, 0, &data).value_or(false));
    QCOMPARE(data.urls().size(), rows.count());
    QVERIFY(data.urls().contains(url(u"a.txt"_qs)));
    QCOMPARE(pane.handler->draggingRowItems().size(), rows.count());
    QCOMPARE(pane.handler->parentColumnItemForCurrentDrag(),
             pane.browser()->parentForItemsInColumn(0));
    pane.handler->draggingSessionEnded(pane.browser(), QPoint(), Qt::IgnoreAction);
    QVERIFY(pane.handler->draggingRowItems().isEmpty());
    QVERIFY(pane.handler->draggingRowIndexes().isEmpty());
    QVERIFY(!pane.handler->parentColumnItemForCurrentDrag());
}

void TestColumnViewDragAndDrop::readOnlyRootOffersCopyOnlyAndTakesNoDrop()
{
    TmpfsMount volume;
    if (!volume.isMounted())
        QSKIP("needs root to mount a second file system");
    QVERIFY(makeFolders(volume.path() + u"/folder"_qs));
    QVERIFY(makeFile(volume.path() + u"/file.txt"_qs));
    QVERIFY(mount(nullptr, QFile::encodeName(volume.path()).constData(), nullptr,
                  MS_REMOUNT | MS_RDONLY, nullptr) == 0);
    QVERIFY(makeFile(path(u"outside.txt"_qs)));
    ColumnPane pane(volume.path());
    QVERIFY(pane.load(2));
    QVERIFY(!pane.tree->isRootURLWritable());
    QCOMPARE(pane.handler->sourceOperationMaskForDraggingContext(pane.browser(),
                                                                 Qt::CopyAction | Qt::MoveAction),
             Qt::DropActions(Qt::CopyAction));
    QVERIFY(pane.handler->ignoreModifierKeysForDraggingSession(pane.browser()).value_or(false));

    const auto data = filesData({url(u"outside.txt"_qs)});
    DragEvents drag(pane.list(0)->viewport(), data.get());
    drag.over(pane.rowCentreInList(u"folder"_qs, 0));
    QVERIFY(!drag.accepted);
    Hover hover(data.get(), pane.rowCentre(u"folder"_qs, 0), Qt::ControlModifier);
    QVERIFY(
        !pane.handler->acceptDrop(&hover.event, pane.rowOf(u"folder"_qs, 0), 0, Browser::DropOn));
    QVERIFY(QFile::exists(path(u"outside.txt"_qs)));
}

void TestColumnViewDragAndDrop::foreignDragOverFileRowDropsIntoThatColumnsFolder()
{
    QVERIFY(makeFolders(path(u"root/A"_qs)) && makeFile(path(u"root/A/file.txt"_qs)));
    QVERIFY(makeFolders(path(u"root/A/inner"_qs)) && makeFile(path(u"root/top.txt"_qs)));
    QVERIFY(writeFile(path(u"elsewhere.txt"_qs), "e"));
    ColumnPane pane(path(u"root"_qs));
    QVERIFY(pane.load(2));
    QVERIFY(pane.open(u"A"_qs, 0, 2));
    const auto data = filesData({url(u"elsewhere.txt"_qs)});

    Hover hover(data.get(), pane.rowCentre(u"file.txt"_qs, 1));
    qint64 row = pane.rowOf(u"file.txt"_qs, 1);
    qint64 column = 1;
    int operation = Browser::DropAbove;
    QCOMPARE(pane.handler->validateDrop(&hover.event, &row, &column, &operation), Move);
    QCOMPARE(row, -1);
    QCOMPARE(column, 1);
    QCOMPARE(operation, int(Browser::DropOn));

    // The same through the column's own drag events: the file lands in A, not on file.txt.
    DragEvents drag(pane.list(1)->viewport(), data.get());
    drag.over(pane.rowCentreInList(u"file.txt"_qs, 1));
    QVERIFY(drag.accepted);
    QCOMPARE(drag.action, Qt::MoveAction);
    QVERIFY(drag.drop(pane.rowCentreInList(u"file.txt"_qs, 1)));
    QCOMPARE(readFile(path(u"root/A/elsewhere.txt"_qs)), QByteArray("e"));
    QVERIFY(!QFile::exists(path(u"elsewhere.txt"_qs)));
    QVERIFY(waitUntil([&] { return pane.names(1).contains(u"elsewhere.txt"_qs); }));
}

void TestColumnViewDragAndDrop::draggedItemsOfThisProgramShowAsRows()
{
    QVERIFY(makeFolders(path(u"root/A"_qs)) && makeFile(path(u"root/A/file.txt"_qs)));
    QVERIFY(makeFile(path(u"one.txt"_qs)) && makeFile(path(u"two.txt"_qs)));
    ColumnPane pane(path(u"root"_qs));
    QVERIFY(pane.load(1));
    QVERIFY(pane.open(u"A"_qs, 0, 1));

    // A drag of another view of this program (as the icon view begins one).
    QWidget elsewhere;
    struct Source : LHDraggingSource
    {
        platform::DragOperation
        draggingSessionSourceOperationMaskForDraggingContext(LHDraggingSession *,
                                                             LHDraggingContext) override
        {
            return Copy | Move;
        }
    } source;
    QList<std::shared_ptr<LHDraggingItem>> items;
    for (const QString &name : {u"one.txt"_qs, u"two.txt"_qs}) {
        items << std::make_shared<LHDraggingItem>(LHPasteboardWriter::forURL(url(name)));
        items.last()->setDraggingFrame(QRectF(0, 0, 64, 64));
    }
    QList<QImage> images;
    LHDraggingSession::setRunnerForTesting([&](LHDraggingSession &session, QDrag &) {
        Hover hover(session.mimeData(), pane.rowCentre(u"file.txt"_qs, 1));
        images = pane.handler->giveDraggedItemsRowLikeImages(&hover.event, 1);
        return Qt::IgnoreAction;
    });
    auto *session = new LHDraggingSession(&elsewhere, &source, items, QPointF(5, 5));
    session->start();
    LHDraggingSession::setRunnerForTesting({});

    const int width = pane.browser()->frameOfColumn(1).width();
    QVERIFY(width > 0);
    QCOMPARE(images.size(), 2);
    for (const auto &item : std::as_const(items)) {
        QCOMPARE(item->draggingFrame(), QRectF(0, 0, width, Handler::DraggedRowHeight));
        const QList<LHDraggingImageComponent> components = item->imageComponents();
        QCOMPARE(components.size(), 1);
        QCOMPARE(components.first().key, QString::fromLatin1(LHDraggingImageComponentIconKey));
        QCOMPARE(components.first().contents.size(), QSize(width, Handler::DraggedRowHeight));
    }
    // Another program's drag keeps its own images.
    const auto data = filesData({url(u"one.txt"_qs)});
    Hover foreign(data.get(), pane.rowCentre(u"file.txt"_qs, 1));
    QVERIFY(pane.handler->giveDraggedItemsRowLikeImages(&foreign.event, 1).isEmpty());
}

void TestColumnViewDragAndDrop::ownRowsOverThemselves()
{
    QVERIFY(makeFolders(path(u"root/A"_qs)) && makeFolders(path(u"root/B"_qs)));
    QVERIFY(makeFile(path(u"root/c.txt"_qs)));
    ColumnPane pane(path(u"root"_qs));
    QVERIFY(pane.load(3));
    QMimeData data;
    pane.beginOwnDrag({u"A"_qs, u"c.txt"_qs}, 0, &data);
    const qint64 rowA = pane.rowOf(u"A"_qs, 0);
    {
        Hover hover(&data, pane.rowCentre(u"A"_qs, 0));
        qint64 row = rowA, column = 0;
        int operation = Browser::DropOn;
        QCOMPARE(pane.handler->validateDrop(&hover.event, &row, &column, &operation), None);
    }
    {
        // With Ctrl the rows are duplicated into their own folder.
        Hover hover(&data, pane.rowCentre(u"A"_qs, 0), Qt::ControlModifier);
        qint64 row = rowA, column = 0;
        int operation = Browser::DropOn;
        QCOMPARE(pane.handler->validateDrop(&hover.event, &row, &column, &operation), Copy);
        QCOMPARE(row, -1);
    }
    {
        // Onto a folder row that is not dragged they move.
        Hover hover(&data, pane.rowCentre(u"B"_qs, 0));
        qint64 row = pane.rowOf(u"B"_qs, 0), column = 0;
        int operation = Browser::DropOn;
        QCOMPARE(pane.handler->validateDrop(&hover.event, &row, &column, &operation), Move);
    }
}

void TestColumnViewDragAndDrop::ownRowsBetweenAndBelowRowsAreRefused()
{
    QVERIFY(makeFolders(path(u"root/A"_qs)) && makeFolders(path(u"root/B"_qs)));
    QVERIFY(makeFolders(path(u"root/Z"_qs)));
    ColumnPane pane(path(u"root"_qs));
    QVERIFY(pane.load(3));
    QMimeData data;
    const qint64 last = pane.browser()->numberOfRowsInColumn(0) - 1;
    const QString lastName = pane.names(0).at(last);
    const QString dragged = pane.names(0).at(0);
    const QString other = pane.names(0).at(1);
    pane.beginOwnDrag({dragged}, 0, &data);
    const QRect lastFrame = pane.browser()->frameOfRow(last, 0);
    struct Case
    {
        const char *what;
        QPoint point;
        qint64 row;
        int operation;
        platform::DragOperation expected;
    };
    const Case cases[] = {
        {"above a folder row", pane.rowCentre(other, 0), pane.rowOf(other, 0), Browser::DropAbove,
         None},
        {"below the last row", lastFrame.center() + QPoint(0, lastFrame.height() * 3), last,
         Browser::DropOn, None},
        {"on the last row", lastFrame.center(), last, Browser::DropOn, Move},
    };
    for (const Case &each : cases) {
        Hover hover(&data, each.point);
        qint64 row = each.row, column = 0;
        int operation = each.operation;
        QCOMPARE(pane.handler->validateDrop(&hover.event, &row, &column, &operation),
                 each.expected);
    }
    // The browser tells a hover near a row's top edge from one on it.
    DragEvents drag(pane.list(0)->viewport(), &data);
    drag.over(pane.rowCentreInList(other, 0) - QPoint(0, pane.browser()->rowHeight() / 2 - 1));
    QVERIFY(!drag.accepted);
    drag.over(pane.rowCentreInList(other, 0));
    QVERIFY(drag.accepted);
}

void TestColumnViewDragAndDrop::ownDragEnteringOverItsRowReachesAFolderRow()
{
    QVERIFY(makeFolders(path(u"root/B"_qs)) && writeFile(path(u"root/c.txt"_qs), "c"));
    ColumnPane pane(path(u"root"_qs));
    QVERIFY(pane.load(2));
    QMimeData data;
    pane.beginOwnDrag({u"c.txt"_qs}, 0, &data);
    // The drag starts over its own row, which takes no drop. The column still takes the entry,
    // without which Qt sends it none of the moves that follow.
    DragEvents drag(pane.list(0)->viewport(), &data);
    drag.enter(pane.rowCentreInList(u"c.txt"_qs, 0));
    QVERIFY(drag.accepted);
    drag.move(pane.rowCentreInList(u"c.txt"_qs, 0));
    QVERIFY(!drag.accepted);
    drag.move(pane.rowCentreInList(u"B"_qs, 0));
    QVERIFY(drag.accepted);
    QVERIFY(drag.drop(pane.rowCentreInList(u"B"_qs, 0)));
    QVERIFY(waitUntil([&] { return QFile::exists(path(u"root/B/c.txt"_qs)); }));
    QVERIFY(!QFile::exists(path(u"root/c.txt"_qs)));
}

void TestColumnViewDragAndDrop::folderIntoItsOwnSubfolder_data()
{
    QTest::addColumn<bool>("fromSelf");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("moved from its own column") << true << int(Qt::NoModifier);
    QTest::newRow("copied from its own column") << true << int(Qt::ControlModifier);
    QTest::newRow("copied from another pane") << false << int(Qt::ControlModifier);
    QTest::newRow("moved from another pane") << false << int(Qt::NoModifier);
}

void TestColumnViewDragAndDrop::folderIntoItsOwnSubfolder()
{
    QFETCH(bool, fromSelf);
    QFETCH(int, modifiers);
    QVERIFY(makeFolders(path(u"root/A/sub"_qs)) && makeFile(path(u"root/A/sub/f.txt"_qs)));
    ColumnPane pane(path(u"root"_qs));
    QVERIFY(pane.load(1));
    QVERIFY(pane.open(u"A"_qs, 0, 1));
    QMimeData data;
    if (fromSelf)
        pane.beginOwnDrag({u"A"_qs}, 0, &data);
    else
        data.setUrls({url(u"root/A"_qs)});
    Hover hover(&data, pane.rowCentre(u"sub"_qs, 1), Qt::KeyboardModifiers(modifiers));
    qint64 row = pane.rowOf(u"sub"_qs, 1), column = 1;
    int operation = Browser::DropOn;
    QCOMPARE(pane.handler->validateDrop(&hover.event, &row, &column, &operation), None);
    // Acceptance refuses it too, whatever validation said.
    QVERIFY(!pane.handler->acceptDrop(&hover.event, pane.rowOf(u"sub"_qs, 1), 1, Browser::DropOn));
    QVERIFY(QFileInfo(path(u"root/A/sub"_qs)).isDir());
    QVERIFY(!QFile::exists(path(u"root/A/sub/A"_qs)));
}

void TestColumnViewDragAndDrop::moveAtOnceBetweenColumns()
{
    QVERIFY(makeFolders(path(u"root/P/A"_qs)) && makeFolders(path(u"root/P/B"_qs)));
    QVERIFY(writeFile(path(u"root/P/A/one.txt"_qs), "1") &&
            writeFile(path(u"root/P/A/two.txt"_qs), "2"));
    QVERIFY(makeFile(path(u"root/P/A/stays.txt"_qs)) && makeFolders(path(u"root/P/A/sub"_qs)));
    ColumnPane pane(path(u"root"_qs));
    QVERIFY(pane.load(1));
    QVERIFY(!pane.tree->doesRootRecommendBackgroundQueueForFileOperations());
    QVERIFY(pane.open(u"P"_qs, 0, 2));
    QVERIFY(pane.open(u"A"_qs, 1, 4));

    EventRecorder recorder;
    const auto &events = recorder.events;

    QMimeData data;
    pane.beginOwnDrag({u"one.txt"_qs, u"sub"_qs, u"two.txt"_qs}, 2, &data);
    // Into the folder column 1 lists, below its rows.
    const QRect column1 = pane.browser()->frameOfColumn(1);
    Hover hover(&data, QPoint(column1.center().x(), column1.bottom() - 5));
    qint64 row = -1, column = 1;
    int operation = Browser::DropOn;
    QCOMPARE(pane.handler->validateDrop(&hover.event, &row, &column, &operation), Move);
    QVERIFY(pane.handler->acceptDrop(&hover.event, row, column, operation));

    QCOMPARE(readFile(path(u"root/P/one.txt"_qs)), QByteArray("1"));
    QCOMPARE(readFile(path(u"root/P/two.txt"_qs)), QByteArray("2"));
    QCOMPARE(pane.handler->soundsPlayed, 1);
    // Both columns at once, the selection untouched.
    QCOMPARE(pane.names(2), QStringList {u"stays.txt"_qs});
    QVERIFY(pane.names(1).contains(u"one.txt"_qs));
    QVERIFY(pane.names(1).contains(u"two.txt"_qs));
    QVERIFY(pane.names(1).contains(u"sub"_qs));
    QCOMPARE(pane.browser()->selectedColumn(), 1);
    QCOMPARE(pane.browser()->itemAtRow(pane.browser()->selectedRowInColumn(1), 1)->fileTitle(),
             u"A"_qs);
    QCOMPARE(pane.browser()->itemAtRow(pane.browser()->selectedRowInColumn(0), 0)->fileTitle(),
             u"P"_qs);
    QVERIFY(pane.handler->draggingRowIndexes().isEmpty());
    // Every watcher hears of the move after the view changed.
    QVERIFY(waitUntil([&] { return events.size() >= 4; }));
    QVERIFY(
        events.contains({LHDirectoryWatcherChangeTypeFileRemoved, url(u"root/P/A/one.txt"_qs)}));
    QVERIFY(events.contains({LHDirectoryWatcherChangeTypeFileAdded, url(u"root/P/one.txt"_qs)}));

    QCOMPARE(pane.host.manager.undoStackLocal().size(), 1);
    pane.host.manager.undo();
    QVERIFY(waitUntil([&] {
        return QFile::exists(path(u"root/P/A/one.txt"_qs)) &&
            QFile::exists(path(u"root/P/A/two.txt"_qs)) && QFile::exists(path(u"root/P/A/sub"_qs));
    }));
    QVERIFY(!QFile::exists(path(u"root/P/one.txt"_qs)));
    QVERIFY(!QFile::exists(path(u"root/P/two.txt"_qs)));
}

void TestColumnViewDragAndDrop::moveAtOnceIntoTheRootKeepsTheSelection()
{
    QVERIFY(makeFolders(path(u"root/A"_qs)) && makeFolders(path(u"root/B"_qs)));
    QVERIFY(writeFile(path(u"root/A/one.txt"_qs), "1") && makeFile(path(u"root/A/stays.txt"_qs)));
    ColumnPane pane(path(u"root"_qs));
    QVERIFY(pane.load(2));
    QVERIFY(pane.open(u"A"_qs, 0, 2));
    QMimeData data;
    pane.beginOwnDrag({u"one.txt"_qs}, 1, &data);
    const QRect column0 = pane.browser()->frameOfColumn(0);
    Hover hover(&data, QPoint(column0.center().x(), column0.bottom() - 5));
    qint64 row = -1, column = 0;
    int operation = Browser::DropOn;
    QCOMPARE(pane.handler->validateDrop(&hover.event, &row, &column, &operation), Move);
    QVERIFY(pane.handler->acceptDrop(&hover.event, row, column, operation));
    QCOMPARE(readFile(path(u"root/one.txt"_qs)), QByteArray("1"));
    QVERIFY(pane.names(0).contains(u"one.txt"_qs));
    QCOMPARE(pane.browser()->itemAtRow(pane.browser()->selectedRowInColumn(0), 0)->fileTitle(),
             u"A"_qs);
    QVERIFY(waitUntil([&] { return pane.names(1) == QStringList {u"stays.txt"_qs}; }));
}

void TestColumnViewDragAndDrop::rootOffTheStartupVolumeUsesTheMoveWindow()
{
    TmpfsMount volume;
    if (!volume.isMounted())
        QSKIP("needs root to mount a second file system");
    QVERIFY(makeFolders(volume.path() + u"/B"_qs));
    QVERIFY(writeFile(path(u"moved.txt"_qs), "m"));
    ColumnPane pane(volume.path());
    QVERIFY(pane.load(1));
    QVERIFY(pane.tree->doesRootRecommendBackgroundQueueForFileOperations());
    const auto data = filesData({url(u"moved.txt"_qs)});
    Hover hover(data.get(), pane.rowCentre(u"B"_qs, 0), Qt::ShiftModifier);
    qint64 row = pane.rowOf(u"B"_qs, 0), column = 0;
    int operation = Browser::DropOn;
    QCOMPARE(pane.handler->validateDrop(&hover.event, &row, &column, &operation), Move);
    QVERIFY(pane.handler->acceptDrop(&hover.event, row, column, operation));
    // The move window does it in the background; nothing moved at once.
    QCOMPARE(pane.handler->soundsPlayed, 0);
    QVERIFY(waitUntil([&] { return readFile(volume.path() + u"/B/moved.txt"_qs) == "m"; }));
    QVERIFY(waitUntil([&] { return !QFile::exists(path(u"moved.txt"_qs)); }));
}

void TestColumnViewDragAndDrop::oneItemAlreadyThereRefusesTheWholeMove()
{
    QVERIFY(makeFolders(path(u"root/B"_qs)) && makeFile(path(u"root/B/there.txt"_qs)));
    QVERIFY(makeFile(path(u"new.txt"_qs)));
    ColumnPane pane(path(u"root"_qs));
    QVERIFY(pane.load(1));
    const auto data = filesData({url(u"new.txt"_qs), url(u"root/B/there.txt"_qs)});
    Hover hover(data.get(), pane.rowCentre(u"B"_qs, 0));
    QVERIFY(!pane.handler->acceptDrop(&hover.event, pane.rowOf(u"B"_qs, 0), 0, Browser::DropOn));
    QVERIFY(QFile::exists(path(u"new.txt"_qs)));
    QVERIFY(!QFile::exists(path(u"root/B/new.txt"_qs)));
    QCOMPARE(pane.handler->soundsPlayed, 0);
    QVERIFY(pane.host.manager.undoStackLocal().isEmpty());
}

void TestColumnViewDragAndDrop::clashAsksAndNeverReplacesUnasked_data()
{
    QTest::addColumn<bool>("replace");
    QTest::newRow("stop") << false;
    QTest::newRow("replace") << true;
}

void TestColumnViewDragAndDrop::clashAsksAndNeverReplacesUnasked()
{
    QFETCH(bool, replace);
    m_answer = replace ? platform::Alert::SecondButtonReturn : platform::Alert::FirstButtonReturn;
    QVERIFY(makeFolders(path(u"root/B"_qs)) && writeFile(path(u"root/B/x.txt"_qs), "old"));
    QVERIFY(makeFolders(path(u"source"_qs)) && writeFile(path(u"source/x.txt"_qs), "new"));
    ColumnPane pane(path(u"root"_qs));
    QVERIFY(pane.load(1));
    QVERIFY(pane.open(u"B"_qs, 0, 1));
    EventRecorder recorder;
    const auto &events = recorder.events;
    const auto data = filesData({url(u"source/x.txt"_qs)});
    Hover hover(data.get(), pane.rowCentre(u"B"_qs, 0));
    QVERIFY(pane.handler->acceptDrop(&hover.event, pane.rowOf(u"B"_qs, 0), 0, Browser::DropOn));
    QCOMPARE(m_alerts.size(), 1);
    QCOMPARE(readFile(path(u"root/B/x.txt"_qs)), QByteArray(replace ? "new" : "old"));
    QCOMPARE(QFile::exists(path(u"source/x.txt"_qs)), !replace);
    QCOMPARE(pane.host.manager.undoStackLocal().size(), replace ? 1 : 0);
    QCOMPARE(pane.handler->soundsPlayed, 0);
    if (replace) {
        // Its source is announced as gone; no new item, no created event, no second row.
        QVERIFY(waitUntil([&] { return !events.isEmpty(); }));
        QVERIFY(
            events.contains({LHDirectoryWatcherChangeTypeFileRemoved, url(u"source/x.txt"_qs)}));
        for (const auto &event : std::as_const(events))
            QVERIFY(event.first != LHDirectoryWatcherChangeTypeFileAdded);
        QCOMPARE(pane.names(1), QStringList {u"x.txt"_qs});
    }
}

void TestColumnViewDragAndDrop::siblingWithLongerNameIsAccepted()
{
    QVERIFY(makeFolders(path(u"x/ab"_qs)) && makeFile(path(u"x/ab/in.txt"_qs)));
    QVERIFY(makeFolders(path(u"x/abc"_qs)));
    ColumnPane pane(path(u"x"_qs));
    QVERIFY(pane.load(2));
    const auto data = filesData({url(u"x/ab"_qs)});
    Hover hover(data.get(), pane.rowCentre(u"abc"_qs, 0));
    qint64 row = pane.rowOf(u"abc"_qs, 0), column = 0;
    int operation = Browser::DropOn;
    QCOMPARE(pane.handler->validateDrop(&hover.event, &row, &column, &operation), Move);
    QVERIFY(pane.handler->acceptDrop(&hover.event, row, column, operation));
    QVERIFY(QFile::exists(path(u"x/abc/ab/in.txt"_qs)));
    QVERIFY(!QFile::exists(path(u"x/ab"_qs)));
}

void TestColumnViewDragAndDrop::itemsGoneBeforeTheDropAreLeftOut_data()
{
    QTest::addColumn<QStringList>("gone");
    QTest::addColumn<bool>("copy");
    QTest::newRow("move at once, one of two gone") << QStringList {u"a.txt"_qs} << false;
    QTest::newRow("move at once, both gone") << QStringList {u"a.txt"_qs, u"b.txt"_qs} << false;
    QTest::newRow("copy, both gone") << QStringList {u"a.txt"_qs, u"b.txt"_qs} << true;
}

void TestColumnViewDragAndDrop::itemsGoneBeforeTheDropAreLeftOut()
{
    QFETCH(QStringList, gone);
    QFETCH(bool, copy);
    QVERIFY(makeFolders(path(u"root/B"_qs)));
    QVERIFY(makeFile(path(u"a.txt"_qs)) && makeFile(path(u"b.txt"_qs)));
    ColumnPane pane(path(u"root"_qs));
    QVERIFY(pane.load(1));
    const auto data = filesData({url(u"a.txt"_qs), url(u"b.txt"_qs)});
    for (const QString &name : std::as_const(gone))
        QVERIFY(QFile::remove(path(name)));
    Hover hover(data.get(), pane.rowCentre(u"B"_qs, 0),
                copy ? Qt::ControlModifier : Qt::NoModifier);
    const bool anyLeft = gone.size() < 2;
    QCOMPARE(pane.handler->acceptDrop(&hover.event, pane.rowOf(u"B"_qs, 0), 0, Browser::DropOn),
             anyLeft);
    // Nothing is said of the items that went away meanwhile.
    QVERIFY(m_alerts.isEmpty());
    QCOMPARE(QFile::exists(path(u"root/B/b.txt"_qs)), anyLeft);
    QVERIFY(!QFile::exists(path(u"root/B/a.txt"_qs)));
    QCOMPARE(pane.host.manager.undoStackLocal().size(), anyLeft ? 1 : 0);
    QCOMPARE(pane.handler->soundsPlayed, anyLeft ? 1 : 0);
}

QTEST_MAIN(TestColumnViewDragAndDrop)
#include "tst_lhfilemanagercolumnviewdraganddrop.moc"
