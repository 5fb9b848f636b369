/*
 * Drives the back and forward history of a folder pane against real folders that are renamed,
 * deleted, linked or unmounted while the stack holds them. The history is a chain of entries from
 * the root item through childItem(), one of which is current; chain() turns it into a list of
 * names so a test can compare the whole history at once. Entries next to the current one may carry
 * watches, and their reports arrive through the event loop, so tests of them wait with QTRY
 * macros. Loss of the root or the current folder is instead handled by explicit calls to the
 * stack.
 */
#include "filemanager/display/LHDirectoryNavigationStack.h"

#include "support/FolderFixtures.h"
#include "support/TestFolder.h"
#include "support/TmpfsMount.h"

#include "platform/files/Paths.h"

#include <QDir>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <initializer_list>

#include <unistd.h>

namespace {

using fixtures::native;
using fixtures::outside;
using fixtures::TestFolder;
using Stack = LHDirectoryNavigationStack;
using ItemPtr = LHDirectoryNavigationStackItem::Ptr;

// Milliseconds a QTRY check may wait for a watch to report; the wait ends as soon as the condition
// holds.
constexpr int Timeout = 10000;

bool removeFolderOutside(const QString &path)
{
    return outside([&] { return QDir(path).removeRecursively(); });
}

// rename() keeps the folder itself and changes only its path, which is what lets the stack find it
// again. Deleting it and making another of that name would be a different case.
bool renameOutside(const QString &from, const QString &to)
{
    return outside([&] { return ::rename(native(from).constData(), native(to).constData()) == 0; });
}

// The link stores the target's path only, so it stays behind, dangling, when the target is
// deleted.
bool linkOutside(const QString &target, const QString &link)
{
    return outside(
        [&] { return ::symlink(native(target).constData(), native(link).constData()) == 0; });
}

// Makes the folders inside `folder`.
bool makeFolders(const TestFolder &folder, std::initializer_list<const char *> names)
{
    // Stops at the first folder that cannot be made, so the caller's QVERIFY fails before the
    // stack is used.
    for (const char *name : names) {
        if (!folder.folder(QLatin1String(name)))
            return false;
    }
    return true;
}

// Goes to each folder inside `folder` in turn.
bool visitFolders(Stack &stack, const TestFolder &folder, std::initializer_list<const char *> names)
{
    // Each visit puts a new entry after the current one: from the root, visiting a and b gives
    // root, a, b with b current.
    for (const char *name : names) {
        if (!stack.changeCurrentDirectory(folder.folderURL(QLatin1String(name))))
            return false;
    }
    return true;
}

// The folders of the whole chain, from the root entry on, as paths inside `folder`.
QStringList chain(const Stack &stack, const TestFolder &folder)
{
    // The current entry is marked with a star: after visiting a and b and going back once, the
    // result is root, a*, b.
    QStringList names;
    const QString prefix = folder.path() + u'/';
    for (ItemPtr entry = stack.rootDirectoryItem(); entry; entry = entry->childItem()) {
        // Trailing slashes are removed so that folder URLs, which have one, and link URLs, which
        // do not, read alike. A path outside the test folder is kept in full.
        QString path = platform::localPathWithoutTrailingSlashes(entry->fileURL());
        if (path.startsWith(prefix))
            path = path.mid(prefix.size());
        // Compares the entries themselves, not their folders, so with the same folder twice in the
        // history only one of them gets the star.
        if (entry == stack.currentDirectoryItem())
            path += u'*';
        names.append(path);
    }
    return names;
}

} // namespace

class TestLHDirectoryNavigationStack : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void pushAcceptsOnlyFolders_data();
    void pushAcceptsOnlyFolders();
    void newFolderAfterGoingBackDropsForwardHistory();
    void pushingTheCurrentFolderAgainAddsAnEqualEntry();
    void goingBackToADeletedFolderIsRefused();
    void flagsSignalOnlyRealChanges();

    void renamedNextFolderKeepsForwardHistory();
    void deletedNextFolderDropsForwardHistory();
    void unmountedNextFolderDropsForwardHistory();
    void neighbourEqualToRootIsNeverWatched();
    void prepareForDeallocationStopsEveryWatch();

    void lostPreviousFolderOfColumnZeroGivesTheRoot();
    void lostPreviousFolderFallsBackOnEarlierVisit();
    void lostPreviousFolderWithoutEarlierVisitUsesColumnZero();

    void aliasEntryFindsItsTargetAgain_data();
    void aliasEntryFindsItsTargetAgain();
    void aliasWithVanishedTargetIsReplacedWhenItIsANeighbour();

    void movedRootWithColumnZeroAtRootClearsTheHistory();
    void movedRootKeepsTheHistoryUnderTheNewRoot();
    void deletedRootMakesColumnZeroEntryTheRoot_data();
    void deletedRootMakesColumnZeroEntryTheRoot();
    void movedCurrentFolderIsFoundAgain();
};

void TestLHDirectoryNavigationStack::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    // The trash is one of the places a moved folder is looked for: keep it inside the test.
    static QTemporaryDir home;
    // The temporary home is static because the tests that run after this function still need it.
    QVERIFY(fixtures::useAsHome(home));
    // The freedesktop trash lies below XDG_DATA_HOME, so setting the home folder alone would not
    // be enough if that variable was already set.
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + QStringLiteral("/data")));
    // A value inherited from the calling environment could otherwise change what the stack does.
    qunsetenv(Stack::SandboxedEnvironmentKey);
}

void TestLHDirectoryNavigationStack::pushAcceptsOnlyFolders_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<bool>("alias");
    QTest::newRow("folder") << "folder" << true << false;
    QTest::newRow("package") << "doc.rtfd" << true << false;
    QTest::newRow("alias of a folder") << "link-to-folder" << true << true;
    QTest::newRow("plain file") << "file.txt" << false << false;
    // The alias column says whether the current entry is an alias afterwards. It is false here
    // although the name is a link, because the push is refused and the root stays current.
    QTest::newRow("alias of a file") << "link-to-file" << false << false;
    QTest::newRow("missing") << "missing" << false << false;
}

void TestLHDirectoryNavigationStack::pushAcceptsOnlyFolders()
{
    QFETCH(QString, name);
    QFETCH(bool, accepted);
    QFETCH(bool, alias);
    TestFolder folder;
    QVERIFY(folder.folder("root") && folder.folder("folder") && folder.folder("doc.rtfd"));
    QVERIFY(folder.file("file.txt", "text"));
    QVERIFY(linkOutside(folder.path("folder"), folder.path("link-to-folder")));
    QVERIFY(linkOutside(folder.path("file.txt"), folder.path("link-to-file")));

    Stack stack(folder.folderURL("root"));
    // isDir() follows links, so the alias flag is needed to keep "link-to-folder" from getting a
    // folder URL. "folder" ends in a slash; "link-to-folder" and "file.txt" do not.
    const QUrl url =
        QFileInfo(folder.path(name)).isDir() && !alias ? folder.folderURL(name) : folder.url(name);
    QCOMPARE(stack.changeCurrentDirectory(url), accepted);
    QCOMPARE(stack.canNavigateBackward(), accepted);
    QCOMPARE(stack.isCurrentAlias(), alias);
    if (!accepted) {
        QCOMPARE(stack.currentDirectoryURL(), folder.folderURL("root"));
        // Root and current are still the same entry, so a refused push leaves nothing behind in
        // the chain.
        QCOMPARE(stack.rootDirectoryItem(), stack.currentDirectoryItem());
        return;
    }
    // The entry keeps the URL that was pushed, so for an alias it names the link, while
    // currentDirectoryURL() names the target.
    QCOMPARE(stack.currentDirectoryItem()->fileURL(), url);
    // An alias shows its target and remembers where the user went.
    QCOMPARE(stack.currentDirectoryURL(), alias ? folder.folderURL("folder") : url);
    QCOMPARE(stack.URLForCurrentAliasUnresolvedOrNil(), alias ? url : QUrl());
    QCOMPARE(stack.hasAliasOnStack(), alias);
}

void TestLHDirectoryNavigationStack::newFolderAfterGoingBackDropsForwardHistory()
{
    TestFolder folder;
    QVERIFY(makeFolders(folder, {"root", "a", "b", "c", "d"}));
    Stack stack(folder.folderURL("root"));
    QVERIFY(visitFolders(stack, folder, {"a", "b", "c"}));
    QVERIFY(stack.goBackward());
    QVERIFY(stack.goBackward());
    // Going back only moves the current mark; b and c stay in the chain for going forward.
    QCOMPARE(chain(stack, folder), QStringList({"root", "a*", "b", "c"}));
    QVERIFY(stack.canNavigateForward());

    // The push cuts off everything after a before adding d, so b and c are both lost, not just the
    // next one.
    QVERIFY(stack.changeCurrentDirectory(folder.folderURL("d")));
    QCOMPARE(chain(stack, folder), QStringList({"root", "a", "d*"}));
    QVERIFY(!stack.canNavigateForward());
    QVERIFY(stack.canNavigateBackward());
    QVERIFY(!stack.goForward());
    QVERIFY(stack.goBackward());
    QCOMPARE(stack.currentDirectoryURL(), folder.folderURL("a"));
    QVERIFY(stack.goBackward());
    QCOMPARE(stack.currentDirectoryURL(), folder.folderURL("root"));
    QVERIFY(!stack.canNavigateBackward());
    QVERIFY(!stack.goBackward());
}

void TestLHDirectoryNavigationStack::pushingTheCurrentFolderAgainAddsAnEqualEntry()
{
    TestFolder folder;
    QVERIFY(folder.folder("root") && folder.folder("a"));
    Stack stack(folder.folderURL("root"));
    QVERIFY(stack.changeCurrentDirectory(folder.folderURL("a")));
    const ItemPtr first = stack.currentDirectoryItem();
    QVERIFY(stack.changeCurrentDirectory(folder.folderURL("a")));
    const ItemPtr second = stack.currentDirectoryItem();
    // Two separate entries for one folder: the pointers differ while isEqual() holds. Code that
    // looks for an entry must know which of the two comparisons it needs.
    QVERIFY(second != first);
    QVERIFY(second->isEqual(first.get()));
    QCOMPARE(chain(stack, folder), QStringList({"root", "a", "a*"}));

    QVERIFY(stack.goBackward());
    // Back lands on the first entry for a, which now has the root behind it and its equal ahead.
    QCOMPARE(stack.currentDirectoryItem(), first);
    QVERIFY(stack.canNavigateForward());
    QVERIFY(stack.canNavigateBackward());
}

void TestLHDirectoryNavigationStack::goingBackToADeletedFolderIsRefused()
{
    TestFolder folder;
    QVERIFY(folder.folder("root") && folder.folder("a"));
    Stack stack(folder.folderURL("root"));
    QVERIFY(stack.changeCurrentDirectory(folder.folderURL("a")));
    // The root is followed by the pane, not by the stack: the stack learns of it only now.
    QVERIFY(removeFolderOutside(folder.path("root")));

    // Created after the push, so it would count only signals sent by the refused step.
    QSignalSpy backward(&stack, &Stack::canNavigateBackwardChanged);
    QVERIFY(!stack.goBackward());
    QCOMPARE(stack.currentDirectoryURL(), folder.folderURL("a"));
    QVERIFY(stack.canNavigateBackward());
    QCOMPARE(backward.count(), 0);
}

// Traces both flags through a walk and checks after each step how often each has signalled. The
// counts are running totals, backward first, so a step that leaves a flag as it was must leave its
// number as it was.
void TestLHDirectoryNavigationStack::flagsSignalOnlyRealChanges()
{
    TestFolder folder;
    QVERIFY(makeFolders(folder, {"root", "a", "b", "c"}));
    Stack stack(folder.folderURL("root"));
    QSignalSpy backward(&stack, &Stack::canNavigateBackwardChanged);
    QSignalSpy forward(&stack, &Stack::canNavigateForwardChanged);
    const auto counts = [&] { return QList<qsizetype> {backward.count(), forward.count()}; };

    QVERIFY(stack.changeCurrentDirectory(folder.folderURL("a")));
    QCOMPARE(counts(), QList<qsizetype>({1, 0}));
    QVERIFY(stack.changeCurrentDirectory(folder.folderURL("b")));
    // Backward was already possible from a, so reaching b signals nothing.
    QCOMPARE(counts(), QList<qsizetype>({1, 0}));
    QVERIFY(stack.goBackward());
    // From b to a: forward becomes possible, while backward stays possible because the root is
    // still behind.
    QCOMPARE(counts(), QList<qsizetype>({1, 1}));
    QVERIFY(stack.goBackward());
    QCOMPARE(counts(), QList<qsizetype>({2, 1}));
    QCOMPARE(backward.last().first().toBool(), false);
    QVERIFY(stack.goForward());
    // Only backward changes: b still lies ahead of a, so forward stays true.
    QCOMPARE(counts(), QList<qsizetype>({3, 1}));
    QVERIFY(stack.changeCurrentDirectory(folder.folderURL("c")));
    // Pushing c drops b and ends the forward history; a is behind, so backward stays true.
    QCOMPARE(counts(), QList<qsizetype>({3, 2}));
    QCOMPARE(forward.last().first().toBool(), false);
    // A refused step changes nothing and tells nothing.
    QVERIFY(!stack.goForward());
    stack.clearNavigationStackAndSetNewRoot(folder.folderURL("b"));
    // A new root is a history of one entry, so backward turns false. Setting another root after it
    // changes neither flag and the totals stay at 4 and 2.
    QCOMPARE(counts(), QList<qsizetype>({4, 2}));
    stack.clearNavigationStackAndSetNewRoot(folder.folderURL("c"));
    QCOMPARE(counts(), QList<qsizetype>({4, 2}));
}

// Only the folder next to the current one is watched, yet its rename must also correct the entries
// further ahead that lie inside it.
void TestLHDirectoryNavigationStack::renamedNextFolderKeepsForwardHistory()
{
    TestFolder folder;
    QVERIFY(folder.folder("root") && folder.folder("a/b/c") && folder.folder("x"));
    Stack stack(folder.folderURL("root"));
    QVERIFY(visitFolders(stack, folder, {"a", "a/b", "a/b/c", "x"}));
    // Four visits need four steps back to make the root current and a its watched next folder.
    for (int i = 0; i < 4; ++i)
        QVERIFY(stack.goBackward());
    QCOMPARE(chain(stack, folder), QStringList({"root*", "a", "a/b", "a/b/c", "x"}));
    QVERIFY(stack.currentDirectoryItem()->childWatch());

    QVERIFY(renameOutside(folder.path("a"), folder.path("renamed")));
    // The watch reports through the event loop, which this check keeps running while it waits.
    QTRY_COMPARE_WITH_TIMEOUT(stack.currentDirectoryItem()->childItem()->fileURL(),
                              folder.folderURL("renamed"), Timeout);
    // The folders inside the moved one moved with it; one outside it stays where it was.
    QCOMPARE(chain(stack, folder),
             QStringList({"root*", "renamed", "renamed/b", "renamed/b/c", "x"}));
    QVERIFY(stack.canNavigateForward());
    // The new next folder is watched in its turn.
    QCOMPARE(stack.currentDirectoryItem()->childWatch()->fileURL(), folder.folderURL("renamed"));

    // Walks the corrected history to show that each entry can really be entered, not only that its
    // URL reads well.
    for (const char *name : {"renamed", "renamed/b", "renamed/b/c", "x"}) {
        QVERIFY(stack.goForward());
        QCOMPARE(stack.currentDirectoryURL(), folder.folderURL(QLatin1String(name)));
    }
    QVERIFY(!stack.canNavigateForward());
}

void TestLHDirectoryNavigationStack::deletedNextFolderDropsForwardHistory()
{
    TestFolder folder;
    QVERIFY(makeFolders(folder, {"root", "a", "b", "c"}));
    Stack stack(folder.folderURL("root"));
    QVERIFY(visitFolders(stack, folder, {"a", "b", "c"}));
    QVERIFY(stack.goBackward());
    // Now a is current, b is the next folder and c lies beyond it.
    QVERIFY(stack.goBackward());
    QSignalSpy forward(&stack, &Stack::canNavigateForwardChanged);

    QVERIFY(removeFolderOutside(folder.path("b")));
    QTRY_VERIFY_WITH_TIMEOUT(!stack.canNavigateForward(), Timeout);
    QCOMPARE(forward.count(), 1);
    // c still exists on disk but goes together with b: the forward history is cut at the lost
    // folder, not closed up around it.
    QCOMPARE(chain(stack, folder), QStringList({"root", "a*"}));
    QVERIFY(!stack.goForward());
    QVERIFY(!stack.currentDirectoryItem()->childWatch());
}

void TestLHDirectoryNavigationStack::unmountedNextFolderDropsForwardHistory()
{
    TmpfsMount mount;
    if (!mount.isMounted())
        QSKIP("Mounting a file system needs root.");
    TestFolder folder;
    QVERIFY(folder.folder("root"));
    // The folder lies on the mounted volume and the root does not, so unmounting takes away only
    // the next entry.
    const QString onVolume = mount.path() + QStringLiteral("/folder");
    QVERIFY(QDir().mkdir(onVolume));
    Stack stack(folder.folderURL("root"));
    QVERIFY(stack.changeCurrentDirectory(fixtures::folderURL(onVolume)));
    QVERIFY(stack.goBackward());
    QVERIFY(stack.canNavigateForward());

    mount.unmount();
    // Unmounting deletes nothing, yet it must end the forward history just as a deletion does.
    QTRY_VERIFY_WITH_TIMEOUT(!stack.canNavigateForward(), Timeout);
    QVERIFY(!stack.currentDirectoryItem()->childItem());
}

void TestLHDirectoryNavigationStack::neighbourEqualToRootIsNeverWatched()
{
    TestFolder folder;
    QVERIFY(folder.folder("root") && folder.folder("a"));
    // The pane hands the root without its trailing slash at times; it is the same folder.
    Stack stack(folder.url("root"));
    QVERIFY(stack.changeCurrentDirectory(folder.folderURL("a")));
    // The previous folder is the root, so there is no watch, even though the stack was given the
    // root in another spelling than folderURL() produces.
    QVERIFY(!stack.currentDirectoryItem()->parentWatch());
    QVERIFY(stack.changeCurrentDirectory(folder.folderURL("root")));
    // The root is now also the current folder, reached by a visit; its previous folder a is an
    // ordinary one and is watched.
    QVERIFY(stack.currentDirectoryItem()->parentWatch());
    QVERIFY(stack.goBackward());
    // Both neighbours of "a" are now the root folder.
    QVERIFY(!stack.currentDirectoryItem()->parentWatch());
    QVERIFY(!stack.currentDirectoryItem()->childWatch());
    QVERIFY(stack.goBackward());
    // Back at the first entry, only the next folder matters, and a is watched from this side too.
    QCOMPARE(stack.currentDirectoryItem()->childWatch()->fileURL(), folder.folderURL("a"));
}

void TestLHDirectoryNavigationStack::prepareForDeallocationStopsEveryWatch()
{
    TestFolder folder;
    QVERIFY(makeFolders(folder, {"root", "a", "b", "c"}));
    Stack stack(folder.folderURL("root"));
    QVERIFY(visitFolders(stack, folder, {"a", "b", "c"}));
    // From c back to b, so the current entry has a neighbour on each side, a behind and c ahead,
    // and both watches exist.
    QVERIFY(stack.goBackward());
    const ItemPtr current = stack.currentDirectoryItem();
    // The watches are held here so their state can still be read after the entries have let go of
    // them.
    const auto childWatch = current->childWatch();
    const auto parentWatch = current->parentWatch();
    QVERIFY(childWatch && parentWatch);
    QVERIFY(!childWatch->hasBeenInvalidated() && !parentWatch->hasBeenInvalidated());

    stack.prepareForDeallocation();
    QVERIFY(childWatch->hasBeenInvalidated());
    QVERIFY(parentWatch->hasBeenInvalidated());
    QVERIFY(!current->isCurrent());
    // The chain itself survives; only the watches are gone, from every entry and not just from the
    // current one.
    for (ItemPtr entry = stack.rootDirectoryItem(); entry; entry = entry->childItem())
        QVERIFY(!entry->childWatch() && !entry->parentWatch());
    // Changes now reach no one.
    QVERIFY(removeFolderOutside(folder.path("c")));
    QVERIFY(fixtures::drainMainQueue());
    // With a live watch the loss of c would have removed this entry, as in the test for a deleted
    // next folder.
    QVERIFY(current->childItem());
}

void TestLHDirectoryNavigationStack::lostPreviousFolderOfColumnZeroGivesTheRoot()
{
    TestFolder folder;
    QVERIFY(makeFolders(folder, {"root", "x", "y", "z"}));
    Stack stack(folder.folderURL("root"));
    for (const char *name : {"x", "y", "z"}) {
        QVERIFY(stack.changeCurrentDirectory(folder.folderURL(QLatin1String(name))));
        // The column view's first folder follows each visit, so at the end it is z, the current
        // folder itself.
        stack.setDirectoryOfColumnZeroInColumnView(stack.currentDirectoryURL());
    }
    QVERIFY(removeFolderOutside(folder.path("y")));
    // Before the loss the chain is root, x, y, z*. Not only y goes but x as well, and the root
    // becomes the previous folder.
    QTRY_COMPARE_WITH_TIMEOUT(chain(stack, folder), QStringList({"root", "z*"}), Timeout);
    QVERIFY(stack.canNavigateBackward());
    QVERIFY(stack.goBackward());
    QCOMPARE(stack.currentDirectoryURL(), folder.folderURL("root"));
}

void TestLHDirectoryNavigationStack::lostPreviousFolderFallsBackOnEarlierVisit()
{
    TestFolder folder;
    QVERIFY(makeFolders(folder, {"root", "a", "b", "other"}));
    Stack stack(folder.folderURL("root"));
    // Column zero is set to a folder outside the history, so a way back through it would show up
    // in the chain.
    stack.setDirectoryOfColumnZeroInColumnView(folder.folderURL("other"));
    QVERIFY(visitFolders(stack, folder, {"a", "b", "a"}));
    const ItemPtr current = stack.currentDirectoryItem();

    QVERIFY(removeFolderOutside(folder.path("b")));
    // The chain was root, a, b, a*. With b gone two entries for a would be neighbours, so the
    // earlier one is dropped too and going back leads to the root.
    QTRY_COMPARE_WITH_TIMEOUT(chain(stack, folder), QStringList({"root", "a*"}), Timeout);
    // It is the later entry, the one the user is in, that survives; the current item is not
    // exchanged.
    QCOMPARE(stack.currentDirectoryItem(), current);
    QVERIFY(stack.canNavigateBackward());
    QVERIFY(stack.goBackward());
    QCOMPARE(stack.currentDirectoryItem(), stack.rootDirectoryItem());
}

void TestLHDirectoryNavigationStack::lostPreviousFolderWithoutEarlierVisitUsesColumnZero()
{
    TestFolder folder;
    QVERIFY(makeFolders(folder, {"root", "a", "b", "c"}));
    Stack stack(folder.folderURL("root"));
    QVERIFY(visitFolders(stack, folder, {"a", "b", "c"}));
    // Set after the visits and unlike the current folder c, which was never visited before, so
    // neither of the two other ways back applies.
    stack.setDirectoryOfColumnZeroInColumnView(folder.folderURL("a"));

    QVERIFY(removeFolderOutside(folder.path("b")));
    // The history becomes root, the column view's first folder, current.
    QTRY_COMPARE_WITH_TIMEOUT(chain(stack, folder), QStringList({"root", "a", "c*"}), Timeout);
    QVERIFY(stack.goBackward());
    QCOMPARE(stack.currentDirectoryURL(), folder.folderURL("a"));
    QVERIFY(stack.goBackward());
    QCOMPARE(stack.currentDirectoryURL(), folder.folderURL("root"));
}

void TestLHDirectoryNavigationStack::aliasEntryFindsItsTargetAgain_data()
{
    QTest::addColumn<QString>("newTarget");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QString>("destination");
    // Made again where it was: the same path leads to it.
    QTest::newRow("target made again") << "target" << true << "target";
    // The link now leads elsewhere: its new target is taken.
    QTest::newRow("link pointed elsewhere") << "elsewhere" << true << "elsewhere";
    // An empty new target means nothing is made again. The entry then reports that it does not
    // exist but still gives its last known destination.
    QTest::newRow("target gone") << QString() << false << "target";
}

void TestLHDirectoryNavigationStack::aliasEntryFindsItsTargetAgain()
{
    QFETCH(QString, newTarget);
    QFETCH(bool, exists);
    QFETCH(QString, destination);
    TestFolder folder;
    QVERIFY(folder.folder("root") && folder.folder("target") && folder.folder("elsewhere"));
    QVERIFY(linkOutside(folder.path("target"), folder.path("link")));
    // The entry is built on its own, with no neighbour and no stack, so no watch can help it; it
    // must find the target itself when asked.
    const ItemPtr entry = LHDirectoryNavigationStackItem::initNavigationStackItemForURL(
        folder.url("link"), nullptr, folder.folderURL("root"));
    QVERIFY(entry->isAlias());
    QCOMPARE(entry->destinationURLLocation(), folder.folderURL("target"));

    QVERIFY(removeFolderOutside(folder.path("target")));
    // The link is touched only when it must lead elsewhere: it is then removed and made anew,
    // since symlink() fails on a path that already exists. For the first row it stays and leads to
    // the new folder through the same path.
    if (newTarget == QLatin1String("target"))
        QVERIFY(folder.folder("target"));
    else if (!newTarget.isEmpty())
        QVERIFY(outside([&] { return ::unlink(native(folder.path("link")).constData()) == 0; }) &&
                linkOutside(folder.path(newTarget), folder.path("link")));

    QCOMPARE(entry->doesExistAtPath(), exists);
    QCOMPARE(entry->destinationURLLocation(), folder.folderURL(destination));
}

void TestLHDirectoryNavigationStack::aliasWithVanishedTargetIsReplacedWhenItIsANeighbour()
{
    TestFolder folder;
    QVERIFY(makeFolders(folder, {"root", "target", "a", "b"}));
    QVERIFY(linkOutside(folder.path("target"), folder.path("link")));
    Stack stack(folder.folderURL("root"));
    // An empty URL makes column zero fall back to the root, so the column view offers no other
    // folder as a way back.
    stack.setDirectoryOfColumnZeroInColumnView({});
    QVERIFY(stack.changeCurrentDirectory(folder.url("link")));
    QVERIFY(stack.changeCurrentDirectory(folder.folderURL("a")));
    QVERIFY(stack.changeCurrentDirectory(folder.folderURL("b")));
    QVERIFY(stack.hasAliasOnStack());

    // The alias is no neighbour of "b": nothing watches it while its target is gone and back.
    QVERIFY(removeFolderOutside(folder.path("target")));
    QVERIFY(folder.folder("target"));
    QVERIFY(stack.goBackward());
    // The alias is next to the current entry again. Its target was made anew at the same path, so
    // the entry is kept.
    QCOMPARE(chain(stack, folder), QStringList({"root", "link", "a*", "b"}));
    QVERIFY(stack.goBackward());
    QVERIFY(stack.isCurrentAlias());
    QCOMPARE(stack.currentDirectoryURL(), folder.folderURL("target"));

    // Gone for good: stepping next to it finds the alias dead and takes another way back.
    QVERIFY(stack.goForward());
    QVERIFY(stack.goForward());
    QVERIFY(removeFolderOutside(folder.path("target")));
    QVERIFY(stack.goBackward());
    // The step back to a still succeeds; the dead alias behind it is taken out and the root takes
    // its place, while b stays ahead.
    QCOMPARE(chain(stack, folder), QStringList({"root", "a*", "b"}));
}

void TestLHDirectoryNavigationStack::movedRootWithColumnZeroAtRootClearsTheHistory()
{
    TestFolder folder;
    QVERIFY(folder.folder("root/a") && folder.folder("b"));
    Stack stack(folder.folderURL("root"));
    stack.setDirectoryOfColumnZeroInColumnView({});
    QCOMPARE(stack.directoryOfColumnZeroInColumnView(), folder.folderURL("root"));
    QVERIFY(stack.changeCurrentDirectory(folder.folderURL("root/a")));
    QVERIFY(stack.changeCurrentDirectory(folder.folderURL("b")));
    // With root/a current there is history on both sides, so the checks below show that the back
    // and the forward part are both cleared.
    QVERIFY(stack.goBackward());

    QVERIFY(renameOutside(folder.path("root"), folder.path("moved")));
    QCOMPARE(stack.handleRootDirectoryErrorByResolvingFileReferenceURLIfPossible(),
             folder.folderURL("moved"));
    // The visited root/a moved along with the root, and b was not touched at all, yet neither
    // entry is kept.
    QCOMPARE(chain(stack, folder), QStringList({"moved*"}));
    QCOMPARE(stack.rootURL(), folder.folderURL("moved"));
    QCOMPARE(stack.directoryOfColumnZeroInColumnView(), folder.folderURL("moved"));
    QVERIFY(!stack.canNavigateBackward());
    QVERIFY(!stack.canNavigateForward());

    // A root that cannot be found again gives nothing.
    QVERIFY(removeFolderOutside(folder.path("moved")));
    QVERIFY(stack.handleRootDirectoryErrorByResolvingFileReferenceURLIfPossible().isEmpty());
}

void TestLHDirectoryNavigationStack::movedRootKeepsTheHistoryUnderTheNewRoot()
{
    TestFolder folder;
    QVERIFY(makeFolders(folder, {"root", "a", "b"}));
    Stack stack(folder.folderURL("root"));
    QVERIFY(stack.changeCurrentDirectory(folder.folderURL("a")));
    QVERIFY(stack.changeCurrentDirectory(folder.folderURL("b")));
    // Column zero is a folder other than the root; that is what separates this case from the one
    // where the history is cleared.
    stack.setDirectoryOfColumnZeroInColumnView(folder.folderURL("b"));

    QVERIFY(renameOutside(folder.path("root"), folder.path("moved")));
    QCOMPARE(stack.handleRootDirectoryErrorByResolvingFileReferenceURLIfPossible(),
             folder.folderURL("moved"));
    QCOMPARE(chain(stack, folder), QStringList({"moved", "a", "b*"}));
    // Each entry stores the root URL for itself, so all of them have to be updated, not just the
    // first.
    for (ItemPtr entry = stack.rootDirectoryItem(); entry; entry = entry->childItem())
        QCOMPARE(entry->rootURLInStack(), folder.folderURL("moved"));
    QVERIFY(stack.goBackward());
    QVERIFY(stack.goBackward());
    QCOMPARE(stack.currentDirectoryURL(), folder.folderURL("moved"));
}

void TestLHDirectoryNavigationStack::deletedRootMakesColumnZeroEntryTheRoot_data()
{
    QTest::addColumn<QString>("columnZero");
    QTest::addColumn<bool>("recovered");
    QTest::addColumn<QStringList>("history");
    // The entry for s becomes the root and what came before it is dropped: root, s, t* turns into
    // s, t*.
    QTest::newRow("in the back history") << "s" << true << QStringList({"s", "t*"});
    QTest::newRow("the current folder") << "t" << true << QStringList({"t*"});
    // The folder exists, but without an entry for it in the history there is nothing to make the
    // root, and the chain stays as it was.
    QTest::newRow("not in the history") << "other" << false << QStringList({"root", "s", "t*"});
    QTest::newRow("gone itself") << "gone" << false << QStringList({"root", "s", "t*"});
}

void TestLHDirectoryNavigationStack::deletedRootMakesColumnZeroEntryTheRoot()
{
    QFETCH(QString, columnZero);
    QFETCH(bool, recovered);
    QFETCH(QStringList, history);
    TestFolder folder;
    QVERIFY(makeFolders(folder, {"root", "s", "t", "other", "gone"}));
    Stack stack(folder.folderURL("root"));
    QVERIFY(stack.changeCurrentDirectory(folder.folderURL("s")));
    QVERIFY(stack.changeCurrentDirectory(folder.folderURL("t")));
    stack.setDirectoryOfColumnZeroInColumnView(folder.folderURL(columnZero));
    // Deleted in every row, though it matters only where column zero is this folder.
    QVERIFY(removeFolderOutside(folder.path("gone")));

    QVERIFY(removeFolderOutside(folder.path("root")));
    // The root was deleted, not moved, so it cannot be found under a new path; the folder of
    // column zero has to take its place.
    QCOMPARE(stack.handleRootDirectoryErrorByMakingCurrentDirectoryNewRootIfPossible(), recovered);
    QCOMPARE(chain(stack, folder), history);
    if (!recovered)
        return;
    QCOMPARE(stack.rootURL(), folder.folderURL(columnZero));
    for (ItemPtr entry = stack.rootDirectoryItem(); entry; entry = entry->childItem())
        QCOMPARE(entry->rootURLInStack(), folder.folderURL(columnZero));
    QCOMPARE(stack.canNavigateBackward(), history.size() > 1);
    // Goes back until the stack refuses, which must happen exactly at the new root.
    while (stack.goBackward()) { }
    QCOMPARE(stack.currentDirectoryURL(), folder.folderURL(columnZero));
}

void TestLHDirectoryNavigationStack::movedCurrentFolderIsFoundAgain()
{
    TestFolder folder;
    QVERIFY(folder.folder("root") && folder.folder("a"));
    Stack stack(folder.folderURL("root"));
    QVERIFY(stack.changeCurrentDirectory(folder.folderURL("a")));
    // The folder is where the entry says, so there is nothing to handle.
    QVERIFY(!stack.shouldAttemptToHandleCurrentDirectoryError());

    QVERIFY(renameOutside(folder.path("a"), folder.path("renamed")));
    // True because the folder is gone from its old path but can be found under another one.
    QVERIFY(stack.shouldAttemptToHandleCurrentDirectoryError());
    QCOMPARE(stack.handleCurrentDirectoryErrorByResolvingFileReferenceURLIfPossible(),
             folder.folderURL("renamed"));
    QCOMPARE(stack.currentDirectoryURL(), folder.folderURL("renamed"));
    QVERIFY(!stack.shouldAttemptToHandleCurrentDirectoryError());

    QVERIFY(removeFolderOutside(folder.path("renamed")));
    // After a deletion there is nothing left to find, so the stack advises against trying, and
    // trying all the same gives an empty URL.
    QVERIFY(!stack.shouldAttemptToHandleCurrentDirectoryError());
    QVERIFY(stack.handleCurrentDirectoryErrorByResolvingFileReferenceURLIfPossible().isEmpty());
}

// The stack needs no widgets, so these tests run with a core application and without a display.
QTEST_GUILESS_MAIN(TestLHDirectoryNavigationStack)
#include "tst_lhdirectorynavigationstack.moc"
