// The directory tree as delegate of the column browser, over a real scanned folder: the rename
// rules and their alerts, the editing flag, the search's single column, the defaults when the
// column controller answers nothing, and the alias marks of listed children.
#include "filemanager/listcolumn/LHDirectoryTreeAsFileSystemBrowserDelegate.h"
#include "filemanager/listcolumn/LHFileSystemBrowser.h"

#include "filemanager/model/LHDirectoryTree.h"
#include "filemanager/model/LHFMAKLocalizedString.h"

#include "platform/desktop/Alert.h"
#include "platform/desktop/Sound.h"

#include "support/TestFolder.h"
#include "support/Wait.h"

#include <QLineEdit>
#include <QMimeData>
#include <QStandardPaths>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace {

using namespace fixtures;
using Item = LHFileURLImageBrowserItem;
using ItemPtr = LHFileURLImageBrowserItemPtr;

// Runs the directory tree as the delegate of a column browser and checks both what the browser
// then shows and what the delegate answers when called directly. A Fixture makes the files, scans
// them, puts a browser into the test's window, registers the tree with it and loads column 0, in
// that order. Some tests then act as a user would, selecting rows and typing into the rename
// editor, while others call the delegate with items built by hand. Renames end up in a recording
// controller; alerts and beeps arrive through hooks installed once in initTestCase and are cleared
// before each test.
class QuietTreeDelegate : public LHDirectoryTreeDelegate
{
public:
    void directoryTreeWillBeginUpdate(LHDirectoryTree *) override { }
    void directoryTreeDidUpdate(LHDirectoryTree *, bool) override { }
    void directoryTreeWillBeginSorting(LHDirectoryTree *) override { }
    void directoryTreeDetectedRootURLPermissionsChanged(LHDirectoryTree *) override { }
};

// Implements only the required call.
class BareColumnController : public QObject, public LHDirectoryTreeFileSystemBrowserDelegate
{
public:
    // Counts the cells announced for display; dataComesFromTheTree polls it to see that the tree
    // passes the browser's display calls on to its column controller.
    int displayedCells = 0;
    void willDisplayCell(LHFileSystemBrowserView *, LHFileSystemBrowserCell *, qint64,
                         qint64) override
    {
        ++displayedCells;
    }
};

// Lets names be edited and records the renames it is asked to perform.
class RenamingColumnController : public BareColumnController
{
public:
    // Names that got through the rename rules, in the order received. An empty list after an edit
    // means the name was refused or dropped before it reached the controller.
    QStringList renames;
    int editsFinished = 0;
    // Without this yes no editor opens: a controller that gives no answer counts as a no, as
    // controllerThatAnswersNothingGivesTheDefaults shows, and beginRename would return null.
    std::optional<bool> shouldEditItem(LHFileSystemBrowserView *, const ItemPtr &) override
    {
        return true;
    }
    // Records the name and leaves the file on disk alone, so the folder's contents stay as the
    // fixture made them.
    void setObjectValue(LHFileSystemBrowserView *, const QString &name, const ItemPtr &) override
    {
        renames.append(name);
    }
    // Goes with the override below: one says that the call is implemented, the other counts it.
    // Change them together, since renameRules waits on that count.
    bool respondsToBrowserEditingSessionFinished() const override { return true; }
    void browserEditingSessionFinished(LHFileSystemBrowserView *) override { ++editsFinished; }
};

// Copies of what an alert showed, taken while the responder runs, so that a test can compare them
// after the alert itself is gone.
struct Alerted
{
    QString title;
    QString informative;
    bool floating = false;
};

// A scanned tree on "root" and a browser in a window, the tree as its delegate.
struct Fixture : TestFolder
{
    // The window must already have a layout, because it is used here unchecked; init() gives it
    // one. The files have to exist before the scan starts, and the browser asks for rows only
    // after the tree and the controller are in place.
    explicit Fixture(QWidget *window)
    {
        bool made = folder(QStringLiteral("root/docs")) &&
            file(QStringLiteral("root/docs/inner.txt")) &&
            file(QStringLiteral("root/Report.pdf")) && file(QStringLiteral("root/notes.txt"));
        // Only a warning, because a QVERIFY would leave just this constructor and the test would
        // carry on regardless. The row checks in the tests then fail on the missing files.
        if (!made)
            qWarning("No folder for the tree");
        tree = LHDirectoryTree::initWithRootURL(folderURL(QStringLiteral("root")));
        tree->setDelegate(&treeDelegate);
        tree->startScanning();
        // Both flags have to be down before the browser loads. Otherwise column 0 could be read
        // from a half-finished scan and the row lookups by name would return -1.
        if (!waitUntil([this] { return !tree->isDoingHardScan() && !tree->isProcessing(); }))
            qWarning("The tree did not finish scanning");
        // The window is the parent and deletes the browser, so the fixture keeps a plain pointer
        // and does not free it.
        browser = new LHFileSystemBrowserView(window);
        window->layout()->addWidget(browser);
        side = LHDirectoryTreeAsFileSystemBrowserDelegate::forTree(tree);
        side->registerTreeAsDelegateOfBrowser(browser);
        side->setBrowserDelegate(&controller);
        browser->loadColumnZero();
    }
    // Lets a watcher that is still starting get its stream running before the watch is
    // invalidated; a tree without a watcher passes at once. The wait's result is ignored, so
    // teardown goes on after a timeout. The TestFolder base is destroyed after this body, when the
    // watch has already been told to stop.
    ~Fixture()
    {
        waitUntil([this] { return !tree->dirWatcher() || tree->dirWatcher()->isStreamRunning(); });
        tree->invalidateFolderWatch();
    }

    // Finds rows by title so that the tests do not depend on the sort order. Returns the first
    // match, or -1 when the column has no such title, so check the result where the row may be
    // missing.
    qint64 rowOf(const QString &name, qint64 column = 0) const
    {
        for (qint64 row = 0; row < browser->numberOfRowsInColumn(column); ++row) {
            if (browser->itemAtRow(row, column)->fileTitle() == name)
                return row;
        }
        return -1;
    }
    // Opens the rename editor on a row of column 0.
    QLineEdit *beginRename(const QString &name)
    {
        browser->selectRow(rowOf(name), 0);
        browser->editItemAtIndexPath(rowOf(name), 0, true);
        // Null when the browser refused to edit, which is why the callers verify the pointer
        // before typing.
        return browser->fieldEditor();
    }

    // Declared before the tree on purpose: members are destroyed in reverse order, so the side and
    // then the tree's pointer go before the two objects whose addresses they were given.
    QuietTreeDelegate treeDelegate;
    RenamingColumnController controller;
    LHDirectoryTree::Ptr tree;
    LHFileSystemBrowserView *browser = nullptr;
    LHDirectoryTreeAsFileSystemBrowserDelegate::Ptr side;
};

} // namespace

class TestLHDirectoryTreeAsFileSystemBrowserDelegate : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void dataComesFromTheTree();
    void renameRules_data();
    void renameRules();
    void escapeOrReloadDropsAValidName_data();
    void escapeOrReloadDropsAValidName();
    void searchShowsOneColumn();
    void controllerThatAnswersNothingGivesTheDefaults();
    void renameInAnotherTabLeavesTheFlagAlone();
    void aliasFoldersMarkTheirChildren();
    void childrenReadTogetherAreMarkedAsOneByOne();
    void unregisteringEmptiesTheBrowser();

private:
    // Made anew by init() and deleted by cleanup(). A test's Fixture is a local and is gone by
    // then, so its destructor still finds the browser alive.
    std::unique_ptr<QWidget> m_window;
    QList<Alerted> m_alerts;
    int m_beeps = 0;
};

void TestLHDirectoryTreeAsFileSystemBrowserDelegate::initTestCase()
{
    // Redirects the standard writable locations to Qt's test directories, so a run does not touch
    // the user's own settings.
    QStandardPaths::setTestModeEnabled(true);
    platform::setBeepHandlerForTesting([this] { ++m_beeps; });
    // Answers with the first button at once, so no alert waits for a person. The hooks capture
    // this object, which exists for the whole run.
    platform::Alert::setResponder([this](const platform::Alert &alert) {
        m_alerts.append({alert.messageText(), alert.informativeText(), alert.isFloating()});
        return int(platform::Alert::FirstButtonReturn);
    });
}

void TestLHDirectoryTreeAsFileSystemBrowserDelegate::init()
{
    m_window = std::make_unique<QWidget>();
    // Constructing the layout with the widget installs it there; the Fixture constructor relies on
    // finding it.
    new QVBoxLayout(m_window.get());
    m_window->resize(900, 400);
    m_alerts.clear();
    m_beeps = 0;
}

void TestLHDirectoryTreeAsFileSystemBrowserDelegate::cleanup()
{
    m_window.reset();
}

void TestLHDirectoryTreeAsFileSystemBrowserDelegate::dataComesFromTheTree()
{
    Fixture f(m_window.get());
    m_window->show();
    QCOMPARE(f.browser->parentForItemsInColumn(0), f.tree->rootItem());
    // The three rows are docs, Report.pdf and notes.txt. The file inner.txt lies inside docs and
    // must not be counted here.
    QCOMPARE(f.browser->numberOfRowsInColumn(0), 3);
    QVERIFY(f.rowOf(QStringLiteral("docs")) >= 0);
    // Opening a folder lists its children once they are loaded, and the tree keeps the folder
    // among its loaded columns.
    f.browser->selectRow(f.rowOf(QStringLiteral("docs")), 0);
    // The new column is there as soon as the row is selected, but its rows may come later. That is
    // why this check does not wait and the row count below does.
    QCOMPARE(f.browser->lastColumn(), 1);
    const ItemPtr docs = f.browser->parentForItemsInColumn(1);
    QVERIFY(f.tree->columnItemsWithLoadedChildren().contains(docs));
    QTRY_COMPARE_WITH_TIMEOUT(f.browser->numberOfRowsInColumn(1), 1, 10000);
    QCOMPARE(f.browser->itemAtRow(0, 1)->fileTitle(), QStringLiteral("inner.txt"));
    // Cells are shown through the column controller.
    QTRY_VERIFY(f.controller.displayedCells > 0);
}

// An empty alert text means that neither an alert nor a beep is expected, and the informative text
// is then not compared. The names are typed over Report.pdf in renameRules.
void TestLHDirectoryTreeAsFileSystemBrowserDelegate::renameRules_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("renames");
    QTest::addColumn<QString>("alert");
    QTest::addColumn<QString>("informative");

    // Compared as a whole with the alert's title, curly quotes included, so a change of wording in
    // the delegate has to be repeated here.
    const QString dot = QStringLiteral(
        "A name can’t be empty or begin with a period (“.”). Please choose another name.");
    const QString invalid = LHFMAK_LocalizedString(QStringLiteral("Invalid Filename"));
    const QString hint = LHFMAK_LocalizedString(
        QStringLiteral("Try using a name with fewer characters, or with no punctuation marks."));
    QTest::newRow("valid") << "Summary.pdf" << QStringList {"Summary.pdf"} << ""
                           << "";
    QTest::newRow("leading period") << ".x" << QStringList() << dot << "";
    QTest::newRow("period then blanks") << ". x" << QStringList() << dot << "";
    QTest::newRow("dot entry") << ".." << QStringList() << dot << "";
    // Blanks alone end the edit quietly: no rename, no alert and no beep, unlike the names that
    // start with a period.
    QTest::newRow("blanks only") << "   " << QStringList() << ""
                                 << "";
    // The edited file is Report.pdf, so typing that name again is no change and must not reach the
    // controller. The editing session still has to be reported as finished once.
    QTest::newRow("unchanged") << "Report.pdf" << QStringList() << ""
                               << "";
    QTest::newRow("slash") << "a/b" << QStringList() << invalid << hint;
    // Joined from three pieces to get a string of three characters with the zero in the middle; a
    // plain C string would end at the zero and the row would test just "a".
    QTest::newRow("NUL") << QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b")
                         << QStringList() << invalid << hint;
    QTest::newRow("colon is ordinary") << "a:b" << QStringList {"a:b"} << ""
                                       << "";
}

void TestLHDirectoryTreeAsFileSystemBrowserDelegate::renameRules()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, renames);
    QFETCH(QString, alert);
    QFETCH(QString, informative);

    Fixture f(m_window.get());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QLineEdit *editor = f.beginRename(QStringLiteral("Report.pdf"));
    QVERIFY(editor);
    // Only the part before the extension is preselected, so typing straight away would keep
    // ".pdf".
    QCOMPARE(editor->selectedText(), QStringLiteral("Report"));
    // The delegate and the browser each report an editing flag. Both must rise when the editor
    // opens and both must fall when it closes, so they are checked as a pair throughout.
    QVERIFY(f.side->inEditingSession());
    QVERIFY(f.browser->inEditingSession());

    editor->setText(typed);
    // Return commits in a later turn of the event loop.
    QTest::keyClick(editor, Qt::Key_Return);
    // Wait for the end of the session first. The rename list starts out empty, so comparing it
    // before the commit would let the refused names pass without having been tried.
    QTRY_COMPARE(f.controller.editsFinished, 1);
    QCOMPARE(f.controller.renames, renames);
    QVERIFY(!f.side->inEditingSession());
    QVERIFY(!f.browser->inEditingSession());
    if (alert.isEmpty()) {
        QVERIFY(m_alerts.isEmpty());
        QCOMPARE(m_beeps, 0);
    } else {
        // A refused name gives exactly one alert and one beep, so a rule that fired twice for the
        // same commit would show up here.
        QCOMPARE(m_alerts.size(), 1);
        QCOMPARE(m_alerts.at(0).title, alert);
        QCOMPARE(m_alerts.at(0).informative, informative);
        QVERIFY(m_alerts.at(0).floating);
        QCOMPARE(m_beeps, 1);
    }
}

void TestLHDirectoryTreeAsFileSystemBrowserDelegate::escapeOrReloadDropsAValidName_data()
{
    QTest::addColumn<bool>("reload");
    QTest::newRow("escape") << false;
    QTest::newRow("reload of the column") << true;
}

void TestLHDirectoryTreeAsFileSystemBrowserDelegate::escapeOrReloadDropsAValidName()
{
    QFETCH(bool, reload);
    Fixture f(m_window.get());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QLineEdit *editor = f.beginRename(QStringLiteral("notes.txt"));
    QVERIFY(editor);
    editor->setText(QStringLiteral("Valid name.txt"));
    if (reload)
        f.browser->reloadColumn(0);
    else
        QTest::keyClick(editor, Qt::Key_Escape);
    // The typed name satisfies the rename rules, so an empty list shows that the edit was dropped
    // and not refused. Nothing is waited for: both Escape and the reload must end the session
    // before they return.
    QVERIFY(f.controller.renames.isEmpty());
    QVERIFY(m_alerts.isEmpty());
    QCOMPARE(f.controller.editsFinished, 1);
    QVERIFY(!f.side->inEditingSession());
    QVERIFY(!f.browser->inEditingSession());
    QVERIFY(!f.browser->fieldEditor());
}

void TestLHDirectoryTreeAsFileSystemBrowserDelegate::searchShowsOneColumn()
{
    Fixture f(m_window.get());
    m_window->show();
    // The letter occurs in "docs", so the folder stays among the results and can be looked up
    // below.
    f.tree->setSearchFilterString(QStringLiteral("o"));
    QVERIFY(f.tree->areCurrentResultsFiltered());
    // The filtered state is reported at once, but the results take longer. Loading the browser
    // before the tree has finished could show the old rows.
    QTRY_VERIFY(!f.tree->isProcessing());
    f.browser->loadColumnZero();
    const qint64 docs = f.rowOf(QStringLiteral("docs"));
    QVERIFY(docs >= 0);
    // While a search is on, a folder counts as a leaf, which is what keeps the browser at one
    // column. The root must stay a non-leaf, since the results are shown as its children.
    QVERIFY(f.side->isLeafItem(f.browser, f.browser->itemAtRow(docs, 0)));
    QVERIFY(!f.side->isLeafItem(f.browser, f.tree->rootItem()));
    f.browser->selectRow(docs, 0);
    QCOMPARE(f.browser->lastColumn(), 0);

    f.tree->setSearchFilterString(QString());
    QTRY_VERIFY(!f.tree->isProcessing());
    f.browser->loadColumnZero();
    // Looked up again because the row numbers found during the search need not hold for the full
    // listing.
    const qint64 again = f.rowOf(QStringLiteral("docs"));
    QVERIFY(!f.side->isLeafItem(f.browser, f.browser->itemAtRow(again, 0)));
    f.browser->selectRow(again, 0);
    QCOMPARE(f.browser->lastColumn(), 1);
}

void TestLHDirectoryTreeAsFileSystemBrowserDelegate::controllerThatAnswersNothingGivesTheDefaults()
{
    Fixture f(m_window.get());
    BareColumnController bare;
    // Runs the same checks for a controller that implements just the required call and for none at
    // all. Null comes last, so the delegate no longer points to the local controller when that is
    // destroyed, which happens before the fixture goes.
    for (LHDirectoryTreeFileSystemBrowserDelegate *controller :
         {static_cast<LHDirectoryTreeFileSystemBrowserDelegate *>(&bare),
          static_cast<LHDirectoryTreeFileSystemBrowserDelegate *>(nullptr)}) {
        f.side->setBrowserDelegate(controller);
        LHFileSystemBrowserView *b = f.browser;
        const ItemPtr item = b->itemAtRow(f.rowOf(QStringLiteral("notes.txt")), 0);
        const platform::IndexSet rows {1, 2};
        QCOMPARE(f.side->shouldEditItem(b, item), std::optional<bool>(false));
        // A missing item is answered with a no as well and must not be dereferenced.
        QCOMPARE(f.side->shouldEditItem(b, nullptr), std::optional<bool>(false));
        // Without a controller's opinion the proposed values come back as they were: here the
        // rows, below the width of 211 and the drag mask.
        QCOMPARE(f.side->selectionIndexesForProposedSelection(b, rows, 0),
                 std::optional<platform::IndexSet>(rows));
        QCOMPARE(f.side->shouldSizeColumn(b, 0, true, 211.0), std::optional<qreal>(211.0));
        QVERIFY(!f.side->previewViewControllerForLeafItem(b, item));
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
        QVERIFY(!f.side->swallowBrowserKeyDownEvent(b, &key));
        QMimeData mime;
        QCOMPARE(f.side->writeRowsWithIndexes(b, rows, 0, &mime), std::optional<bool>(false));
        QCOMPARE(f.side->canDragRowsWithIndexes(b, rows, 0), std::optional<bool>(false));
        const Qt::DropActions proposed = Qt::CopyAction | Qt::LinkAction;
        QCOMPARE(f.side->sourceOperationMaskForDraggingContext(b, proposed),
                 std::optional<Qt::DropActions>(proposed));
        QCOMPARE(f.side->ignoreModifierKeysForDraggingSession(b), std::optional<bool>(false));
        qint64 row = 1, column = 0;
        int operation = 0;
        // Row, column and operation are passed by address because a controller may redirect the
        // drop; the default is simply to refuse it.
        QCOMPARE(f.side->validateDrop(b, &mime, &row, &column, &operation),
                 std::optional<Qt::DropAction>(Qt::IgnoreAction));
        QCOMPARE(f.side->acceptDrop(b, &mime, 1, 0, 0), std::optional<bool>(false));
        QPoint offset;
        const platform::IndexSet one {f.rowOf(QStringLiteral("notes.txt"))};
        // The default drag image is the one the browser draws itself for the same row, so the two
        // are compared as images.
        QCOMPARE(f.side->draggingImageForRowsWithIndexes(b, one, 0, &offset),
                 std::optional<QImage>(b->draggingImageForRowsWithIndexes(one, 0, &offset)));
        // Without a yes to editing, the browser offers no editor.
        b->editItemAtIndexPath(f.rowOf(QStringLiteral("notes.txt")), 0, true);
        QVERIFY(!b->fieldEditor());
    }
}

void TestLHDirectoryTreeAsFileSystemBrowserDelegate::renameInAnotherTabLeavesTheFlagAlone()
{
    // Two tabs' panes share the window; the second is hidden behind the first.
    Fixture shown(m_window.get());
    Fixture other(m_window.get());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QVERIFY(shown.beginRename(QStringLiteral("notes.txt")));
    QVERIFY(shown.side->inEditingSession());
    // Both browsers sit in one window, so a delegate that looked at the window rather than at its
    // own browser would raise its flag here too.
    QVERIFY(!other.side->inEditingSession());
    QVERIFY(!other.browser->inEditingSession());
    // A cell of no browser at all changes nothing either.
    LHFileSystemBrowserCell stray;
    QLineEdit editor;
    stray.setUpFieldEditorAttributes(&editor);
    QVERIFY(!other.side->inEditingSession());
}

void TestLHDirectoryTreeAsFileSystemBrowserDelegate::childrenReadTogetherAreMarkedAsOneByOne()
{
    TestFolder folder;
    QVERIFY(folder.folder(QStringLiteral("target")));
    Fixture f(m_window.get());
    QList<ItemPtr> children;
    // No such files are made on disk. The items are handed to the parent as its cached children,
    // so the marks can be checked without a scan.
    for (const QString &name : {QStringLiteral("c0"), QStringLiteral("c1"), QStringLiteral("c2")})
        children.append(Item::itemWithFileURL(folder.url(name)));
    ItemPtr alias = Item::itemWithFileURL(folder.folderURL(QStringLiteral("alias")));
    alias->setChildrenCache(std::make_shared<LHFileItemOrderedSet>(children));
    // Both settings are needed to make this parent an alias folder that is open in the columns:
    // the expanded mark and the URL of the folder it stands for.
    alias->setIsItemExpandedInColumnViewFromAliasDirectory(true);
    alias->setOriginalURLIfAliasDirectoryOrNil(folder.folderURL(QStringLiteral("target")));

    // Rows 0 and 2 and one past the end: the two that exist, marked; the row between untouched.
    platform::IndexSet rows;
    for (const qint64 row : {0, 2, 3})
        rows.addIndex(row);
    QCOMPARE(f.side->childrenAtIndexes(f.browser, rows, alias),
             (LHFileURLImageBrowserItemArray {children.at(0), children.at(2)}));
    for (const qint64 row : {0, 2}) {
        // The list still holds the same objects, so this reads the marks that the call above set
        // on them as a side effect.
        QVERIFY(children.at(row)->isItemExpandedInColumnViewFromAliasDirectory());
        QCOMPARE(children.at(row)->rootAliasDirectoryItemExpandedBackRef(), alias);
    }
    QVERIFY(!children.at(1)->isItemExpandedInColumnViewFromAliasDirectory());
    QVERIFY(f.side->childrenAtIndexes(f.browser, rows, nullptr).isEmpty());
}

void TestLHDirectoryTreeAsFileSystemBrowserDelegate::aliasFoldersMarkTheirChildren()
{
    TestFolder folder;
    QVERIFY(folder.folder(QStringLiteral("target")));
    const QUrl target = folder.folderURL(QStringLiteral("target"));
    Fixture f(m_window.get());
    // Builds a parent with a single cached child. The combination of expanded, alias and back
    // reference decides what child() writes on that child, and the cases below go through the
    // combinations one after another.
    const auto parentWith = [&](const QString &name, bool expanded, bool alias,
                                const ItemPtr &backRef, const ItemPtr &child) {
        ItemPtr parent = Item::itemWithFileURL(folder.folderURL(name));
        parent->setChildrenCache(std::make_shared<LHFileItemOrderedSet>(QList<ItemPtr> {child}));
        parent->setIsItemExpandedInColumnViewFromAliasDirectory(expanded);
        if (alias)
            parent->setOriginalURLIfAliasDirectoryOrNil(target);
        parent->setRootAliasDirectoryItemExpandedBackRef(backRef);
        return parent;
    };
    // Each case takes a new child, because child() leaves marks on the item it returns and they
    // would carry over.
    const auto freshChild = [&](const QString &name) {
        return Item::itemWithFileURL(folder.url(name));
    };

    // Below an alias: the alias is the back reference.
    ItemPtr child = freshChild(QStringLiteral("c1"));
    ItemPtr alias = parentWith(QStringLiteral("alias"), true, true, nullptr, child);
    QCOMPARE(f.side->child(f.browser, 0, alias), child);
    QVERIFY(child->isItemExpandedInColumnViewFromAliasDirectory());
    QCOMPARE(child->rootAliasDirectoryItemExpandedBackRef(), alias);

    // Deeper: the parent's own back reference is passed on.
    ItemPtr grandchild = freshChild(QStringLiteral("c2"));
    // The grandchild gets the alias itself and not its direct parent, so the topmost alias can be
    // reached in one step from below.
    ItemPtr deeper = parentWith(QStringLiteral("deeper"), true, false, alias, grandchild);
    f.side->child(f.browser, 0, deeper);
    QCOMPARE(grandchild->rootAliasDirectoryItemExpandedBackRef(), alias);

    // Expanded without one: the parent itself.
    ItemPtr orphan = freshChild(QStringLiteral("c3"));
    ItemPtr loose = parentWith(QStringLiteral("loose"), true, false, nullptr, orphan);
    f.side->child(f.browser, 0, loose);
    QCOMPARE(orphan->rootAliasDirectoryItemExpandedBackRef(), loose);

    // Outside any alias the mark is cleared; an alias child keeps its own marks.
    ItemPtr plain = freshChild(QStringLiteral("c4"));
    // Set beforehand, so that the check shows the mark being cleared and not merely never set.
    plain->setIsItemExpandedInColumnViewFromAliasDirectory(true);
    f.side->child(f.browser, 0, parentWith(QStringLiteral("plain"), false, false, nullptr, plain));
    QVERIFY(!plain->isItemExpandedInColumnViewFromAliasDirectory());
    ItemPtr nestedAlias = freshChild(QStringLiteral("c5"));
    // Being an alias itself outweighs the parent: although "outer" is an expanded alias, this
    // child gets neither the mark nor a back reference.
    nestedAlias->setOriginalURLIfAliasDirectoryOrNil(target);
    f.side->child(f.browser, 0,
                  parentWith(QStringLiteral("outer"), true, true, nullptr, nestedAlias));
    QVERIFY(!nestedAlias->isItemExpandedInColumnViewFromAliasDirectory());
    QVERIFY(!nestedAlias->rootAliasDirectoryItemExpandedBackRef());
}

void TestLHDirectoryTreeAsFileSystemBrowserDelegate::unregisteringEmptiesTheBrowser()
{
    Fixture f(m_window.get());
    // Raised by hand without an editor, so that the check below shows unregistering lowers the
    // flag by itself.
    f.browser->setInEditingSession(true);
    f.side->unregisterTreeAsDelegateOfBrowser(f.browser);
    QVERIFY(!f.browser->delegate());
    // Minus one means that no column is left, not even column 0.
    QCOMPARE(f.browser->lastColumn(), -1);
    QVERIFY(!f.browser->inEditingSession());
    // Unregistering cuts the link from the browser to the delegate; the delegate still names the
    // browser it had.
    QCOMPARE(f.side->browser(), f.browser);
}

// The test class has Q_OBJECT and is defined in a source file, so the moc output has to be
// included here, after the class.
QTEST_MAIN(TestLHDirectoryTreeAsFileSystemBrowserDelegate)
#include "tst_lhdirectorytreeasfilesystembrowserdelegate.moc"
