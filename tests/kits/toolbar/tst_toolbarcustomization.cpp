// Customizing a toolbar by drag and drop: drops from the palette and from the toolbar itself,
// where they land, what is refused, items dragged off, and the saved configuration shared by
// the toolbars of one identifier. Drags are synthetic events; the saved lists live in a
// user-defaults file inside a temporary folder.
#include "CustomizationTestSupport.h"

#include "toolbar/LHVBTKAppearance.h"
#include "toolbar/LHViewBasedToolbarCustomizationPalette.h"
#include "toolbar/LHViewBasedToolbarItemWrapperView.h"

#include "platform/runtime/NotificationCenter.h"

#include <QDrag>
#include <QMimeData>
#include <QPointer>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace toolbarfixtures;

namespace {

const QString Flexible = QString::fromLatin1(LHViewBasedToolbarFlexibleSpaceItemIdentifier);
// Dropping this identifier puts the whole default list back instead of inserting one item; see
// defaultSetDropSynchronises().
const QString DefaultSet =
    QString::fromLatin1(LHViewBasedToolbarCustomizationPaletteDefaultItemsIdentifier);
constexpr int ToolbarHeight = 40;
constexpr qreal MidY = ToolbarHeight / 2.0;

// A toolbar window with the items [A40, B50, C60] by default and D70 allowed too. In it A spans
// x 8-48 (centre 28), B 56-106 (centre 81) and C 114-174 (centre 144).
struct Fixture
{
    // The spans above follow from 8 pixels before the first item and 8 between neighbours: A is 8
    // + 40 = 48, B starts at 48 + 8 = 56 and ends at 106, C starts at 114. Change a width or a
    // code and the drop positions in the tests move with it. An empty identifier keeps the toolbar
    // apart from the others.
    explicit Fixture(const QString &identifier = QString(),
                     const QStringList &codes = {QStringLiteral("A40"), QStringLiteral("B50"),
                                                 QStringLiteral("C60")})
        : delegate(codes)
        , window(QSize(400, ToolbarHeight), identifier)
    {
        // D and the flexible space are added after the defaults were given, so they are allowed
        // without being shown. Both must be known before setDelegate() builds the items.
        delegate.add(QStringLiteral("D70"));
        delegate.add(QStringLiteral("~"));
        toolbar()->setDelegate(&delegate);
    }
    // Drops are the toolbar's only while its palette is up.
    void customize() { toolbar()->runCustomizationPaletteMenuItemAction(nullptr); }
    LHViewBasedToolbar *toolbar() const { return window.toolbar; }
    QStringList shown() const { return identifiersOf(toolbar()->items()); }
    LHViewBasedToolbarItemWrapperView *gap() const
    {
        return window.toolbar->temporaryDragAndDropGapPlaceholderItem()->existingWrapperView();
    }
    // The wrapper may not exist yet, may be outside the toolbar or may be hidden, and each of
    // these counts as closed. isVisible() also needs the window itself to be shown.
    bool gapOpen() const
    {
        return gap() && gap()->parentWidget() == toolbar() && gap()->isVisible();
    }

    // Declared before the window so that it is destroyed after it, and the toolbar does not
    // outlive its delegate.
    RecordingDelegate delegate;
    ToolbarWindow window;
    // Stands for the palette as the source of a drag.
    QObject palette;
};

// Runs a toolbar item's drag by the steps a test gives and ends it where they say.
struct DragRunner
{
    // The steps take the place of the drag's own event loop. They receive the QDrag and return the
    // global point where the pointer is let go; a point outside the toolbar removes the item, one
    // inside leaves it.
    explicit DragRunner(std::function<QPointF(QDrag *)> steps)
    {
        LHViewBasedToolbar::setDragRunnerForTesting(std::move(steps));
    }
    // The runner is shared by all toolbars and its lambda refers to locals of one test, so it has
    // to be taken out before those locals go.
    ~DragRunner() { LHViewBasedToolbar::setDragRunnerForTesting({}); }
};

// Counts the events of one type that reach the object it filters.
class EventCounter : public QObject
{
public:
    EventCounter(QEvent::Type type, int *count)
        : m_type(type)
        , m_count(count)
    { }
    // Returning false lets the event go on to the filtered object, so counting does not change
    // what the test observes.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == m_type)
            ++*m_count;
        return false;
    }

private:
    QEvent::Type m_type;
    int *m_count;
};

// Presses on `item`'s widget; with the palette up this starts the item's drag.
void pressOn(LHViewBasedToolbar *toolbar, const QString &identifier)
{
    // The identifier must be among the shown items: itemNamed() gives null for others and the
    // result is used unchecked. The drag's outcome may come after this function returns, so
    // callers wait for it with the QTRY_ macros.
    LHViewBasedToolbarItemWrapperView *wrapper =
        itemNamed(toolbar, identifier)->existingWrapperView();
    QTest::mousePress(wrapper, Qt::LeftButton, Qt::NoModifier, wrapper->rect().center());
    QTest::mouseRelease(wrapper, Qt::LeftButton, Qt::NoModifier, wrapper->rect().center());
}

} // namespace

class TestToolbarCustomization : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void dropFromPalette_data();
    void dropFromPalette();
    void gapOpensWhereItWillLandAndCloses();
    void restingDragKeepsItsGap();
    void refusedDrops_data();
    void refusedDrops();
    void itemDraggedOffIsRemoved();
    void pressThatStartsADragIsTheDragsAlone();
    void itemMovedWithinToolbar();
    void dragEndingInsideRemovesNothing();
    void toolbarsOfOneIdentifierFollowEachOther();
    void defaultSetDropSynchronises();
    void autosavingOffWritesNothingUntilSwitchedOn();
    void formToolbarKeepsItsSavedListUntilAwake();
    void draggingInfoRoundTrip();
    void paletteStartAndFinish();
    void turningCustomizationOffClosesPalette();

private:
    // A member, so the folder lasts as long as the test object and is removed with it.
    QTemporaryDir m_config;
};

void TestToolbarCustomization::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_config.isValid());
    // QSettings takes up a new path only for objects created afterwards, so this has to come
    // before the first toolbar or user-defaults object.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_config.path());
}

// Runs after each test function and each data row. The tests reuse the identifiers "T" and "X", so
// a list left behind would become the starting list of the next toolbar. The sound handler is
// reset because it captures locals of the test that set it.
void TestToolbarCustomization::cleanup()
{
    platform::systemUserDefaults()->clear();
    lhvbtk_setSoundHandlerForTesting({});
}

// An item lands before the first item whose centre is not left of the pointer. The expected
// operation is 1 where the drop adds an item and 16 where it moves one already shown.
void TestToolbarCustomization::dropFromPalette_data()
{
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<QString>("dragged");
    QTest::addColumn<qreal>("x");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<quint64>("operation");

    const QStringList abc {QStringLiteral("A40"), QStringLiteral("B50"), QStringLiteral("C60")};
    // A's centre is 28, so x 30 puts the new space behind A, next to the old one. Spaces allow
    // duplicates, hence two in the list and a copy instead of a move.
    QTest::newRow("flexible space beside one: a second one")
        << QStringList {QStringLiteral("A40"), QStringLiteral("~"), QStringLiteral("B50")}
        << Flexible << qreal(30) << QStringList {"A", Flexible, Flexible, "B"} << quint64(1);
    // x 10 is left of A's centre at 28, so C goes to index 0 and leaves its old place.
    QTest::newRow("shown item moves, not copied")
        << abc << "C" << qreal(10) << QStringList {"C", "A", "B"} << quint64(16);
    QTest::newRow("at first-item x: index 0")
        << abc << "D" << qreal(16) << QStringList {"D", "A", "B", "C"} << quint64(1);
    // B's centre is 81. This row and the next are one pixel apart and fix the boundary: 82 is past
    // the centre, 81 itself still counts as before.
    QTest::newRow("right of centre: after")
        << abc << "D" << qreal(82) << QStringList {"A", "B", "D", "C"} << quint64(1);
    QTest::newRow("on centre: before")
        << abc << "D" << qreal(81) << QStringList {"A", "D", "B", "C"} << quint64(1);
    // Past A's centre at 28 but short of B's at 81, so index 1 again.
    QTest::newRow("left of centre: before")
        << abc << "D" << qreal(60) << QStringList {"A", "D", "B", "C"} << quint64(1);
    // C ends at 174, so 380 is over the empty part of the 400 wide toolbar.
    QTest::newRow("past the last item: at the end")
        << abc << "D" << qreal(380) << QStringList {"A", "B", "C", "D"} << quint64(1);
}

void TestToolbarCustomization::dropFromPalette()
{
    QFETCH(QStringList, codes);
    QFETCH(QString, dragged);
    QFETCH(qreal, x);
    QFETCH(QStringList, expected);
    QFETCH(quint64, operation);

    Fixture fixture(QString(), codes);
    fixture.customize();
    // Looked up before the drop, to show afterwards that a moved item is the same object and not a
    // rebuilt one. It is null for D, which is not shown yet.
    LHViewBasedToolbarItem *existing = itemNamed(fixture.toolbar(), dragged);
    const bool duplicates = dragged == Flexible;
    std::unique_ptr<QMimeData> data(ownDrag(dragged, duplicates, &fixture.palette));
    // Only a plain pointer to the data is kept here, so the data has to live until the drop is
    // done.
    const LHViewBasedToolbar::DraggingInfo info {QPointF(x, MidY), data.get()};
    QCOMPARE(fixture.toolbar()->_computeDragOperationForDraggingInfo(info), operation);

    QVERIFY(drop(fixture.toolbar(), QPointF(x, MidY), data.get()));
    QCOMPARE(fixture.shown(), expected);
    QCOMPARE(fixture.toolbar()->currentItemIdentifiers(), expected);
    if (existing && !duplicates)
        QCOMPARE(itemNamed(fixture.toolbar(), dragged), existing);
    QVERIFY(!fixture.gapOpen());
    // Every item is on screen in list order, left to right.
    qreal right = 0;
    for (LHViewBasedToolbarItem *item : fixture.toolbar()->items()) {
        LHViewBasedToolbarItemWrapperView *wrapper = item->existingWrapperView();
        QVERIFY(wrapper->isVisible());
        // QRect::right() is x + width - 1, so this refuses overlapping wrappers and a wrong order
        // but does not measure the spacing.
        QVERIFY(wrapper->x() >= right);
        right = wrapper->geometry().right();
    }
}

void TestToolbarCustomization::gapOpensWhereItWillLandAndCloses()
{
    Fixture fixture;
    fixture.customize();
    std::unique_ptr<QMimeData> data(ownDrag(QStringLiteral("D"), false, &fixture.palette));
    // One pixel past B's centre, so the place is index 2, between B and C.
    enter(fixture.toolbar(), QPointF(82, MidY), data.get());

    QVERIFY(fixture.gapOpen());
    // The gap is 32 wide, after B; C makes room for it.
    QCOMPARE(fixture.gap()->geometry().x(), 114);
    QCOMPARE(fixture.gap()->width(), 32);
    QCOMPARE(itemNamed(fixture.toolbar(), "C")->existingWrapperView()->x(), 114 + 32 + 8);
    // The gap is only laid out among the items; it does not enter the toolbar's list.
    QCOMPARE(fixture.shown(), (QStringList {"A", "B", "C"}));

    leave(fixture.toolbar());
    QVERIFY(!fixture.gapOpen());
    QCOMPARE(itemNamed(fixture.toolbar(), "C")->existingWrapperView()->x(), 114);
}

void TestToolbarCustomization::restingDragKeepsItsGap()
{
    Fixture fixture;
    fixture.customize();
    std::unique_ptr<QMimeData> data(ownDrag(QStringLiteral("D"), false, &fixture.palette));
    enter(fixture.toolbar(), QPointF(16, MidY), data.get());
    QVERIFY(fixture.gapOpen());
    // A resize lays the real items out and so closes the gap; with the pointer resting, no
    // event comes, and only the periodic update opens it again.
    fixture.toolbar()->resize(fixture.toolbar()->width() + 10, ToolbarHeight);
    QVERIFY(!fixture.gapOpen());
    // Waiting runs the event loop, which the periodic update needs. The 5000 milliseconds are a
    // limit, not a delay: the wait ends as soon as the gap is open. At x 16, left of A's centre,
    // the gap takes index 0 and so A's old x of 8.
    QTRY_VERIFY_WITH_TIMEOUT(fixture.gapOpen(), 5000);
    QCOMPARE(fixture.gap()->x(), 8);
    // Ends the hover while the drag's data still exists; the data is declared after the fixture
    // and is destroyed before it.
    leave(fixture.toolbar());
}

// Two rows answer 1, copy, and are refused all the same. While the drag hovers only its record is
// judged; whether the identifier is allowed and the delegate has an item for it comes out at the
// drop.
void TestToolbarCustomization::refusedDrops_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<quint64>("operation");
    QTest::newRow("record does not decode") << "garbage" << quint64(0);
    QTest::newRow("identifier not allowed") << "unallowed" << quint64(1);
    QTest::newRow("delegate gives no item") << "nil" << quint64(1);
    QTest::newRow("drag of another process") << "foreign" << quint64(0);
}

void TestToolbarCustomization::refusedDrops()
{
    QFETCH(QString, kind);
    QFETCH(quint64, operation);

    Fixture fixture(QStringLiteral("T"));
    fixture.customize();
    // Switching this on writes the current list at once, so there is a saved entry that a refused
    // drop could spoil.
    fixture.toolbar()->setAutosavesConfiguration(true);
    // D stays an allowed identifier, but the delegate answers with no item for it.
    fixture.delegate.nilIdentifiers = {QStringLiteral("D")};
    const QString type = lhvbtk_mimeTypeForPasteboardType(
        QString::fromLatin1(LHVBTKToolbarItemDraggingInfoPboardType));
    std::unique_ptr<QMimeData> data;
    if (kind == QLatin1String("garbage")) {
        data.reset(ownDrag(QStringLiteral("D"), false, &fixture.palette));
        // Replaces the good record under the same type, so the type still matches and only
        // decoding can fail.
        data->setData(type, QByteArrayLiteral("not an archive"));
    } else if (kind == QLatin1String("unallowed")) {
        // Z was never added to the delegate, unlike D, which is allowed but not shown.
        data.reset(ownDrag(QStringLiteral("Z"), false, &fixture.palette));
    } else if (kind == QLatin1String("nil")) {
        data.reset(ownDrag(QStringLiteral("D"), false, &fixture.palette));
    } else {
        // What another program's drag looks like here: the same bytes in plain MIME data.
        std::unique_ptr<QMimeData> ours(ownDrag(QStringLiteral("D"), false, &fixture.palette));
        // The record itself would decode, so the refusal has to come from the kind of data object
        // and not from its bytes.
        data = std::make_unique<QMimeData>();
        data->setData(type, ours->data(type));
    }
    QCOMPARE(
        fixture.toolbar()->_computeDragOperationForDraggingInfo({QPointF(82, MidY), data.get()}),
        operation);
    // Read before the drop and compared after it, which shows that a refusal does not write.
    const QVariant savedBefore = savedEntry(QStringLiteral("T"));

    QVERIFY(!drop(fixture.toolbar(), QPointF(82, MidY), data.get()));
    QCOMPARE(fixture.shown(), (QStringList {"A", "B", "C"}));
    QVERIFY(!fixture.gapOpen());
    // 114 is C's place without a gap, so the room made during the hover has been given back.
    QCOMPARE(itemNamed(fixture.toolbar(), "C")->existingWrapperView()->x(), 114);
    QCOMPARE(savedEntry(QStringLiteral("T")), savedBefore);
}

void TestToolbarCustomization::pressThatStartsADragIsTheDragsAlone()
{
    // Reaching the item's own control, the press would open a pop-up button's menu, which takes
    // the pointer from the drag.
    Fixture fixture;
    QWidget *control = itemNamed(fixture.toolbar(), "A")->view();
    QVERIFY(control);
    int presses = 0;
    // Installed on the control itself, so a press counts only if it gets as far as the control.
    EventCounter counter(QEvent::MouseButtonPress, &presses);
    control->installEventFilter(&counter);
    int drags = 0;
    DragRunner runner([&](QDrag *) {
        ++drags;
        return fixture.toolbar()->mapToGlobal(QPointF(28, MidY));
    });

    QTest::mousePress(control, Qt::LeftButton, Qt::NoModifier, control->rect().center());
    QTest::mouseRelease(control, Qt::LeftButton, Qt::NoModifier, control->rect().center());
    // With no palette up the press belongs to the control and starts no drag. The count of 1 is
    // the baseline for the checks below, where it must not grow.
    QCOMPARE(presses, 1);
    QCOMPARE(drags, 0);

    // From here on the same press on the same control has to start a drag instead.
    fixture.customize();
    QTest::mousePress(control, Qt::LeftButton, Qt::NoModifier, control->rect().center());
    QTRY_COMPARE_WITH_TIMEOUT(drags, 1, 5000);
    QTest::mouseRelease(control, Qt::LeftButton, Qt::NoModifier, control->rect().center());
    QCOMPARE(presses, 1);
    // Dropped back in place: the item stays, and the next press starts the next drag.
    QCOMPARE(fixture.shown(), (QStringList {"A", "B", "C"}));
    // A second round, because a state left over from the first drag would show only now, as a
    // press that starts nothing or that reaches the control.
    QTest::mousePress(control, Qt::LeftButton, Qt::NoModifier, control->rect().center());
    QTRY_COMPARE_WITH_TIMEOUT(drags, 2, 5000);
    QTest::mouseRelease(control, Qt::LeftButton, Qt::NoModifier, control->rect().center());
    QCOMPARE(presses, 1);
}

void TestToolbarCustomization::itemDraggedOffIsRemoved()
{
    Fixture fixture(QStringLiteral("T"));
    fixture.toolbar()->setAutosavesConfiguration(true);
    fixture.toolbar()->runCustomizationPaletteMenuItemAction(nullptr);
    QVERIFY(fixture.toolbar()->customizationPaletteIsRunning());

    QStringList sounds;
    // Records sound names instead of leaving them to the default handling; cleanup() takes the
    // handler out again.
    lhvbtk_setSoundHandlerForTesting(
        [&](const platform::Sound &sound) { sounds.append(sound.eventId()); });
    QList<LHViewBasedToolbarItem *> posted;
    platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(LHViewBasedToolbarDidRemoveItemNotification), fixture.toolbar(),
        [&](const platform::Notification &note) {
            posted.append(qobject_cast<LHViewBasedToolbarItem *>(
                note.userInfo
                    .value(QString::fromLatin1(
                        LHViewBasedToolbarRemoveItemNotificationRemovedItemUserInfoKey))
                    .value<QObject *>()));
        },
        &fixture.palette);

    // Looked up now because B can no longer be found by name once it is removed; the checks at the
    // end compare this pointer.
    LHViewBasedToolbarItem *b = itemNamed(fixture.toolbar(), "B");
    // Over the palette, below the toolbar.
    const QPointF overPalette = fixture.toolbar()->mapToGlobal(QPointF(80, ToolbarHeight + 30));
    DragRunner runner([&](QDrag *drag) {
        LHViewBasedToolbarItemWrapperView *wrapper = b->existingWrapperView();
        // While it is dragged, the item is already out of its place... after a hover.
        enter(fixture.toolbar(), QPointF(81, MidY), drag->mimeData(), Qt::MoveAction);
        // QVERIFY returns without a value when it fails, which does not compile in a lambda that
        // returns a point. Wrapping it in a small lambda called on the spot solves that; a failure
        // is still recorded, but the steps go on.
        [&] { QVERIFY(fixture.gapOpen()); }();
        [&] { QVERIFY(!fixture.toolbar()->rect().intersects(wrapper->geometry())); }();
        // The pointer leaves the toolbar before it is let go elsewhere, so the gap is closed by
        // the time the drag ends.
        leave(fixture.toolbar());
        return overPalette;
    });
    pressOn(fixture.toolbar(), "B");
    QTRY_COMPARE_WITH_TIMEOUT(fixture.shown(), (QStringList {"A", "C"}), 5000);

    // Comparing whole lists also shows that the sound, the delegate call and the notification each
    // came exactly once.
    QCOMPARE(sounds, QStringList {QStringLiteral("item-deleted")});
    QCOMPARE(fixture.delegate.removed, QList<LHViewBasedToolbarItem *> {b});
    QCOMPARE(posted, QList<LHViewBasedToolbarItem *> {b});
    QCOMPARE(savedEntry(QStringLiteral("T")).toStringList(), (QStringList {"A", "C"}));
    QVERIFY(!fixture.toolbar()->currentDraggingToolbarItem());
    QVERIFY(!fixture.gapOpen());
    // C closed up to A.
    QCOMPARE(itemNamed(fixture.toolbar(), "C")->existingWrapperView()->x(), 56);
}

void TestToolbarCustomization::itemMovedWithinToolbar()
{
    Fixture fixture(QStringLiteral("T"));
    // Never touched directly; it shows that a move within one toolbar reaches another one of the
    // same identifier.
    Fixture other(QStringLiteral("T"));
    fixture.toolbar()->setAutosavesConfiguration(true);
    fixture.toolbar()->runCustomizationPaletteMenuItemAction(nullptr);
    QStringList notified;
    platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(LHVBTK_ToolbarItemsConfigurationChangedNotification), fixture.toolbar(),
        [&](const platform::Notification &note) {
            // Overwritten by each notification, so the check at the end sees the last list that
            // was sent.
            notified =
                note.userInfo.value(QString::fromLatin1(LHVBTK_NewItemConfigurationsIdentifiersKey))
                    .toStringList();
        },
        &fixture.palette);

    LHViewBasedToolbarItem *a = itemNamed(fixture.toolbar(), "A");
    bool dropped = false;
    DragRunner runner([&](QDrag *drag) {
        // Without A, B spans 8-58 and C 66-126 (centre 96): right of C's centre is the end.
        dropped = drop(fixture.toolbar(), QPointF(120, MidY), drag->mimeData(), Qt::MoveAction);
        // Inside the toolbar. After a successful drop the end point must not make the toolbar
        // treat A as dragged off.
        return fixture.toolbar()->mapToGlobal(QPointF(120, MidY));
    });
    pressOn(fixture.toolbar(), "A");
    QTRY_VERIFY_WITH_TIMEOUT(dropped, 5000);
    // The flag above is set while the drag is still running, so a second wait is needed for the
    // toolbar to finish its own part before anything is checked.
    QTRY_VERIFY_WITH_TIMEOUT(!fixture.toolbar()->currentDraggingToolbarItem(), 5000);

    const QStringList expected {"B", "C", "A"};
    QCOMPARE(fixture.shown(), expected);
    // The moved item is the same object as before, not a new one from the delegate.
    QCOMPARE(itemNamed(fixture.toolbar(), "A"), a);
    QCOMPARE(fixture.toolbar()->currentItemIdentifiers(), expected);
    QCOMPARE(notified, expected);
    QCOMPARE(savedEntry(QStringLiteral("T")).toStringList(), expected);
    QCOMPARE(other.shown(), expected);
    QVERIFY(a->existingWrapperView()->isVisible());
    // B spans 8 to 58, C 66 to 126, and 126 + 8 = 134.
    QCOMPARE(a->existingWrapperView()->x(), 134);
}

void TestToolbarCustomization::dragEndingInsideRemovesNothing()
{
    Fixture fixture(QStringLiteral("T"));
    fixture.toolbar()->runCustomizationPaletteMenuItemAction(nullptr);
    int sounds = 0;
    lhvbtk_setSoundHandlerForTesting([&](const platform::Sound &) { ++sounds; });
    bool ran = false;
    DragRunner runner([&](QDrag *drag) {
        // Hovers at 200, behind C, and then neither drops nor leaves, so the toolbar itself has to
        // close the gap and put B back.
        enter(fixture.toolbar(), QPointF(200, MidY), drag->mimeData(), Qt::MoveAction);
        ran = true;
        // Let go over the toolbar, where nothing took the drop.
        return fixture.toolbar()->mapToGlobal(QPointF(200, MidY));
    });
    pressOn(fixture.toolbar(), "B");
    // Both conditions are needed: before the drag starts there is no dragged item either, and
    // waiting for that alone would end too early.
    QTRY_VERIFY_WITH_TIMEOUT(ran && !fixture.toolbar()->currentDraggingToolbarItem(), 5000);
    QCOMPARE(fixture.shown(), (QStringList {"A", "B", "C"}));
    // B is back at 8 + 40 + 8 = 56, and not left where the drag had moved it.
    QCOMPARE(itemNamed(fixture.toolbar(), "B")->existingWrapperView()->x(), 56);
    QVERIFY(itemNamed(fixture.toolbar(), "B")->existingWrapperView()->isVisible());
    QCOMPARE(sounds, 0);
    QVERIFY(fixture.delegate.removed.isEmpty());
}

void TestToolbarCustomization::toolbarsOfOneIdentifierFollowEachOther()
{
    // Two toolbars share the identifier X; the third has another and the fourth none. The last two
    // must keep their defaults throughout.
    Fixture first(QStringLiteral("X"));
    Fixture second(QStringLiteral("X"));
    Fixture third(QStringLiteral("Y"));
    Fixture anonymous;
    first.customize();
    second.customize();
    // Kept only to compare addresses later; it is not used as an item again, since the second
    // toolbar rebuilds its list.
    const LHViewBasedToolbarItem *secondsA = itemNamed(second.toolbar(), "A");

    std::unique_ptr<QMimeData> data(ownDrag(QStringLiteral("D"), false, &first.palette));
    QVERIFY(drop(first.toolbar(), QPointF(16, MidY), data.get()));
    const QStringList expected {"D", "A", "B", "C"};
    QCOMPARE(first.shown(), expected);
    QCOMPARE(second.shown(), expected);
    // The other toolbar builds new items of its own.
    QVERIFY(itemNamed(second.toolbar(), "A") != secondsA);
    QCOMPARE(third.shown(), (QStringList {"A", "B", "C"}));
    QCOMPARE(anonymous.shown(), (QStringList {"A", "B", "C"}));

    // And back the other way.
    std::unique_ptr<QMimeData> back(ownDrag(QStringLiteral("D"), false, &second.palette));
    // The second toolbar now shows D 8 to 78, A 86 to 126, B 134 to 184 and C 192 to 252. 380 is
    // past them all, and as D is already shown, it moves from the front to the end.
    QVERIFY(drop(second.toolbar(), QPointF(380, MidY), back.get()));
    QCOMPARE(first.shown(), (QStringList {"A", "B", "C", "D"}));
}

void TestToolbarCustomization::defaultSetDropSynchronises()
{
    Fixture first(QStringLiteral("X"));
    Fixture second(QStringLiteral("X"));
    first.customize();
    first.toolbar()->setAutosavesConfiguration(true);
    std::unique_ptr<QMimeData> moveC(ownDrag(QStringLiteral("C"), false, &first.palette));
    // Brings the list out of its default order first, since otherwise restoring the defaults would
    // change nothing that could be checked.
    QVERIFY(drop(first.toolbar(), QPointF(10, MidY), moveC.get()));
    QCOMPARE(savedEntry(QStringLiteral("X")).toStringList(), (QStringList {"C", "A", "B"}));
    QCOMPARE(second.shown(), (QStringList {"C", "A", "B"}));

    std::unique_ptr<QMimeData> defaults(ownDrag(DefaultSet, false, &first.palette));
    // The set answers with copy even though its three items are already shown, while dragging one
    // of them alone would answer with move.
    QCOMPARE(
        first.toolbar()->_computeDragOperationForDraggingInfo({QPointF(300, MidY), defaults.get()}),
        platform::DragOperationCopy);
    // The drop point is behind the last item, yet nothing is appended: the list as a whole is
    // replaced, and then saved and passed on like any other change.
    QVERIFY(drop(first.toolbar(), QPointF(300, MidY), defaults.get()));
    const QStringList expected {"A", "B", "C"};
    QCOMPARE(first.shown(), expected);
    QCOMPARE(savedEntry(QStringLiteral("X")).toStringList(), expected);
    QCOMPARE(second.shown(), expected);
    // A later toolbar of the identifier starts with the defaults too.
    Fixture later(QStringLiteral("X"));
    // A stale entry would show here as C, A, B.
    QCOMPARE(later.shown(), expected);
}

void TestToolbarCustomization::autosavingOffWritesNothingUntilSwitchedOn()
{
    Fixture first(QStringLiteral("X"));
    Fixture second(QStringLiteral("X"));
    first.customize();
    std::unique_ptr<QMimeData> data(ownDrag(QStringLiteral("D"), false, &first.palette));
    QVERIFY(drop(first.toolbar(), QPointF(16, MidY), data.get()));
    // The second toolbar follows although nothing has been saved, so following does not depend on
    // the saved entry.
    QCOMPARE(second.shown(), (QStringList {"D", "A", "B", "C"}));
    QVERIFY(!savedEntry(QStringLiteral("X")).isValid());

    first.toolbar()->setAutosavesConfiguration(true);
    // Switching autosaving on writes the list as it now stands, including the earlier change,
    // without waiting for the next one.
    QCOMPARE(savedEntry(QStringLiteral("X")).toStringList(), (QStringList {"D", "A", "B", "C"}));
    // Another toolbar's entry is kept beside it.
    Fixture elsewhere(QStringLiteral("Y"));
    elsewhere.toolbar()->setAutosavesConfiguration(true);
    // The lists of different identifiers share one map in the user defaults, so writing Y must
    // keep X's entry instead of replacing the whole map.
    QCOMPARE(savedEntry(QStringLiteral("X")).toStringList(), (QStringList {"D", "A", "B", "C"}));
    QCOMPARE(savedEntry(QStringLiteral("Y")).toStringList(), (QStringList {"A", "B", "C"}));
}

void TestToolbarCustomization::formToolbarKeepsItsSavedListUntilAwake()
{
    {
        // The inner block ends this settings object before a toolbar is created, so the list is
        // already there when the toolbar looks for it.
        const std::unique_ptr<QSettings> defaults = platform::systemUserDefaults();
        defaults->setValue(QString::fromLatin1(LHViewBasedToolbarRestorationUserDefaultKey),
                           QVariantMap {{QStringLiteral("form"), QStringList {"B"}}});
    }
    // The defaults are A and B while the saved list holds only B, so the two can be told apart in
    // each check below.
    Delegate delegate({QStringLiteral("A40"), QStringLiteral("B40")});
    QWidget window;
    auto *toolbar = new LHViewBasedToolbar(&window);
    toolbar->resize(300, 40);
    toolbar->setIdentifier(QStringLiteral("form"));
    // As a form sets its flags: the defaults are built, but not written over the saved list.
    toolbar->setDelegate(&delegate);
    toolbar->setAutosavesConfiguration(true);
    // The order of the calls above matters: the identifier, the delegate and autosaving are all
    // set before the toolbar is awake. Had it saved at this point, the defaults A, B would have
    // replaced the user's list.
    QCOMPARE(savedEntry(QStringLiteral("form")).toStringList(), QStringList {"B"});
    // Only now is the saved list taken up, and the items built from the defaults give way to it.
    toolbar->awakeFromNib();
    QCOMPARE(identifiersOf(toolbar->items()), QStringList {"B"});
    // Awake, switching autosaving on writes the list at once; switching it off writes nothing.
    toolbar->setAutosavesConfiguration(false);
    // Rebuilds the list from the defaults, A and B. The entry stays at B because autosaving is
    // off, until it is switched on below.
    toolbar->reloadItemsInvalidatingAllowedItemIdentifiers();
    QCOMPARE(savedEntry(QStringLiteral("form")).toStringList(), QStringList {"B"});
    toolbar->setAutosavesConfiguration(true);
    QCOMPARE(savedEntry(QStringLiteral("form")).toStringList(), (QStringList {"A", "B"}));
}

void TestToolbarCustomization::draggingInfoRoundTrip()
{
    const QString type = QString::fromLatin1(LHVBTKToolbarItemDraggingInfoPboardType);
    // Both values are tried, because a flag lost in the archive would read as false and go
    // unnoticed with that value alone.
    for (const bool duplicates : {false, true}) {
        const LHVBTKToolbarItemDraggingInfo written(QStringLiteral("Share"), duplicates);
        const QByteArray archive = written.pasteboardPropertyListForType(type);
        QVERIFY(!archive.isEmpty());
        const std::optional<LHVBTKToolbarItemDraggingInfo> read =
            LHVBTKToolbarItemDraggingInfo::initWithPasteboardPropertyListOfType(archive, type);
        QVERIFY(read);
        QCOMPARE(read->itemIdentifier(), QStringLiteral("Share"));
        QCOMPARE(read->allowsDuplicatesInToolbar(), duplicates);
        // The same bytes offered under another type are refused, so the type is checked as well as
        // the content.
        QVERIFY(!LHVBTKToolbarItemDraggingInfo::initWithPasteboardPropertyListOfType(
            archive, QStringLiteral("public.utf8-plain-text")));
    }
    QVERIFY(LHVBTKToolbarItemDraggingInfo(QStringLiteral("A"), false)
                .pasteboardPropertyListForType(QStringLiteral("public.utf8-plain-text"))
                .isEmpty());
    // An archive of another class does not read as a dragging info.
    platform::KeyedArchiver other;
    // The archive is well formed and even holds an identifier string, but that alone does not make
    // it a dragging info.
    other.encodeString(QStringLiteral("A"), QStringLiteral("itemIdentifier"));
    QVERIFY(!LHVBTKToolbarItemDraggingInfo::initWithPasteboardPropertyListOfType(
        other.encodedData(), type));
}

void TestToolbarCustomization::paletteStartAndFinish()
{
    Fixture fixture(QStringLiteral("T"));
    // The fixture has already built its items from the old defaults, so the new ones show only
    // after the reload below.
    fixture.delegate.defaults = {QStringLiteral("A"), Flexible, QStringLiteral("B")};
    fixture.toolbar()->reloadItemsInvalidatingAllowedItemIdentifiers();
    LHViewBasedToolbar *toolbar = fixture.toolbar();
    QVERIFY(!toolbar->acceptDrops());
    std::unique_ptr<QMimeData> early(ownDrag(QStringLiteral("D"), false, &fixture.palette));
    // The record is a good one and D is allowed; the drop fails only because no palette is
    // running.
    QVERIFY(!drop(toolbar, QPointF(16, MidY), early.get()));
    QCOMPARE(fixture.shown(), (QStringList {"A", Flexible, "B"}));

    toolbar->runCustomizationPaletteMenuItemAction(nullptr);
    // A QPointer turns null when the palette is deleted, which the test relies on below to see
    // that it is really gone.
    QPointer<LHViewBasedToolbarCustomizationPalette> palette = toolbar->customizationPalette();
    QVERIFY(palette);
    QVERIFY(palette->isVisible());
    QVERIFY(toolbar->acceptDrops());
    QVERIFY(itemNamed(toolbar, Flexible)->spaceItemShouldDrawOutlineOnBoundingBox());
    // The sheet drops from the toolbar's lower edge.
    QCOMPARE(palette->y(), toolbar->mapToGlobal(QPoint(0, ToolbarHeight)).y());
    // A second start while it runs changes nothing.
    toolbar->runCustomizationPaletteMenuItemAction(nullptr);
    QCOMPARE(toolbar->customizationPalette(), palette.data());

    // The palette's display-mode choice reaches the toolbar and back.
    palette->displayModePopUpButton()->setCurrentIndex(2);
    // Called by hand in place of the user's choice, after the index has been set.
    palette->displayModePopUpButtonAction();
    QCOMPARE(toolbar->displayMode(), quint64(2));
    toolbar->setDisplayMode(1);
    QCOMPARE(palette->currentDisplayMode(), quint64(1));
    // Reads the mode stored with the entry and not its position, so the button has to follow the
    // toolbar as well as the palette's own value.
    QCOMPARE(palette->displayModePopUpButton()->currentData().toULongLong(), quint64(1));

    // Spaces dropped while it runs are outlined too.
    std::unique_ptr<QMimeData> data(ownDrag(Flexible, true, &fixture.palette));
    // x 16 is left of the first item's centre, so the new space becomes the first item, which the
    // next line relies on.
    QVERIFY(drop(toolbar, QPointF(16, MidY), data.get()));
    QVERIFY(toolbar->items().first()->spaceItemShouldDrawOutlineOnBoundingBox());

    toolbar->setAutosavesConfiguration(true);
    palette->doneButtonAction();
    QVERIFY(!toolbar->customizationPaletteIsRunning());
    QVERIFY(!toolbar->acceptDrops());
    // Both the space that was there at the start and the one dropped later have to lose their
    // outline.
    for (LHViewBasedToolbarItem *item : toolbar->items())
        QVERIFY(!item->spaceItemShouldDrawOutlineOnBoundingBox());
    // The palette stops running at once but is deleted later, so this has to wait for the event
    // loop.
    QTRY_VERIFY(!palette);
    QVERIFY(!toolbar->customizationPalette());
    // Synchronised to disk: a fresh reader of the file sees the list.
    QSettings file(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Penwick-Works-Inc"),
                   QStringLiteral("QuillboxPlus"));
    // The key holds a map from toolbar identifier to item list. The reader uses the same format
    // and scope as the path set in initTestCase(), so it looks in the temporary folder.
    QCOMPARE(file.value(QString::fromLatin1(LHViewBasedToolbarRestorationUserDefaultKey))
                 .toMap()
                 .value(QStringLiteral("T"))
                 .toStringList(),
             toolbar->currentItemIdentifiers());

    // Once finished, drops are no longer the toolbar's and clicks start no drags.
    toolbar->runCustomizationPaletteMenuItemAction(nullptr);
    QVERIFY(toolbar->customizationPalette() && toolbar->customizationPalette() != nullptr);
    // Rejecting the dialog is the other way out besides the Done button and has to end
    // customization just the same.
    toolbar->customizationPalette()->reject();
    QVERIFY(!toolbar->customizationPaletteIsRunning());
}

void TestToolbarCustomization::turningCustomizationOffClosesPalette()
{
    Fixture fixture;
    fixture.toolbar()->setAllowsUserCustomization(true);
    fixture.toolbar()->runCustomizationPaletteMenuItemAction(nullptr);
    QPointer<LHViewBasedToolbarCustomizationPalette> palette =
        fixture.toolbar()->customizationPalette();
    QVERIFY(palette && palette->isVisible());
    // The palette is still open here, so withdrawing the permission has to close it and not only
    // prevent the next start.
    fixture.toolbar()->setAllowsUserCustomization(false);
    QVERIFY(!fixture.toolbar()->customizationPaletteIsRunning());
    QTRY_VERIFY(!palette);
    // Presses on the toolbar start nothing any more.
    pressOn(fixture.toolbar(), "B");
    // Gives a drag that was put off to the event loop its chance to start, so the check below does
    // not pass merely by being early.
    QCoreApplication::processEvents();
    QVERIFY(!fixture.toolbar()->currentDraggingToolbarItem());
}

QTEST_MAIN(TestToolbarCustomization)
#include "tst_toolbarcustomization.moc"
