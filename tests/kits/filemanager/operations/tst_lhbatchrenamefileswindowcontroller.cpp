// The batch-rename sheet on real folders: what it renames, what it refuses and reports, what it
// asks, the outcome and undo record it hands its delegate, and undo and redo of a batch.
#include "filemanager/operations/LHBatchRenameFilesAddTextModeViewController.h"
#include "filemanager/operations/LHBatchRenameFilesFormatTextModeViewController.h"
#include "filemanager/operations/LHBatchRenameFilesReplaceTextModeViewController.h"
#include "filemanager/operations/LHBatchRenameFilesWindowController.h"
#include "platform/desktop/Alert.h"
#include "platform/desktop/Sound.h"
#include "platform/files/ExtendedAttributes.h"
#include "platform/files/FileFacts.h"
#include "support/Wait.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

namespace {

// What an alert would have shown, copied out of it while the responder runs, so that a test can
// check the texts after the alert is gone.
struct AskedAlert
{
    QString message;
    QString informative;
    QStringList buttons;
    bool floating = false;
};

// The arguments of the delegate's finish call. The root lists hold items directly in the root
// folder, the below lists those deeper down. The two below lists are not matched by index:
// oldBelow starts with the deepest item, while currentBelow starts with the outermost.
struct FinishCall
{
    LHBatchRenameSuccessResultPtr result;
    QList<QUrl> oldRoot, newRoot, oldBelow, currentBelow;
    LHFileManagementUndoActionRenameFilesGroupPtr undoAction;
};

class FakeDelegate : public LHBatchRenameFilesWindowControllerDelegate
{
public:
    void batchRenameFilesWindowControllerWasCancelled(LHBatchRenameFilesWindowController *) override
    {
        ++cancelled;
    }
    void batchRenameFilesWindowControllerDidFinish(
        LHBatchRenameFilesWindowController *, const LHBatchRenameSuccessResultPtr &result,
        const QList<QUrl> &oldRoot, const QList<QUrl> &newRoot, const QList<QUrl> &oldBelow,
        const QList<QUrl> &currentBelow,
        const LHFileManagementUndoActionRenameFilesGroupPtr &undoAction) override
    {
        // Kept as an optional, so that no call at all can be told from a call with empty lists.
        finished = FinishCall {result, oldRoot, newRoot, oldBelow, currentBelow, undoAction};
    }
    bool shouldBatchRenameFilesWindowControllerPrepulateImageBrowserItemsAncestorsDuringBatchRename(
        LHBatchRenameFilesWindowController *) override
    {
        return true;
    }

    int cancelled = 0;
    std::optional<FinishCall> finished;
    // A run ends through either callback, and waiting for both kinds keeps a test from hanging on
    // the one it did not expect. It stays true until init() replaces the delegate's state.
    bool ended() const { return cancelled > 0 || finished.has_value(); }
};

QUrl fileUrl(const QString &path)
{
    return QUrl::fromLocalFile(path);
}

// The trailing slash is part of the URL, and QUrl compares "A" and "A/" as different. Expected
// folder URLs therefore have to be built here and not with fileUrl().
QUrl folderUrl(const QString &path)
{
    return QUrl::fromLocalFile(path + QLatin1Char('/'));
}

bool hasHiddenExtension(const QString &path)
{
    return platform::FileFacts::hasHiddenExtension(path);
}

// Hidden entries are included, so a file that was wrongly renamed to a name with a leading period
// would still show up in the comparison.
QStringList namesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                                  QDir::Name);
}

// Works on its own copy, so the caller's list keeps its order.
QStringList sorted(QStringList names)
{
    names.sort();
    return names;
}

} // namespace

class TestBatchRenameWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void emptySelectionDoesNothing();
    void findTextFoundNowhereEndsAsCancelled();
    void slashInTheExampleRenamesNothing();
    void colonIsAnOrdinaryCharacter();
    void everyNewNameIsChecked_data();
    void everyNewNameIsChecked();
    void unusableNamesAreListedAndOthersRenamed_data();
    void unusableNamesAreListedAndOthersRenamed();
    void extensionChangeIsAsked_data();
    void extensionChangeIsAsked();
    void caseOnlyExtensionChangeIsNotAsked();
    void removedExtensionIsHidden();
    void foldersAndTheirChildrenRenamedTogether();
    void existingItemsAreNeverReplaced();
    void dateWithCustomTextNumbersTheDuplicates();
    void undoRestoresAndRedoRenamesAgain();
    void undoReportsAFileMovedAway();
    void undoOfAnEmptyGroupCompletesAtOnce();
    void modesSetTheSheetHeight();

private:
    // Files (names ending in "/" are folders) made in the fixture folder, in order.
    LHFileURLImageBrowserItemArray makeItems(const QStringList &names);
    QString path(const QString &name) const { return m_dir->filePath(name); }
    void setReplace(const QString &find, const QString &replace);
    // Presses Rename and waits until the delegate heard of the end of the run.
    bool renameAndWait();
    bool undoAndWait(LHFileManagementUndoActionRenameFilesGroupPtr group);

    // Optional so that init() can build a new folder for each test and cleanup() can remove it
    // with its contents.
    std::optional<QTemporaryDir> m_dir;
    // Owned here without a parent: made in init() and deleted in cleanup().
    LHBatchRenameFilesWindowController *m_controller = nullptr;
    FakeDelegate m_delegate;
    QList<AskedAlert> m_alerts;
    // What the responder answers to every alert. Where a test doesn't choose, it is the first
    // button, which is Cancel in the question about extensions.
    int m_alertResponse = platform::Alert::FirstButtonReturn;
    int m_beeps = 0;

    struct UndoCall
    {
        bool all = false, any = false;
        LHBatchRenameSuccessResultPtr result;
        QList<QUrl> oldRoot, newRoot, oldBelow, currentBelow;
        LHFileManagementUndoActionRenameFilesGroupPtr nextStep;
    };
    // Empty until the completion callback has run, which is what undoAndWait() waits for.
    std::optional<UndoCall> m_undo;
};

void TestBatchRenameWindow::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

// Starts every test from the same state, since the members outlive a single test function. The
// responder and the beep handler are in place before the controller exists, so anything it reports
// is recorded instead of shown or sounded.
void TestBatchRenameWindow::init()
{
    m_dir.emplace();
    QVERIFY(m_dir->isValid());
    m_alerts.clear();
    m_alertResponse = platform::Alert::FirstButtonReturn;
    m_beeps = 0;
    m_undo.reset();
    m_delegate = FakeDelegate();
    platform::Alert::setResponder([this](const platform::Alert &alert) {
        m_alerts.append({alert.messageText(), alert.informativeText(), alert.buttonTitles(),
                         alert.isFloating()});
        // The member is read at the time of the alert, so a test may still change the answer after
        // init().
        return m_alertResponse;
    });
    platform::setBeepHandlerForTesting([this] { ++m_beeps; });
    m_controller = new LHBatchRenameFilesWindowController;
    m_controller->setDelegate(&m_delegate);
    m_controller->setRootURL(folderUrl(m_dir->path()));
    m_controller->window();
}

// The controller goes first, while its delegate, the folder and both handlers still exist. The
// handlers are cleared next, because they capture this object and are set for the whole program.
void TestBatchRenameWindow::cleanup()
{
    delete m_controller;
    m_controller = nullptr;
    platform::Alert::setResponder({});
    platform::setBeepHandlerForTesting({});
    m_dir.reset();
}

// Order matters: opening a file does not create its folder, so "A/B/" has to come before
// "A/B/c.txt".
LHFileURLImageBrowserItemArray TestBatchRenameWindow::makeItems(const QStringList &names)
{
    LHFileURLImageBrowserItemArray items;
    for (const QString &name : names) {
        if (name.endsWith(QLatin1Char('/'))) {
            QDir().mkpath(path(name));
            // The slash is cut off since folderUrl() adds one: "A/" becomes "A" and ends as
            // ".../A/".
            items.append(
                LHFileURLImageBrowserItem::itemWithFileURL(folderUrl(path(name.chopped(1)))));
        } else {
            QFile file(path(name));
            file.open(QIODevice::WriteOnly);
            // Each file holds its own first name, so that a test can tell later whether a file was
            // replaced by another.
            file.write(name.toUtf8());
            items.append(LHFileURLImageBrowserItem::itemWithFileURL(fileUrl(path(name))));
        }
    }
    return items;
}

void TestBatchRenameWindow::setReplace(const QString &find, const QString &replace)
{
    m_controller->chooseRenameMode(LHBatchRenameModeReplaceText);
    m_controller->replaceTextModeViewController()->textToFindTextField()->setText(find);
    m_controller->replaceTextModeViewController()->textToReplaceTextField()->setText(replace);
}

// Waits for two things, the delegate's callback and the end of the running state, so that a test
// doesn't look at the folder or tear down the controller in between. ended() stays true after a
// first run, so within one test this tells the end of one run only. True doesn't mean that
// something was renamed, since a cancelled run counts too.
bool TestBatchRenameWindow::renameAndWait()
{
    m_controller->renameButtonAction();
    return fixtures::waitUntil([this] { return m_delegate.ended() && !m_controller->isRunning(); });
}

// Runs a record through the controller and stores the completion's arguments in m_undo. Redo uses
// the same path, with the next step that the undo handed out.
bool TestBatchRenameWindow::undoAndWait(LHFileManagementUndoActionRenameFilesGroupPtr group)
{
    // Callers pass m_undo->nextStep for a redo, and this reset destroys that member. The group is
    // taken by value so that the shared pointer survives it.
    m_undo.reset();
    m_controller->performRenameFilesGroupUndoAction(
        group, folderUrl(m_dir->path()), nullptr,
        [this](bool all, bool any, const LHBatchRenameSuccessResultPtr &result,
               const QList<QUrl> &oldRoot, const QList<QUrl> &newRoot, const QList<QUrl> &oldBelow,
               const QList<QUrl> &currentBelow,
               const LHFileManagementUndoActionRenameFilesGroupPtr &nextStep) {
            m_undo =
                UndoCall {all, any, result, oldRoot, newRoot, oldBelow, currentBelow, nextStep};
        });
    return fixtures::waitUntil([this] { return m_undo.has_value(); });
}

// There is no end to wait for here: neither callback comes, so the checks follow the button action
// directly.
void TestBatchRenameWindow::emptySelectionDoesNothing()
{
    setReplace(QStringLiteral("a"), QStringLiteral("b"));
    m_controller->renameButtonAction();
    QCOMPARE(m_delegate.cancelled, 0);
    QVERIFY(!m_delegate.finished);
    QVERIFY(m_alerts.isEmpty());
    QVERIFY(!m_controller->isRunning());
}

// A run in which no name changes ends through the cancel callback, without an alert, and clears
// the selection.
void TestBatchRenameWindow::findTextFoundNowhereEndsAsCancelled()
{
    m_controller->setItemsToRename(
        makeItems({QStringLiteral("one.txt"), QStringLiteral("two.txt")}));
    setReplace(QStringLiteral("zzz"), QStringLiteral("y"));
    QVERIFY(renameAndWait());
    QCOMPARE(m_delegate.cancelled, 1);
    QVERIFY(!m_delegate.finished);
    QVERIFY(m_alerts.isEmpty());
    QVERIFY(m_controller->itemsToRename().isEmpty());
    QCOMPARE(namesIn(m_dir->path()),
             QStringList({QStringLiteral("one.txt"), QStringLiteral("two.txt")}));
}

// The text is added before the extension, so the example becomes "onea/b.txt". That is refused
// before a run starts, which is why nothing is waited for.
void TestBatchRenameWindow::slashInTheExampleRenamesNothing()
{
    m_controller->setItemsToRename(
        makeItems({QStringLiteral("one.txt"), QStringLiteral("two.txt")}));
    m_controller->chooseRenameMode(LHBatchRenameModeAddText);
    m_controller->addTextModeViewController()->addTextTextField()->setText(QStringLiteral("a/b"));
    QVERIFY(m_controller->exampleLabel()->text().contains(QStringLiteral("one")));
    m_controller->renameButtonAction();
    QCOMPARE(m_beeps, 1);
    QCOMPARE(m_alerts.size(), 1);
    QCOMPARE(m_alerts[0].message, QStringLiteral("Invalid Filename"));
    QCOMPARE(
        m_alerts[0].informative,
        QStringLiteral("Try using a name with fewer characters, or with no punctuation marks."));
    QVERIFY(!m_controller->isRunning());
    QVERIFY(!m_delegate.ended());
    // The selection is kept, unlike after a run without a match, so the user can correct the text
    // and press Rename again.
    QCOMPARE(m_controller->itemsToRename().size(), 2);
    QCOMPARE(namesIn(m_dir->path()),
             QStringList({QStringLiteral("one.txt"), QStringLiteral("two.txt")}));
}

// The colon is legal in file names here, so " 10:30" between "one" and ".txt" is taken as typed,
// in the example as on disk.
void TestBatchRenameWindow::colonIsAnOrdinaryCharacter()
{
    m_controller->setItemsToRename(makeItems({QStringLiteral("one.txt")}));
    m_controller->chooseRenameMode(LHBatchRenameModeAddText);
    m_controller->addTextModeViewController()->addTextTextField()->setText(
        QStringLiteral(" 10:30"));
    QCOMPARE(m_controller->exampleLabel()->text(),
             QStringLiteral("Example Batch Renamed File: one 10:30.txt"));
    QVERIFY(renameAndWait());
    QVERIFY(m_alerts.isEmpty());
    QCOMPARE(namesIn(m_dir->path()), QStringList {QStringLiteral("one 10:30.txt")});
}

void TestBatchRenameWindow::everyNewNameIsChecked_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("find");
    QTest::addColumn<QString>("replace");
    QTest::addColumn<QStringList>("refused");
    QTest::addColumn<QStringList>("namesAfter");

    // The example (the first name) has no match, so it passes; the later names would leave the
    // folder.
    QTest::newRow("slash in later names only")
        << QStringList {QStringLiteral("b.txt"), QStringLiteral("a.txt"), QStringLiteral("ba.txt")}
        << QStringLiteral("a") << QStringLiteral("/../escaped-")
        << QStringList {QStringLiteral("a.txt"), QStringLiteral("ba.txt")}
        << QStringList {QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("ba.txt")};
    // With "q" replaced by ".", "aq.txt" becomes "a..txt", which is usable, while "q" becomes "."
    // and "qq" becomes "..", the names of the folder itself and its parent.
    QTest::newRow("dot and dot-dot among renamable names")
        << QStringList {QStringLiteral("aq.txt"), QStringLiteral("q"), QStringLiteral("qq")}
        << QStringLiteral("q") << QStringLiteral(".")
        << QStringList {QStringLiteral("q"), QStringLiteral("qq")}
        << QStringList {QStringLiteral("a..txt"), QStringLiteral("q"), QStringLiteral("qq")};
}

void TestBatchRenameWindow::everyNewNameIsChecked()
{
    QFETCH(QStringList, names);
    QFETCH(QString, find);
    QFETCH(QString, replace);
    QFETCH(QStringList, refused);
    QFETCH(QStringList, namesAfter);

    // The folder sits alone in its parent, so that anything leaving it would show.
    QTemporaryDir parent;
    const QString folder = parent.filePath(QStringLiteral("folder"));
    QVERIFY(QDir().mkpath(folder));
    LHFileURLImageBrowserItemArray items;
    for (const QString &name : names) {
        QFile file(folder + QLatin1Char('/') + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        items.append(LHFileURLImageBrowserItem::itemWithFileURL(fileUrl(file.fileName())));
    }
    // The items live outside the folder that init() set as root, so the root has to move with
    // them.
    m_controller->setRootURL(folderUrl(folder));
    m_controller->setItemsToRename(items);
    setReplace(find, replace);

    QVERIFY(renameAndWait());
    QCOMPARE(namesIn(folder), namesAfter);
    // In the first row "a.txt" would become "/../escaped-.txt" and land beside the folder, where
    // this listing would show it.
    QCOMPARE(namesIn(parent.path()), QStringList {QStringLiteral("folder")});
    QCOMPARE(m_alerts.size(), 1);
    QCOMPARE(m_alerts[0].message, QStringLiteral("Failed to rename multiple items."));
    for (const QString &name : refused)
        QVERIFY2(m_alerts[0].informative.contains(folder + QLatin1Char('/') + name +
                                                  QStringLiteral("\nReason: Invalid Filename\n")),
                 qPrintable(m_alerts[0].informative));
    // The count shows that nothing else was reported, such as "b.txt", which has no match and
    // simply keeps its name.
    QCOMPARE(m_alerts[0].informative.count(QStringLiteral("Reason:")), refused.size());
}

void TestBatchRenameWindow::unusableNamesAreListedAndOthersRenamed_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("find");
    QTest::addColumn<QString>("replace");
    QTest::addColumn<QString>("refused");
    QTest::addColumn<QString>("renamedTo");

    // "az.txt" becomes "a..txt", where the period is inside the name, but "zb.txt" would become
    // ".b.txt" and is refused.
    QTest::newRow("begins with a period")
        << QStringList {QStringLiteral("az.txt"), QStringLiteral("zb.txt")} << QStringLiteral("z")
        << QStringLiteral(".") << QStringLiteral("zb.txt") << QStringLiteral("a..txt");
    // "xabc.txt" becomes "x  .txt" and passes because of the other characters; "abc" would be two
    // spaces and nothing else.
    QTest::newRow("only spaces") << QStringList {QStringLiteral("xabc.txt"), QStringLiteral("abc")}
                                 << QStringLiteral("abc") << QStringLiteral("  ")
                                 << QStringLiteral("abc") << QStringLiteral("x  .txt");
}

// One refused name must not stop the others: the run finishes, the delegate gets only the renamed
// item, and the refused one is listed in a single alert.
void TestBatchRenameWindow::unusableNamesAreListedAndOthersRenamed()
{
    QFETCH(QStringList, names);
    QFETCH(QString, find);
    QFETCH(QString, replace);
    QFETCH(QString, refused);
    QFETCH(QString, renamedTo);

    m_controller->setItemsToRename(makeItems(names));
    setReplace(find, replace);
    QVERIFY(renameAndWait());
    QVERIFY(m_delegate.finished);
    QCOMPARE(namesIn(m_dir->path()), sorted({refused, renamedTo}));
    QCOMPARE(m_alerts.size(), 1);
    const QString entry = path(refused) + QStringLiteral("\nReason: ");
    QVERIFY2(m_alerts[0].informative.startsWith(entry), qPrintable(m_alerts[0].informative));
    // The wording of the reason is left open, but there has to be one: more than a single
    // character, such as a line break, must follow the label.
    QVERIFY(m_alerts[0].informative.size() > entry.size() + 1);
    QCOMPARE(m_delegate.finished->newRoot, QList<QUrl>({fileUrl(path(renamedTo))}));
}

// Replacing ".txt" by "-old.md" changes both parts of "notes.txt". Cancel turns down only the new
// extension, so the file is still renamed, to "notes-old.txt".
void TestBatchRenameWindow::extensionChangeIsAsked_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("expected");
    QTest::newRow("Cancel keeps the extension")
        << int(platform::Alert::FirstButtonReturn) << QStringLiteral("notes-old.txt");
    QTest::newRow("Change") << int(platform::Alert::SecondButtonReturn)
                            << QStringLiteral("notes-old.md");
}

void TestBatchRenameWindow::extensionChangeIsAsked()
{
    QFETCH(int, answer);
    QFETCH(QString, expected);
    m_controller->setItemsToRename(makeItems({QStringLiteral("notes.txt")}));
    setReplace(QStringLiteral(".txt"), QStringLiteral("-old.md"));
    m_alertResponse = answer;
    QVERIFY(renameAndWait());
    QCOMPARE(m_alerts.size(), 1);
    QCOMPARE(m_alerts[0].message,
             QStringLiteral("Are you sure you want to change the file extension?"));
    QCOMPARE(m_alerts[0].buttons,
             QStringList({QStringLiteral("Cancel"), QStringLiteral("Change")}));
    QVERIFY(m_alerts[0].floating);
    QCOMPARE(namesIn(m_dir->path()), QStringList {expected});
    QVERIFY(m_delegate.finished);
    // The extension is visible in both outcomes, so the file must not be marked as hiding it,
    // unlike when an extension is removed.
    QVERIFY(!hasHiddenExtension(path(expected)));
}

// "JPG" and "jpg" differ only in case and count as the same extension, so the file is renamed
// without the question.
void TestBatchRenameWindow::caseOnlyExtensionChangeIsNotAsked()
{
    m_controller->setItemsToRename(makeItems({QStringLiteral("photo.JPG")}));
    setReplace(QStringLiteral("JPG"), QStringLiteral("jpg"));
    QVERIFY(renameAndWait());
    QVERIFY(m_alerts.isEmpty());
    QCOMPARE(namesIn(m_dir->path()), QStringList {QStringLiteral("photo.jpg")});
}

// Dropping the extension altogether is not asked about either. The name becomes plain "report" and
// the file is marked as having a hidden extension.
void TestBatchRenameWindow::removedExtensionIsHidden()
{
    m_controller->setItemsToRename(makeItems({QStringLiteral("report.pdf")}));
    setReplace(QStringLiteral(".pdf"), QString());
    QVERIFY(renameAndWait());
    QVERIFY(m_alerts.isEmpty());
    QCOMPARE(namesIn(m_dir->path()), QStringList {QStringLiteral("report")});
    QVERIFY(hasHiddenExtension(path(QStringLiteral("report"))));
}

void TestBatchRenameWindow::foldersAndTheirChildrenRenamedTogether()
{
    // A, A/B and A/B/c.txt renamed in one go: the deepest goes first, so each item's present
    // place is found through the later renames of its folders.
    const auto items = makeItems({QStringLiteral("A/"), QStringLiteral("A/B/"),
                                  QStringLiteral("A/B/c.txt"), QStringLiteral("other.txt")});
    m_controller->setItemsToRename(items);
    m_controller->chooseRenameMode(LHBatchRenameModeAddText);
    m_controller->addTextModeViewController()->addTextTextField()->setText(QStringLiteral("-x"));
    QVERIFY(renameAndWait());
    QVERIFY(m_delegate.finished);
    QVERIFY(m_alerts.isEmpty());
    QVERIFY(QFile::exists(path(QStringLiteral("A-x/B-x/c-x.txt"))));

    const FinishCall &call = *m_delegate.finished;
    // The root lists follow the order of the selection, and folders keep their trailing slash in
    // old and new URLs.
    QCOMPARE(call.oldRoot,
             QList<QUrl>({folderUrl(path(QStringLiteral("A"))),
                          fileUrl(path(QStringLiteral("other.txt")))}));
    QCOMPARE(call.newRoot,
             QList<QUrl>({folderUrl(path(QStringLiteral("A-x"))),
                          fileUrl(path(QStringLiteral("other-x.txt")))}));
    // The old places come deepest first, the order of renaming: "c.txt" before the folder "B" that
    // holds it.
    QCOMPARE(call.oldBelow,
             QList<QUrl>({fileUrl(path(QStringLiteral("A/B/c.txt"))),
                          folderUrl(path(QStringLiteral("A/B")))}));
    // The present places come with the folder first, and each path already contains the new names
    // of all folders above it.
    QCOMPARE(call.currentBelow,
             QList<QUrl>({folderUrl(path(QStringLiteral("A-x/B-x"))),
                          fileUrl(path(QStringLiteral("A-x/B-x/c-x.txt")))}));

    // The undo record names the children under their folders' new names.
    QHash<QUrl, QUrl> records;
    // Collected by source URL, so that the checks don't depend on the order of the records. The
    // size of 4 also proves that no two records share a source.
    for (const auto &record : call.undoAction->groupRenameFileActions())
        records.insert(record->sourceURL(), record->destinationURL());
    QCOMPARE(records.size(), 4);
    // The destination is where the file is now; the source is the old name in the same, already
    // renamed folder. Each record thus changes only the last part of a path, as with "A-x/B" and
    // "A-x/B-x" below.
    QCOMPARE(records.value(fileUrl(path(QStringLiteral("A-x/B-x/c.txt")))),
             fileUrl(path(QStringLiteral("A-x/B-x/c-x.txt"))));
    QCOMPARE(records.value(folderUrl(path(QStringLiteral("A-x/B")))),
             folderUrl(path(QStringLiteral("A-x/B-x"))));
    // Only "A" and "other.txt" lie directly in the root; "B" and "c.txt" are in the group but not
    // at its top level.
    QCOMPARE(call.undoAction->topLevelGroupRenameFileActions().size(), 2);
    // The record carries the root folder it was performed in.
    QCOMPARE(call.undoAction
                 ->getContextHintValueForKey(
                     LHFileManagementUndoActionRenameGroupRootURLWhenPerformedContextHintKey)
                 .toUrl(),
             folderUrl(m_dir->path()));
    QVERIFY(call.undoAction->isActionValid());
    // The renamed folder gets its renamed child, ready for the view to expose.
    QVERIFY(call.result->recommendsAutoExpandingItemToExposeRenamedChildren(
        *LHFileURLImageBrowserItem::itemWithFileURL(folderUrl(path(QStringLiteral("A-x"))))));

    // Undo puts every name back.
    QVERIFY(undoAndWait(call.undoAction));
    QVERIFY(m_undo->all);
    QVERIFY(QFile::exists(path(QStringLiteral("A/B/c.txt"))));
    QCOMPARE(namesIn(m_dir->path()),
             QStringList({QStringLiteral("A"), QStringLiteral("other.txt")}));
    QCOMPARE(m_undo->newRoot.size(), 2);
    QCOMPARE(m_undo->currentBelow.size(), 2);
    // After the undo the present place is the old path again, with the folders' old names in it.
    QVERIFY(m_undo->currentBelow.contains(fileUrl(path(QStringLiteral("A/B/c.txt")))));
    QVERIFY(m_undo->nextStep->isActionValid());

    // And redo renames them again.
    QVERIFY(undoAndWait(m_undo->nextStep));
    QVERIFY(m_undo->all);
    QVERIFY(QFile::exists(path(QStringLiteral("A-x/B-x/c-x.txt"))));
}

// "a.txt" and "aa.txt" would become "b.txt" and "bb.txt", which both exist. "c.txt" has no match,
// so not a single item is renamed.
void TestBatchRenameWindow::existingItemsAreNeverReplaced()
{
    const auto items =
        makeItems({QStringLiteral("a.txt"), QStringLiteral("aa.txt"), QStringLiteral("c.txt")});
    // These two only have to be on disk. Their items are dropped, so they are not part of the
    // selection.
    makeItems({QStringLiteral("b.txt"), QStringLiteral("bb.txt")});
    m_controller->setItemsToRename(items);
    setReplace(QStringLiteral("a"), QStringLiteral("b"));
    QVERIFY(renameAndWait());
    // Nothing was renamed: the run ends as cancelled, after the report.
    QCOMPARE(m_delegate.cancelled, 1);
    QVERIFY(!m_delegate.finished);
    // One beep and one alert cover both failures.
    QCOMPARE(m_beeps, 1);
    QCOMPARE(m_alerts.size(), 1);
    const QString text = m_alerts[0].informative;
    QVERIFY2(text.contains(path(QStringLiteral("a.txt")) + QStringLiteral("\nReason: ")),
             qPrintable(text));
    QVERIFY2(text.contains(path(QStringLiteral("aa.txt")) + QStringLiteral("\nReason: ")),
             qPrintable(text));
    // "c.txt" kept its name without an error and must not be listed.
    QCOMPARE(text.count(QStringLiteral("Reason:")), 2);
    for (const QString &name : {QStringLiteral("a.txt"), QStringLiteral("aa.txt"),
                                QStringLiteral("b.txt"), QStringLiteral("bb.txt")}) {
        QFile file(path(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Each file still holds its own name, so none of the four was overwritten or swapped with
        // another.
        QCOMPARE(file.readAll(), name.toUtf8());
    }
}

// Without the original name in it, the format gives all three files the same name. The first keeps
// it and the others get " 2" and " 3" before the extension.
void TestBatchRenameWindow::dateWithCustomTextNumbersTheDuplicates()
{
    m_controller->setItemsToRename(
        makeItems({QStringLiteral("1.jpg"), QStringLiteral("2.jpg"), QStringLiteral("3.jpg")}));
    m_controller->chooseRenameMode(LHBatchRenameModeFormat);
    auto *format = m_controller->formatTextModeViewController();
    QComboBox *type = format->formatModePopUpButton();
    // The entry is looked up by its stored value, so the test doesn't depend on the order of the
    // popup.
    type->setCurrentIndex(type->findData(LHBatchRenameFormatTypeDate));
    format->customFormatTextField()->setText(QStringLiteral("Trip"));
    QVERIFY(format->isCurrentFormatModeDateWithoutOriginalName());
    QVERIFY(renameAndWait());
    QVERIFY(m_alerts.isEmpty());
    const QStringList names = namesIn(m_dir->path());
    QCOMPARE(names.size(), 3);
    const QString first = m_delegate.finished->newRoot.value(0).fileName();
    QVERIFY(first.startsWith(QStringLiteral("Trip")));
    // Takes off the four characters of ".jpg", leaving the shared part to which the numbers are
    // added.
    const QString base = first.chopped(4);
    QVERIFY(names.contains(base + QStringLiteral(" 2.jpg")));
    QVERIFY(names.contains(base + QStringLiteral(" 3.jpg")));
}

void TestBatchRenameWindow::undoRestoresAndRedoRenamesAgain()
{
    // Deliberately out of alphabetical order: the counter follows the selection, so "c.txt" gets
    // 00001, "a.txt" 00002 and "b" 00003. "b" also covers a name without an extension.
    const QStringList names {QStringLiteral("c.txt"), QStringLiteral("a.txt"), QStringLiteral("b")};
    m_controller->setItemsToRename(makeItems(names));
    m_controller->chooseRenameMode(LHBatchRenameModeFormat);
    auto *format = m_controller->formatTextModeViewController();
    format->formatModePopUpButton()->setCurrentIndex(
        format->formatModePopUpButton()->findData(LHBatchRenameFormatTypeCounter));
    QVERIFY(renameAndWait());
    const QStringList renamed {QStringLiteral("a00002.txt"), QStringLiteral("b00003"),
                               QStringLiteral("c00001.txt")};
    QCOMPARE(namesIn(m_dir->path()), renamed);
    const auto record = m_delegate.finished->undoAction;
    QCOMPARE(record->actionName(), QStringLiteral("Rename 3 Items..."));

    QVERIFY(undoAndWait(record));
    QVERIFY(m_undo->all);
    QVERIFY(m_undo->any);
    QVERIFY(m_alerts.isEmpty());
    // The listing comes back sorted by name while the names above are in selection order, hence
    // the sorting.
    QCOMPARE(namesIn(m_dir->path()), sorted(names));
    QCOMPARE(m_undo->oldRoot.size(), 3);
    QCOMPARE(m_undo->result->oldItems().size(), 3);
    // The step for redo carries the root folder as well, just like the record from the first
    // rename.
    QCOMPARE(m_undo->nextStep
                 ->getContextHintValueForKey(
                     LHFileManagementUndoActionRenameGroupRootURLWhenPerformedContextHintKey)
                 .toUrl(),
             folderUrl(m_dir->path()));

    QVERIFY(undoAndWait(m_undo->nextStep));
    QVERIFY(m_undo->all);
    QCOMPARE(namesIn(m_dir->path()), renamed);
}

// A missing file doesn't stop the undo of the others. "a-1.txt" and "c-1.txt" get their names
// back, so any is true and all is false.
void TestBatchRenameWindow::undoReportsAFileMovedAway()
{
    m_controller->setItemsToRename(
        makeItems({QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("c.txt")}));
    m_controller->chooseRenameMode(LHBatchRenameModeAddText);
    m_controller->addTextModeViewController()->addTextTextField()->setText(QStringLiteral("-1"));
    QVERIFY(renameAndWait());
    QVERIFY(m_delegate.finished);

    // Another program moves one renamed file away.
    QTemporaryDir elsewhere;
    QVERIFY(QFile::rename(path(QStringLiteral("b-1.txt")),
                          elsewhere.filePath(QStringLiteral("b-1.txt"))));

    QVERIFY(undoAndWait(m_delegate.finished->undoAction));
    QVERIFY(!m_undo->all);
    QVERIFY(m_undo->any);
    QCOMPARE(namesIn(m_dir->path()),
             QStringList({QStringLiteral("a.txt"), QStringLiteral("c.txt")}));
    QCOMPARE(m_alerts.size(), 1);
    QCOMPARE(m_alerts[0].message, QStringLiteral("Failed to rename multiple items."));
    // The undo report has a space before "Reason:", which the report of a rename doesn't have, so
    // the two texts can't be compared with one shared string.
    QVERIFY2(m_alerts[0].informative.startsWith(path(QStringLiteral("b-1.txt")) +
                                                QStringLiteral("\n Reason: ")),
             qPrintable(m_alerts[0].informative));
    // Only the two items that were really moved back are handed on; the missing one is left out.
    QCOMPARE(m_undo->newRoot.size(), 2);
}

// With nothing to do, the completion runs before the call returns. That is why the lambda may
// write to a local variable and why no waiting is needed.
void TestBatchRenameWindow::undoOfAnEmptyGroupCompletesAtOnce()
{
    bool called = false;
    m_controller->performRenameFilesGroupUndoAction(
        std::make_shared<LHFileManagementUndoActionRenameFilesGroup>(
            LHFileManagementUndoActionRenameList(), LHFileManagementUndoActionRenameList(), false),
        QUrl(), nullptr,
        [&](bool all, bool any, const LHBatchRenameSuccessResultPtr &result, const QList<QUrl> &,
            const QList<QUrl> &, const QList<QUrl> &, const QList<QUrl> &,
            const LHFileManagementUndoActionRenameFilesGroupPtr &nextStep) {
            // Set before the check, because a failing QVERIFY returns from the lambda at once.
            called = true;
            QVERIFY(!all && !any && !result && !nextStep);
        });
    QVERIFY(called);
    QVERIFY(!m_controller->isRunning());
}

void TestBatchRenameWindow::modesSetTheSheetHeight()
{
    QWidget *window = m_controller->window();
    m_controller->chooseRenameMode(LHBatchRenameModeReplaceText);
    // Minimum and maximum are equal, which fixes the height so that the user can't resize the
    // sheet vertically.
    QCOMPARE(window->maximumHeight(), 137);
    QCOMPARE(window->minimumHeight(), 137);
    // isVisibleTo() tells whether the view would be visible if the window were, so the window need
    // not be shown for this.
    QVERIFY(m_controller->replaceTextModeViewController()->view()->isVisibleTo(window));
    QVERIFY(!m_controller->formatTextModeViewController()->view()->isVisibleTo(window));
    m_controller->chooseRenameMode(LHBatchRenameModeAddText);
    QCOMPARE(window->maximumHeight(), 108);
    // Adding an empty text would change nothing, so Rename stays disabled until the field holds
    // something, and typing enables it at once.
    QVERIFY(!m_controller->renameButton()->isEnabled());
    m_controller->addTextModeViewController()->addTextTextField()->setText(QStringLiteral("x"));
    QVERIFY(m_controller->renameButton()->isEnabled());
    m_controller->chooseRenameMode(LHBatchRenameModeFormat);
    // The format view's height depends on font and style, so the expected value is worked out: the
    // replace mode's 137 plus the difference of the two size hints. With hints of 60 and 40, for
    // example, it would be 157.
    const int expected = 137 +
        m_controller->formatTextModeViewController()->view()->sizeHint().height() -
        m_controller->replaceTextModeViewController()->view()->sizeHint().height();
    QCOMPARE(window->maximumHeight(), expected);
    // Switching the mode evaluates the button again, and the format mode can rename without any
    // text typed.
    QVERIFY(m_controller->renameButton()->isEnabled());
}

QTEST_MAIN(TestBatchRenameWindow)
#include "tst_lhbatchrenamefileswindowcontroller.moc"
