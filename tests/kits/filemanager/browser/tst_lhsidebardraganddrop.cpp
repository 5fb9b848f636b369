/*
 * Sends synthetic drags to the sidebar and checks which ones it takes, what action it offers, and
 * what ends up among the favourites or on disk. A typical test creates folders and favourites
 * through the shared fixture, shows one or two sidebars over the same sections, then hovers and
 * drops on the outline's viewport. Drags of a favourite also need the handler's own data and a
 * session begun before the hover and ended after the drop, while drags from outside need just a
 * list of URLs. Moves and copies finish after the drop returns, so those tests wait for a visible
 * result before they compare.
 */
#include "SidebarTestFixture.h"

#include "support/ByteNamedFolder.h"
#include "support/DragEvents.h"

#include "filemanager/browser/LHSidebarFileManagerViewControllerDragAndDropHandler.h"
#include "filemanager/operations/LHCopyFilesProgressWindowController.h"

#include "platform/desktop/Alert.h"

#include <QMimeData>
#include <QSignalSpy>

using namespace sidebartest;
using fixtures::DragEvents;

namespace {

// Stands for a drag from another program, which brings URLs and no favourite format. DragEvents
// gets a bare pointer to the result, so the caller keeps it alive for as long as the drag is used.
std::unique_ptr<QMimeData> urlData(const QList<QUrl> &urls)
{
    auto data = std::make_unique<QMimeData>();
    data->setUrls(urls);
    return data;
}

// Titles in the section's order, so one comparison checks both the members and their places.
QStringList namesOf(const LHSidebarFileManagerListSection &section)
{
    QStringList names;
    for (quint64 i = 0; i < section.count(); ++i)
        names.append(section.childAtIndex(qint64(i))->title());
    return names;
}

} // namespace

class TestLHSidebarDragAndDrop : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_fixture.setUpOnce()); }
    void cleanupTestCase() { m_fixture.tearDownOnce(); }
    void init()
    {
        QVERIFY(m_fixture.setUp());
        // The same test object runs all the functions, so alerts from the one before have to go.
        m_alerts.clear();
        // Records an alert as "message|informative text" and answers with the first button, so
        // that no alert waits for a click.
        platform::Alert::setResponder([this](const platform::Alert &alert) {
            m_alerts.append(alert.messageText() + QLatin1Char('|') + alert.informativeText());
            return int(platform::Alert::FirstButtonReturn);
        });
    }
    void cleanup()
    {
        // The installed lambda captures this object and writes to m_alerts, so it is taken out
        // again after each test.
        platform::Alert::setResponder({});
        m_fixture.tearDown();
    }

    void reorderingFavorites_data();
    void reorderingFavorites();
    void favoriteGoesNowhereElse_data();
    void favoriteGoesNowhereElse();
    void foldersFromOutsideAreAdded();
    void oneUnfitItemRefusesTheWholeDrag_data();
    void oneUnfitItemRefusesTheWholeDrag();
    void onlyExistingLocalItemsAreTaken();
    void byteNamedItemsAreTakenByTheirBytes_data();
    void byteNamedItemsAreTakenByTheirBytes();
    void dropIntoEmptyFavorites();
    void volumesTakeNothing();
    void filesDroppedOnAFavoriteMove();
    void filesDroppedWithCtrlAreCopied();
    void anItemWhoseNameIsTakenStaysAndIsNamed();
    void dropOnAFavoriteComparesWholePathComponents_data();
    void dropOnAFavoriteComparesWholePathComponents();
    void favoriteTypeOfAnotherProcessIsIgnored();

private:
    // A point of the outline where a drop goes between the section's rows, before `index`.
    QPoint between(const ShownSidebar &shown, const LHSidebarOutlineItem &section, qint64 index);
    // The middle of a row means a drop on the folder itself, where a point from between() near a
    // row's edge means a place in the list.
    QPoint onRow(const ShownSidebar &shown, const QUrl &url)
    {
        return shown.centreOfRow(shown.rowOfURL(url));
    }

    // Set up once for the whole run, then filled and emptied around each test by init and cleanup.
    Fixture m_fixture;
    QStringList m_alerts;
};

// With favourites A, B and C, index 1 gives a point one pixel below B's top edge. Index 3 has no
// row of its own and gives one a pixel above C's bottom edge.
QPoint TestLHSidebarDragAndDrop::between(const ShownSidebar &shown,
                                         const LHSidebarOutlineItem &section, qint64 index)
{
    // The section has to be a list section with at least one child, since neither the cast nor the
    // last item is checked.
    const auto list = std::dynamic_pointer_cast<LHSidebarFileManagerListSection>(section);
    LHSidebarFileManagerOutlineView *outline = shown.outline();
    if (index < qint64(list->count())) {
        const QRect row = outline->rectOfRow(outline->rowForItem(list->childAtIndex(index).get()));
        return QPoint(row.center().x(), row.top() + 1);
    }
    const QRect last = outline->rectOfRow(outline->rowForItem(list->lastItem().get()));
    return QPoint(last.center().x(), last.bottom() - 1);
}

void TestLHSidebarDragAndDrop::reorderingFavorites_data()
{
    // The index counts places while the dragged favourite is still in the list. B sits at 1, so
    // both 1 (before itself) and 2 (after itself) leave the order alone, and 3 puts it behind C.
    QTest::addColumn<QString>("dragged");
    QTest::addColumn<int>("index");
    QTest::addColumn<QStringList>("order");
    const QStringList unchanged {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    QTest::newRow("just before itself") << QStringLiteral("B") << 1 << unchanged;
    QTest::newRow("just after itself") << QStringLiteral("B") << 2 << unchanged;
    QTest::newRow("to the end") << QStringLiteral("B") << 3
                                << QStringList {QStringLiteral("A"), QStringLiteral("C"),
                                                QStringLiteral("B")};
    QTest::newRow("last to the end") << QStringLiteral("C") << 3 << unchanged;
    QTest::newRow("to the start") << QStringLiteral("C") << 0
                                  << QStringList {QStringLiteral("C"), QStringLiteral("A"),
                                                  QStringLiteral("B")};
}

// Drags one of A, B and C to a place in the list with two sidebars open, to show that a real
// change reaches both and that a drop without effect reloads neither.
void TestLHSidebarDragAndDrop::reorderingFavorites()
{
    QFETCH(QString, dragged);
    QFETCH(int, index);
    QFETCH(QStringList, order);
    for (const QString &name : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")})
        m_fixture.addFavorite(name);
    ShownSidebar shown(m_fixture.sections);
    ShownSidebar other(m_fixture.sections);
    // Both outlines are already built here, so the spies count just the resets caused by the drop.
    QSignalSpy reloads(shown.outline()->model(), &QAbstractItemModel::modelReset);
    QSignalSpy otherReloads(other.outline()->model(), &QAbstractItemModel::modelReset);

    const LHSidebarOutlineItem item =
        m_fixture.sections->itemForURL(m_fixture.dir->folderURL(dragged));
    LHSidebarFileManagerViewControllerDragAndDropHandler *handler =
        shown.sidebar->dragAndDropHandler();
    // The caller owns the data the handler creates, and it has to outlive the DragEvents below.
    const std::unique_ptr<QMimeData> data(handler->pasteboardWriterForItem(shown.outline(), item));
    QVERIFY(data);
    QVERIFY(
        data->hasFormat(QString::fromLatin1(LHSidebarFileManagerOutlineView::FavoriteMimeType)));
    // Without URLs a receiver can't mistake the dragged favourite for a drag of the folder itself.
    QVERIFY(!data->hasUrls());
    // Has to come before the hover: from here on the handler knows which item is dragged and which
    // section it comes from.
    handler->draggingSessionWillBegin(shown.outline(), {item});
    QCOMPARE(handler->parentForDraggingItem(), LHSidebarOutlineItem(m_fixture.favorites));

    DragEvents drag(shown.outline()->viewport(), data.get(), Qt::MoveAction);
    const QPoint point = between(shown, m_fixture.favorites, index);
    drag.over(point);
    // Every place between favourites is offered; the drop decides.
    QVERIFY(drag.accepted);
    QCOMPARE(drag.action, Qt::MoveAction);
    const bool moved = drag.drop(point);
    // Ends the session even when the drop changed nothing, and must leave no dragged item behind
    // for the next drag.
    handler->draggingSessionEnded(shown.outline(), drag.action);
    QVERIFY(!handler->draggingItem());

    QCOMPARE(namesOf(*m_fixture.favorites), order);
    // Derived from the expected order: "to the end" gives A, C, B, so the drop must report true
    // and each model reset once. "just after itself" gives A, B, C, so false and no reset.
    const bool changes =
        order != QStringList {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    QCOMPARE(moved, changes);
    QCOMPARE(reloads.size(), changes ? 1 : 0);
    QCOMPARE(otherReloads.size(), changes ? 1 : 0);
    // The other sidebar shows the new order too.
    for (int i = 0; i < order.size(); ++i)
        QCOMPARE(other.outline()->itemAtRow(i + 1)->title(), order.at(i));
}

void TestLHSidebarDragAndDrop::favoriteGoesNowhereElse_data()
{
    // Names a place instead of a point, because the coordinates are known only once the sidebar is
    // shown.
    QTest::addColumn<QString>("where");
    QTest::newRow("onto a favourite") << QStringLiteral("row");
    QTest::newRow("between volumes") << QStringLiteral("devices");
    QTest::newRow("top level") << QStringLiteral("top");
    QTest::newRow("onto the section") << QStringLiteral("section");
}

void TestLHSidebarDragAndDrop::favoriteGoesNowhereElse()
{
    QFETCH(QString, where);
    const QUrl a = m_fixture.addFavorite(QStringLiteral("A"));
    const QUrl b = m_fixture.addFavorite(QStringLiteral("B"));
    // Two volumes are needed so that index 1 lies between two rows.
    QVERIFY(m_fixture.showVolumes({QStringLiteral("One"), QStringLiteral("Two")}));
    ShownSidebar shown(m_fixture.sections);
    const LHSidebarOutlineItem item = m_fixture.sections->itemForURL(a);
    auto *handler = shown.sidebar->dragAndDropHandler();
    const std::unique_ptr<QMimeData> data(handler->pasteboardWriterForItem(shown.outline(), item));
    handler->draggingSessionWillBegin(shown.outline(), {item});

    // The first three places are a row's middle, an edge between rows and a spot one pixel below
    // the viewport's top; the last is row 0, the header of the favourites.
    QPoint point;
    if (where == QLatin1String("row"))
        point = onRow(shown, b);
    else if (where == QLatin1String("devices"))
        point = between(shown, m_fixture.sections->mountedVolumesSection(), 1);
    else if (where == QLatin1String("top"))
        point = QPoint(20, 1);
    else
        point = shown.centreOfRow(0);
    DragEvents drag(shown.outline()->viewport(), data.get(), Qt::MoveAction);
    drag.over(point);
    QVERIFY(!drag.accepted);
    // Drops in spite of the refused hover, to show that the drop refuses by itself too.
    QVERIFY(!drag.drop(point));
    // A drag that nobody took ends with IgnoreAction.
    handler->draggingSessionEnded(shown.outline(), Qt::IgnoreAction);
    QCOMPARE(namesOf(*m_fixture.favorites),
             (QStringList {QStringLiteral("A"), QStringLiteral("B")}));
}

// Folders dropped at index 1 go in behind A and keep their order in the drag, so A, B, C becomes
// A, X, Y, B, C.
void TestLHSidebarDragAndDrop::foldersFromOutsideAreAdded()
{
    for (const QString &name : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")})
        m_fixture.addFavorite(name);
    QVERIFY(m_fixture.dir->folder(QStringLiteral("outside/X")));
    QVERIFY(m_fixture.dir->folder(QStringLiteral("outside/Y")));
    ShownSidebar shown(m_fixture.sections);
    ShownSidebar other(m_fixture.sections);
    const auto data = urlData({m_fixture.dir->url(QStringLiteral("outside/X")),
                               m_fixture.dir->url(QStringLiteral("outside/Y"))});
    DragEvents drag(shown.outline()->viewport(), data.get());
    const QPoint point = between(shown, m_fixture.favorites, 1);
    drag.over(point);
    QVERIFY(drag.accepted);
    QVERIFY(drag.drop(point));
    const QStringList expected {QStringLiteral("A"), QStringLiteral("X"), QStringLiteral("Y"),
                                QStringLiteral("B"), QStringLiteral("C")};
    QCOMPARE(namesOf(*m_fixture.favorites), expected);
    // The drag carried the result of url(), but the favourite is stored in the folder form that
    // folderURL() gives.
    QCOMPARE(m_fixture.favorites->childAtIndex(1)->fileURL(),
             m_fixture.dir->folderURL(QStringLiteral("outside/X")));
    // Row 0 is the section's header, so favourite i is at row i + 1.
    for (int i = 0; i < expected.size(); ++i) {
        QCOMPARE(shown.outline()->itemAtRow(i + 1)->title(), expected.at(i));
        QCOMPARE(other.outline()->itemAtRow(i + 1)->title(), expected.at(i));
    }
    // Nothing was moved by adding favourites.
    QVERIFY(QFileInfo(m_fixture.dir->path(QStringLiteral("outside/X"))).isDir());
}

void TestLHSidebarDragAndDrop::oneUnfitItemRefusesTheWholeDrag_data()
{
    // Dragged together with the folder X, which would be accepted alone, so a refusal can come
    // only from this item.
    QTest::addColumn<QString>("unfit");
    QTest::newRow("a file") << QStringLiteral("outside/notes.txt");
    QTest::newRow("a package") << QStringLiteral("outside/Letter.rtfd");
    QTest::newRow("a folder already shown") << QStringLiteral("A");
}

void TestLHSidebarDragAndDrop::oneUnfitItemRefusesTheWholeDrag()
{
    QFETCH(QString, unfit);
    m_fixture.addFavorite(QStringLiteral("A"));
    QVERIFY(m_fixture.dir->folder(QStringLiteral("outside/X")));
    QVERIFY(m_fixture.dir->file(QStringLiteral("outside/notes.txt"), "text"));
    // On disk a package is a directory, so a plain check for a directory would let it in.
    QVERIFY(m_fixture.dir->folder(QStringLiteral("outside/Letter.rtfd")));
    QVERIFY(m_fixture.dir->file(QStringLiteral("outside/Letter.rtfd/TXT.rtf"), "{\\rtf1}"));
    ShownSidebar shown(m_fixture.sections);
    const auto data =
        urlData({m_fixture.dir->url(QStringLiteral("outside/X")), m_fixture.dir->url(unfit)});
    DragEvents drag(shown.outline()->viewport(), data.get());
    const QPoint point = between(shown, m_fixture.favorites, 1);
    drag.over(point);
    QVERIFY(!drag.accepted);
    QVERIFY(!drag.drop(point));
    // X isn't added either: a drag is taken whole or not at all.
    QCOMPARE(namesOf(*m_fixture.favorites), QStringList {QStringLiteral("A")});
}

// URLs that don't lead to an existing local item are left out and the rest is still taken, unlike
// an existing but unfit item, which refuses the whole drag.
void TestLHSidebarDragAndDrop::onlyExistingLocalItemsAreTaken()
{
    m_fixture.addFavorite(QStringLiteral("A"));
    QVERIFY(m_fixture.dir->folder(QStringLiteral("outside/X")));
    ShownSidebar shown(m_fixture.sections);
    // The first four fail for one reason each: not a file URL, a file on another host, a relative
    // path, and a folder that doesn't exist. Only the last one is usable.
    const QList<QUrl> offered {
        QUrl(QStringLiteral("https://example.org/folder/")),
        QUrl(QStringLiteral("file://otherhost") + m_fixture.dir->path(QStringLiteral("outside/X"))),
        QUrl(QStringLiteral("file:relative/folder")),
        m_fixture.dir->url(QStringLiteral("outside/gone")),
        m_fixture.dir->url(QStringLiteral("outside/X"))};
    auto data = urlData(offered);
    // Checks the filter by itself before the drag relies on it. The folder comes back in its
    // folder form, not as it was dropped.
    QCOMPARE(LHSidebarFileManagerViewControllerDragAndDropHandler::fileURLsOfDraggingPasteboard(
                 data.get()),
             QList<QUrl> {m_fixture.dir->folderURL(QStringLiteral("outside/X"))});
    DragEvents drag(shown.outline()->viewport(), data.get());
    const QPoint point = between(shown, m_fixture.favorites, 1);
    drag.over(point);
    QVERIFY(drag.drop(point));
    QCOMPARE(namesOf(*m_fixture.favorites),
             (QStringList {QStringLiteral("A"), QStringLiteral("X")}));

    // Nothing usable at all: refused.
    data = urlData(offered.mid(0, 4));
    // The new data leaves out X. Assigning it has freed the data of the earlier drag, so that one
    // must not be used again and a new one is made.
    DragEvents nothing(shown.outline()->viewport(), data.get());
    nothing.over(point);
    QVERIFY(!nothing.accepted);
}

void TestLHSidebarDragAndDrop::dropIntoEmptyFavorites()
{
    QVERIFY(m_fixture.dir->folder(QStringLiteral("outside/X")));
    ShownSidebar shown(m_fixture.sections);
    // With no favourites the section shows a placeholder in row 1, right under its header. It is a
    // row of the outline but not a child of the section.
    const LHSidebarOutlineItem placeholder = shown.sidebar->emptyPlaceholderItem();
    QVERIFY(placeholder);
    QCOMPARE(shown.outline()->rowForItem(placeholder), 1);
    const auto data = urlData({m_fixture.dir->url(QStringLiteral("outside/X"))});

    // Proposed on the placeholder itself: retargeted to the section's start, and refused.
    auto *handler = shown.sidebar->dragAndDropHandler();
    // validateDrop is called directly here, to see how it changes the proposed place, which a drag
    // through the outline doesn't show.
    QDropEvent proposal(QPointF(1, 1), Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton,
                        {});
    // Both are passed in and changed by the call. An index of -1 proposes a drop on the item
    // itself and not between its children.
    LHSidebarOutlineItem item = placeholder;
    qint64 index = -1;
    QCOMPARE(handler->validateDrop(shown.outline(), &proposal, item, index),
             platform::DragOperationNone);
    // The new place must be set even though the answer is a refusal.
    QCOMPARE(item, LHSidebarOutlineItem(m_fixture.favorites));
    QCOMPARE(index, 0);
    // Between the rows of an empty section, past its start: the drop goes to index 0.
    item = m_fixture.favorites;
    // The placeholder takes up a row, so index 1 can be proposed although the section has no
    // children. It must come back as 0, the only valid place for an insertion.
    index = 1;
    QCOMPARE(handler->validateDrop(shown.outline(), &proposal, item, index),
             platform::DragOperationEvery);
    QCOMPARE(index, 0);

    // Dropped over the placeholder row, the folder becomes the first favourite.
    DragEvents drag(shown.outline()->viewport(), data.get());
    // Goes through the outline this time, and the same row now takes the drop.
    const QPoint point = shown.centreOfRow(1);
    drag.over(point);
    QVERIFY(drag.accepted);
    QVERIFY(drag.drop(point));
    QCOMPARE(namesOf(*m_fixture.favorites), QStringList {QStringLiteral("X")});
    // The placeholder must leave the outline once there is a real favourite, and -1 means that it
    // has no row.
    QCOMPARE(shown.outline()->rowForItem(placeholder), -1);
    QCOMPARE(shown.outline()->itemAtRow(1)->title(), QStringLiteral("X"));
    QCOMPARE(shown.sidebar->heightOfAllRows(), 20.0 + 22 + 22);
}

void TestLHSidebarDragAndDrop::volumesTakeNothing()
{
    QVERIFY(m_fixture.showVolumes({QStringLiteral("One"), QStringLiteral("Two")}));
    QVERIFY(m_fixture.dir->folder(QStringLiteral("outside/X")));
    QVERIFY(m_fixture.dir->file(QStringLiteral("outside/notes.txt"), "text"));
    ShownSidebar shown(m_fixture.sections);
    const Devices::Ptr devices = m_fixture.sections->mountedVolumesSection();
    // A folder and a file together, so neither kind may get through.
    const auto data = urlData({m_fixture.dir->url(QStringLiteral("outside/X")),
                               m_fixture.dir->url(QStringLiteral("outside/notes.txt"))});
    // Tries a volume's own row and the gap before the second volume. Each point gets a new
    // DragEvents, so that the first refusal can't influence the second.
    for (const QPoint &point :
         {shown.centreOfRow(shown.outline()->rowForItem(devices->childAtIndex(0).get())),
          between(shown, devices, 1)}) {
        DragEvents drag(shown.outline()->viewport(), data.get());
        drag.over(point);
        QVERIFY(!drag.accepted);
        QVERIFY(!drag.drop(point));
    }
    QVERIFY(QFileInfo::exists(m_fixture.dir->path(QStringLiteral("outside/notes.txt"))));
}

void TestLHSidebarDragAndDrop::filesDroppedOnAFavoriteMove()
{
    const QUrl target = m_fixture.addFavorite(QStringLiteral("Target"));
    QVERIFY(m_fixture.dir->file(QStringLiteral("outside/one.txt"), "1"));
    QVERIFY(m_fixture.dir->folder(QStringLiteral("outside/sub")));
    ShownSidebar shown(m_fixture.sections);
    auto *handler = shown.sidebar->dragAndDropHandler();
    // Null until a move has been carried out, which lets the wait below use it as the sign of the
    // end.
    QVERIFY(handler->moveFileSound().isNull());
    const auto data = urlData({m_fixture.dir->url(QStringLiteral("outside/one.txt")),
                               m_fixture.dir->url(QStringLiteral("outside/sub"))});
    DragEvents drag(shown.outline()->viewport(), data.get());
    drag.over(onRow(shown, target));
    QVERIFY(drag.accepted);
    // Without a modifier key a drop on a favourite is offered as a move.
    QCOMPARE(drag.action, Qt::MoveAction);
    QVERIFY(drag.drop(onRow(shown, target)));

    // The drop returns before the files have moved, so the disk is compared only after this.
    QVERIFY(fixtures::waitUntil([&] { return !handler->moveFileSound().isNull(); }));
    QCOMPARE(fixtures::readFile(m_fixture.dir->path(QStringLiteral("Target/one.txt"))),
             QByteArray("1"));
    QVERIFY(QFileInfo(m_fixture.dir->path(QStringLiteral("Target/sub"))).isDir());
    QVERIFY(!QFileInfo::exists(m_fixture.dir->path(QStringLiteral("outside/one.txt"))));
    QVERIFY(!QFileInfo::exists(m_fixture.dir->path(QStringLiteral("outside/sub"))));
    QVERIFY(m_alerts.isEmpty());
}

void TestLHSidebarDragAndDrop::filesDroppedWithCtrlAreCopied()
{
    const QUrl target = m_fixture.addFavorite(QStringLiteral("Target"));
    QVERIFY(m_fixture.dir->file(QStringLiteral("outside/one.txt"), "1"));
    ShownSidebar shown(m_fixture.sections);
    const auto data = urlData({m_fixture.dir->url(QStringLiteral("outside/one.txt"))});
    DragEvents drag(shown.outline()->viewport(), data.get());
    // Set before the hover, because the action is already chosen there.
    drag.modifiers = Qt::ControlModifier;
    drag.over(onRow(shown, target));
    QVERIFY(drag.accepted);
    QCOMPARE(drag.action, Qt::CopyAction);
    QVERIFY(drag.drop(onRow(shown, target)));
    // Waits for the content and not just for the file, since a copy can exist before its bytes are
    // written.
    QVERIFY(fixtures::waitUntil([&] {
        return fixtures::readFile(m_fixture.dir->path(QStringLiteral("Target/one.txt"))) == "1";
    }));
    QVERIFY(QFileInfo::exists(m_fixture.dir->path(QStringLiteral("outside/one.txt"))));
    // The sound belongs to moves, so a copy must leave it null. That is also why this test can't
    // wait for it.
    QVERIFY(shown.sidebar->dragAndDropHandler()->moveFileSound().isNull());
    // With Ctrl, only a row takes the drop.
    drag.over(between(shown, m_fixture.favorites, 1));
    QVERIFY(!drag.accepted);
    // The progress controller is shared by the whole process. Waiting until it has no running
    // copies keeps this one from reaching into the cleanup or the next test.
    QVERIFY(fixtures::waitUntil([] {
        return LHCopyFilesProgressWindowController::sharedCopyFilesProgressWindowController()
                   ->numberOfViewControllerWithRunningCopyOperations() == 0;
    }));
}

// A name that is taken holds back just that item: nothing is overwritten, the other file still
// moves, and one alert names what stayed behind.
void TestLHSidebarDragAndDrop::anItemWhoseNameIsTakenStaysAndIsNamed()
{
    const QUrl target = m_fixture.addFavorite(QStringLiteral("Target"));
    QVERIFY(m_fixture.dir->file(QStringLiteral("Target/taken.txt"), "old"));
    QVERIFY(m_fixture.dir->file(QStringLiteral("outside/taken.txt"), "new"));
    QVERIFY(m_fixture.dir->file(QStringLiteral("outside/free.txt"), "free"));
    ShownSidebar shown(m_fixture.sections);
    const auto data = urlData({m_fixture.dir->url(QStringLiteral("outside/taken.txt")),
                               m_fixture.dir->url(QStringLiteral("outside/free.txt"))});
    DragEvents drag(shown.outline()->viewport(), data.get());
    drag.over(onRow(shown, target));
    QVERIFY(drag.drop(onRow(shown, target)));

    // The alert has to come after the rest has moved, as the checks of free.txt below don't wait
    // any further.
    QVERIFY(fixtures::waitUntil([&] { return !m_alerts.isEmpty(); }));
    QCOMPARE(m_alerts.size(), 1);
    // The search covers both the message and the informative text, which the responder joined, and
    // includes the curly quotes around the name.
    QVERIFY2(m_alerts.first().contains(QStringLiteral("“taken.txt”")),
             qPrintable(m_alerts.first()));
    QVERIFY(m_alerts.first().contains(QStringLiteral("“Target”")));
    QVERIFY(!m_alerts.first().contains(QStringLiteral("free.txt")));
    QCOMPARE(fixtures::readFile(m_fixture.dir->path(QStringLiteral("Target/taken.txt"))),
             QByteArray("old"));
    QCOMPARE(fixtures::readFile(m_fixture.dir->path(QStringLiteral("outside/taken.txt"))),
             QByteArray("new"));
    QCOMPARE(fixtures::readFile(m_fixture.dir->path(QStringLiteral("Target/free.txt"))),
             QByteArray("free"));
    // One item did move, so the sound is set despite the alert.
    QVERIFY(!shown.sidebar->dragAndDropHandler()->moveFileSound().isNull());
}

void TestLHSidebarDragAndDrop::dropOnAFavoriteComparesWholePathComponents_data()
{
    QTest::addColumn<QString>("dragged");
    QTest::addColumn<QString>("favorite");
    QTest::addColumn<bool>("ctrl");
    QTest::addColumn<bool>("accepted");
    // As plain text the path of Work is a prefix of the path of Work2, so a comparison of strings
    // alone would take the sibling for a folder inside Work and refuse it.
    QTest::newRow("Work onto its sibling Work2")
        << QStringLiteral("Work") << QStringLiteral("Work2") << false << true;
    // With Ctrl the drop would be a copy, and a folder can't be copied onto itself either.
    QTest::newRow("Work onto Work itself")
        << QStringLiteral("Work") << QStringLiteral("Work") << true << false;
    QTest::newRow("Work onto a folder inside it")
        << QStringLiteral("Work") << QStringLiteral("Work/Sub") << false << false;
    // The file's parent is already the target, so a move would change nothing.
    QTest::newRow("a file already inside")
        << QStringLiteral("Work2/file.txt") << QStringLiteral("Work2") << false << false;
    QTest::newRow("a favourite itself, without Ctrl")
        << QStringLiteral("Work2") << QStringLiteral("Work") << false << false;
}

void TestLHSidebarDragAndDrop::dropOnAFavoriteComparesWholePathComponents()
{
    QFETCH(QString, dragged);
    QFETCH(QString, favorite);
    QFETCH(bool, ctrl);
    QFETCH(bool, accepted);
    QVERIFY(m_fixture.dir->folder(QStringLiteral("Work/Sub")));
    QVERIFY(m_fixture.dir->folder(QStringLiteral("Work2")));
    QVERIFY(m_fixture.dir->file(QStringLiteral("Work2/file.txt"), "x"));
    const QUrl target = m_fixture.addFavorite(favorite);
    // True only for the last row, where the dragged folder has to be a favourite as well as the
    // target.
    if (dragged == QLatin1String("Work2"))
        m_fixture.addFavorite(dragged);
    ShownSidebar shown(m_fixture.sections);
    const auto data = urlData({m_fixture.dir->url(dragged)});
    DragEvents drag(shown.outline()->viewport(), data.get());
    if (ctrl)
        drag.modifiers = Qt::ControlModifier;
    drag.over(onRow(shown, target));
    // Only the hover is tested. Nothing is dropped, so no file operation starts.
    QCOMPARE(drag.accepted, accepted);
}

void TestLHSidebarDragAndDrop::favoriteTypeOfAnotherProcessIsIgnored()
{
    const QUrl a = m_fixture.addFavorite(QStringLiteral("A"));
    m_fixture.addFavorite(QStringLiteral("B"));
    ShownSidebar shown(m_fixture.sections);
    // Even while this sidebar drags a favourite of its own.
    const LHSidebarOutlineItem item = m_fixture.sections->itemForURL(a);
    auto *handler = shown.sidebar->dragAndDropHandler();
    // Gives the handler a dragged item, so that the format's name alone would be enough to confuse
    // the foreign data with this drag.
    handler->draggingSessionWillBegin(shown.outline(), {item});
    QMimeData foreign;
    // Has the right format name but was not made by this handler's pasteboardWriterForItem.
    foreign.setData(QString::fromLatin1(LHSidebarFileManagerOutlineView::FavoriteMimeType),
                    QByteArray("bplist00"));
    DragEvents drag(shown.outline()->viewport(), &foreign, Qt::MoveAction);
    // Index 2 is behind B, where dragging A itself would give B, A. The refusal therefore comes
    // from the data and not from the place.
    const QPoint point = between(shown, m_fixture.favorites, 2);
    drag.over(point);
    QVERIFY(!drag.accepted);
    QVERIFY(!drag.drop(point));
    handler->draggingSessionEnded(shown.outline(), Qt::IgnoreAction);
    QCOMPARE(namesOf(*m_fixture.favorites),
             (QStringList {QStringLiteral("A"), QStringLiteral("B")}));
}

// A dropped folder whose name is not UTF-8 is taken as itself, and a missing one is not taken for
// its look-alike.
void TestLHSidebarDragAndDrop::byteNamedItemsAreTakenByTheirBytes_data()
{
    // The names are raw bytes, because a QString can't hold them all without loss.
    QTest::addColumn<QList<QByteArray>>("there");
    QTest::addColumn<QByteArray>("dropped");
    QTest::addColumn<bool>("taken");
    // The byte e9 alone is not valid UTF-8, so this name has no exact text form.
    QTest::newRow("there") << QList<QByteArray> {"caf\xe9"} << QByteArray("caf\xe9") << true;
    // The bytes ef bf bd are U+FFFD in UTF-8, the character a decoder puts in place of an invalid
    // byte. A name that went through such a decoder would wrongly match this folder.
    QTest::newRow("gone, its U+FFFD twin there")
        << QList<QByteArray> {"caf\xef\xbf\xbd"} << QByteArray("caf\xe9") << false;
    // The same trap for a conversion that writes a question mark for what it can't represent.
    QTest::newRow("gone, a question-mark twin there")
        << QList<QByteArray> {"report?"} << QByteArray("report\xff") << false;
}

void TestLHSidebarDragAndDrop::byteNamedItemsAreTakenByTheirBytes()
{
    QFETCH(QList<QByteArray>, there);
    QFETCH(QByteArray, dropped);
    QFETCH(bool, taken);
    // A folder of its own that creates names from bytes, so this test doesn't use the fixture's
    // directory.
    fixtures::ByteNamedFolder folder;
    QVERIFY(folder.isValid());
    for (const QByteArray &name : there)
        QVERIFY(folder.makeFolder(name));
    // No sidebar is shown: the function that reads the URLs is static and can be tested by itself.
    const auto data = urlData({QUrl::fromLocalFile(folder.path(dropped))});
    const QList<QUrl> urls =
        LHSidebarFileManagerViewControllerDragAndDropHandler::fileURLsOfDraggingPasteboard(
            data.get());
    // A folder that is taken comes back with a slash at the end. A missing one gives an empty
    // list, even with its look-alike next to it.
    QCOMPARE(urls,
             taken ? QList<QUrl> {QUrl::fromLocalFile(folder.path(dropped) + u'/')}
                   : QList<QUrl> {});
}

QTEST_MAIN(TestLHSidebarDragAndDrop)
#include "tst_lhsidebardraganddrop.moc"
