// The pane's undo manager: its mirrors follow every registration (also while undoing and
// redoing), and the step on top is checked against the disk, its promise and its target before
// Undo or Redo is offered; steps that can no longer run become dead placeholders or drop the
// history on the next turn.
#include "filemanager/operations/LHFileManagementUndoActionCopy.h"
#include "filemanager/operations/LHFileManagementUndoActionRename.h"
#include "filemanager/operations/LHFileManagementUndoManager.h"

#include "support/TestFolder.h"

#include <QFile>
#include <QStandardPaths>
#include <QTest>

using namespace fixtures;
using namespace std::chrono_literals;
using ActionPtr = LHFileManagementUndoActionPtr;
using Rename = LHFileManagementUndoActionRename;
using RenamePromise = LHFileManagementUndoActionRenameFilesGroupPromise;
using CopyPromise = LHFileManagementUndoActionCopyFilesGroupPromise;
using Manager = LHFileManagementUndoManager;

namespace {

// Puts a hand-driven time source under the promises for as long as the object lives. It must be
// declared before a test makes a promise, because the promise's age is judged by this clock.
struct TestClock
{
    TestClock()
    {
        // The lambda reads the member on each call, so adding to it moves time at once without
        // installing anything again.
        LHUndoPromiseClock::setNowFunctionForTesting([this] { return now; });
    }
    // The installed function holds a pointer to this object, so it has to be taken out before the
    // object goes; otherwise the next test that asks for the time would read a dead object.
    ~TestClock() { LHUndoPromiseClock::setNowFunctionForTesting(nullptr); }
    // Time stands still until a test adds to it. A promise made at 100 h and checked after adding
    // 5 s is exactly 5 s old, however slowly the test runs.
    LHUndoPromiseClock::TimePoint now {std::chrono::hours(100)};
};

// The target of file steps, as the views are: performing a rename step moves the item back on
// disk and registers the opposite step; `reversesPerUndo` says how many it registers.
class Performer : public QObject, public LHFileManagementUndoActionValidations
{
public:
    explicit Performer(Manager *manager)
        : manager(manager)
    { }

    // Keeps the record it was asked about and answers with the preset flag, so a test can refuse a
    // step that is otherwise valid and then see which record was put to the target.
    bool validateFileManagementUndoAction(const ActionPtr &action) override
    {
        asked = action;
        return allow;
    }

    // Runs for undo and redo alike. The reverse record has source and destination swapped, so the
    // same destination-to-source rename takes the item back and forth.
    static void perform(QObject *target, const QVariant &object)
    {
        // The cast is unchecked: this function may be registered only with a Performer as target,
        // as the helpers here do.
        auto *self = static_cast<Performer *>(target);
        ++self->performed;
        const ActionPtr action = Manager::undoActionFromObject(object);
        LHFileManagementUndoActionRenameList moved;
        // A group yields its top-level renames and a single rename becomes a list of one. Any
        // other record leaves the list empty, so nothing moves on disk, yet the step is still
        // counted and its reverse registered.
        if (auto group =
                std::dynamic_pointer_cast<LHFileManagementUndoActionRenameFilesGroup>(action))
            moved = group->topLevelGroupRenameFileActions();
        else if (auto rename = std::dynamic_pointer_cast<Rename>(action))
            moved = {rename};
        // For a record "a-old" to "a-new", this moves "a-new" back to "a-old".
        for (const auto &rename : moved)
            QFile::rename(rename->destinationURL().toLocalFile(),
                          rename->sourceURL().toLocalFile());
        // This happens inside the manager's undo or redo, which is why the new entries land on the
        // opposite stack. With 0 the opposite stack gets nothing; with 2 it gets two entries for
        // one rename.
        for (int i = 0; i < self->reversesPerUndo; ++i)
            self->manager->registerUndoWithTarget(
                self->self.lock(), &Performer::perform,
                Manager::objectForUndoAction(action->reverseAction()));
    }

    Manager *manager;
    // Registration wants a shared pointer, but a strong one to itself would keep the object alive
    // for good, and the tests that expect the target to be released would fail.
    std::weak_ptr<QObject> self;
    bool allow = true;
    int reversesPerUndo = 1;
    // Counts undo and redo runs together.
    int performed = 0;
    ActionPtr asked;
};

// The self reference can be set only once the shared pointer exists. A Performer built without
// this helper would register its reverse steps with a null target.
std::shared_ptr<Performer> makePerformer(Manager *manager)
{
    auto performer = std::make_shared<Performer>(manager);
    performer->self = performer;
    return performer;
}

// One step in a group of its own, as one event-loop turn would make it.
void registerStep(Manager &manager, const std::shared_ptr<Performer> &target,
                  const ActionPtr &action)
{
    // The explicit group makes each step a unit of its own, so one undo() takes back exactly one
    // step and undoCount() rises by one per call.
    manager.beginUndoGrouping();
    manager.registerUndoWithTarget(target, &Performer::perform,
                                   Manager::objectForUndoAction(action));
    manager.endUndoGrouping();
}

// Registers a step that carries no file record. The handler does nothing and registers nothing in
// turn, so undoing it yields no redo step.
void registerHandler(Manager &manager, std::shared_ptr<QObject> target = nullptr)
{
    manager.beginUndoGrouping();
    manager.registerUndoWithTarget(std::move(target), [](QObject *) {});
    manager.endUndoGrouping();
}

// "name-old" renamed to "name-new": the file exists at the new name.
ActionPtr renamed(const TestFolder &folder, const QString &name)
{
    // Null means the test file could not be made.
    if (!folder.file(name + QStringLiteral("-new")))
        return nullptr;
    // The file is created at the new name alone; "-old" stays free so that undo has somewhere to
    // move the item.
    return std::make_shared<Rename>(folder.url(name + QStringLiteral("-old")),
                                    folder.url(name + QStringLiteral("-new")));
}

// The last element is the top of a mirror, the step that Undo or Redo would take next. An empty
// mirror gives null.
ActionPtr topRecord(const QList<LHFileManagementUndoBagPtr> &stack)
{
    return stack.isEmpty() ? nullptr : stack.last()->undoAction();
}

// Selects both how the step under test is built and what happens to it before the check: a veto, a
// deleted file or the passing of time.
enum class Top {
    ValidRename,
    VetoedRename,
    DeletedRename,
    FreshMovePromise,
    ExpiredMovePromise,
    RunningCopyPromise,
    OtherCodeHandler,
};
// State of the opposite side: no redo step, one whose item is still in place, or one whose item
// has been deleted.
enum class Redo { None, Valid, Invalid };

// This and the next text are compared whole with the manager's refusal reason, so a change of
// wording there has to be made here too.
const QString Changed = QStringLiteral(
    "Its items were renamed, moved, deleted or changed by another program since it was done.");
const QString Unfinished =
    QStringLiteral("The operation has not finished yet, so there is nothing to take back.");

} // namespace

// The enums travel through the data table as meta types. The macro specialises a Qt template, so
// it has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Top)
Q_DECLARE_METATYPE(Redo)

class tst_FileUndoManager : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Points the standard paths at test locations before the first test runs, away from the user's
    // own settings and data.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void mirrorsFollowRegistrationsUndoAndRedo();
    void undoMovesOneEntryPerRegistration_data();
    void undoMovesOneEntryPerRegistration();
    void stepsOfOtherCodeHaveAlwaysValidRecords();
    void validationOfTheTopUndoStep_data();
    void validationOfTheTopUndoStep();
    void freshPromiseIsOfferedOnceFilled();
    void placeholderStaysDisabledAfterThePromiseIsFilled();
    void redoIsValidatedAgainstTheUndoMirror();
    void removeAllActionsWithTargetKeepsOtherEntries();
    void removeAllActionsReleasesTargets();
};

void tst_FileUndoManager::mirrorsFollowRegistrationsUndoAndRedo()
{
    TestFolder folder;
    Manager manager;
    auto performer = makePerformer(&manager);
    const ActionPtr a = renamed(folder, QStringLiteral("a"));
    const ActionPtr b = renamed(folder, QStringLiteral("b"));
    // A null record here means a file could not be created; the steps below would then test
    // nothing.
    QVERIFY(a && b);

    registerStep(manager, performer, a);
    registerStep(manager, performer, b);
    QCOMPARE(manager.undoStackLocal().size(), 2);
    // Compares pointers: the mirror holds the very record that was registered, not an equal copy.
    QCOMPARE(topRecord(manager.undoStackLocal()), b);
    QCOMPARE(manager.undoStackLocal().last()->target(), performer.get());
    QVERIFY(manager.redoStackLocal().isEmpty());

    QVERIFY(manager.canUndo());
    manager.undo();
    QCOMPARE(performer->performed, 1);
    QVERIFY(QFile::exists(folder.path(QStringLiteral("b-old"))));
    QCOMPARE(manager.undoStackLocal().size(), 1);
    QCOMPARE(topRecord(manager.undoStackLocal()), a);
    QCOMPARE(manager.redoStackLocal().size(), 1);
    // The reverse is built anew on each call, so it is compared by value, unlike the registered
    // records above.
    QVERIFY(*topRecord(manager.redoStackLocal()) == *b->reverseAction());

    QVERIFY(manager.canRedo());
    manager.redo();
    QVERIFY(QFile::exists(folder.path(QStringLiteral("b-new"))));
    QCOMPARE(manager.undoStackLocal().size(), 2);
    // Undo followed by redo reverses the record twice, which must give a record equal to the first
    // one.
    QVERIFY(*topRecord(manager.undoStackLocal()) == *b);
    QVERIFY(manager.redoStackLocal().isEmpty());

    // A new change makes the undone step unreachable, on the mirror as on the platform's stack.
    manager.undo();
    QCOMPARE(manager.redoStackLocal().size(), 1);
    const ActionPtr c = renamed(folder, QStringLiteral("c"));
    registerStep(manager, performer, c);
    QVERIFY(manager.redoStackLocal().isEmpty());
    QCOMPARE(manager.redoCount(), 0);
    // The second undo left only the first step, so with the new one there are two again.
    QCOMPARE(manager.undoStackLocal().size(), 2);
    QCOMPARE(topRecord(manager.undoStackLocal()), c);
}

void tst_FileUndoManager::undoMovesOneEntryPerRegistration_data()
{
    // In each row undoAfter is stepsBefore less reversesPerUndo, but not below 0, and redoAfter
    // equals reversesPerUndo. For example, 3 steps with 2 registrations leave 1 and 2.
    QTest::addColumn<int>("stepsBefore");
    QTest::addColumn<int>("reversesPerUndo");
    QTest::addColumn<int>("undoAfter");
    QTest::addColumn<int>("redoAfter");

    // The mirror moves entries on registration, not on undo() itself, so a performer that
    // registers nothing leaves both steps mirrored.
    QTest::newRow("registers nothing") << 2 << 0 << 2 << 0;
    QTest::newRow("registers one") << 2 << 1 << 1 << 1;
    QTest::newRow("registers two") << 3 << 2 << 1 << 2;
    // More registrations than the mirror holds: taking from an empty mirror does nothing.
    QTest::newRow("registers more than the mirror holds") << 1 << 3 << 0 << 3;
}

void tst_FileUndoManager::undoMovesOneEntryPerRegistration()
{
    QFETCH(int, stepsBefore);
    QFETCH(int, reversesPerUndo);
    QFETCH(int, undoAfter);
    QFETCH(int, redoAfter);

    TestFolder folder;
    Manager manager;
    auto performer = makePerformer(&manager);
    performer->reversesPerUndo = reversesPerUndo;
    // Numbered names keep the files of the steps apart.
    for (int i = 0; i < stepsBefore; ++i)
        registerStep(manager, performer, renamed(folder, QStringLiteral("f%1").arg(i)));

    manager.undo();
    // One step ran, however many reverses it registered; the sizes below come from the
    // registrations alone.
    QCOMPARE(performer->performed, 1);
    QCOMPARE(manager.undoStackLocal().size(), undoAfter);
    QCOMPARE(manager.redoStackLocal().size(), redoAfter);
}

void tst_FileUndoManager::stepsOfOtherCodeHaveAlwaysValidRecords()
{
    Manager manager;
    auto other = std::make_shared<QObject>();
    registerHandler(manager, other);
    manager.beginUndoGrouping();
    // The other overload passes an object along. A plain string is not a file record, so the
    // manager has to supply a record of its own.
    manager.registerUndoWithTarget(
        other, [](QObject *, const QVariant &) {}, QVariant(QStringLiteral("typing")));
    manager.endUndoGrouping();

    const auto mirror = manager.undoStackLocal();
    QCOMPARE(mirror.size(), 2);
    // A handler is mirrored without its target; an object that is no record keeps its target.
    QCOMPARE(mirror.at(0)->target(), nullptr);
    QCOMPARE(mirror.at(1)->target(), other.get());
    for (const auto &bag : mirror) {
        QVERIFY(std::dynamic_pointer_cast<LHUndoActionAlwaysValidate>(bag->undoAction()));
        QVERIFY(!bag->isPromise());
        QVERIFY(!bag->isDeadPlaceholderAction());
    }
    QVERIFY(manager.canUndo());
    manager.undo();
    manager.undo();
    // Nothing left on the platform's stack: Undo follows the plain manager even though the
    // mirror (whose performers registered nothing) still holds entries.
    QVERIFY(!manager.canUndo());
    QCOMPARE(manager.undoStackLocal().size(), 2);
}

void tst_FileUndoManager::validationOfTheTopUndoStep_data()
{
    // Of the three flags below at most one is true in a row: the step is offered, it turns into a
    // dead placeholder, or the whole history goes. All false means refused for now, with the step
    // kept.
    QTest::addColumn<Top>("top");
    QTest::addColumn<Redo>("redo");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("placeholder");
    QTest::addColumn<bool>("dropped");
    // What the user is told when Undo is refused; empty: refused without a word, or not refused.
    QTest::addColumn<QString>("reason");

    QTest::newRow("valid rename") << Top::ValidRename << Redo::None << true << false << false
                                  << QString();
    // The record itself is sound, so the target's refusal neither replaces the step nor touches
    // the history.
    QTest::newRow("valid rename, target vetoes")
        << Top::VetoedRename << Redo::Valid << false << false << false << QString();
    QTest::newRow("other code's step")
        << Top::OtherCodeHandler << Redo::None << true << false << false << QString();
    // A young promise may still be filled, so the step is refused but stays as it is. The 5 s rows
    // below show the same kind of promise being given up.
    QTest::newRow("move promise made 2 s ago")
        << Top::FreshMovePromise << Redo::None << false << false << false << Unfinished;
    // A usable redo step is worth keeping the history for, so just the dead undo step is replaced.
    // In the next two rows there is nothing usable on either side and everything is dropped.
    QTest::newRow("renamed item deleted, redo valid")
        << Top::DeletedRename << Redo::Valid << false << true << false << Changed;
    QTest::newRow("renamed item deleted, redo invalid")
        << Top::DeletedRename << Redo::Invalid << false << false << true << Changed;
    QTest::newRow("renamed item deleted, no redo")
        << Top::DeletedRename << Redo::None << false << false << true << Changed;
    QTest::newRow("move promise made 5 s ago, redo valid")
        << Top::ExpiredMovePromise << Redo::Valid << false << true << false << Unfinished;
    QTest::newRow("move promise made 5 s ago, redo invalid")
        << Top::ExpiredMovePromise << Redo::Invalid << false << false << true << Unfinished;
    QTest::newRow("copy still running, redo valid")
        << Top::RunningCopyPromise << Redo::Valid << false << true << false << Unfinished;
    QTest::newRow("copy still running, no redo")
        << Top::RunningCopyPromise << Redo::None << false << false << true << Unfinished;
}

void tst_FileUndoManager::validationOfTheTopUndoStep()
{
    QFETCH(Top, top);
    QFETCH(Redo, redo);
    QFETCH(bool, enabled);
    QFETCH(bool, placeholder);
    QFETCH(bool, dropped);
    QFETCH(QString, reason);

    // Comes before the record is made, so that a promise takes its time from this clock.
    TestClock clock;
    TestFolder folder;
    Manager manager;
    auto performer = makePerformer(&manager);

    ActionPtr record;
    switch (top) {
    case Top::ValidRename:
    case Top::VetoedRename:
    case Top::DeletedRename:
        record = renamed(folder, QStringLiteral("top"));
        break;
    case Top::FreshMovePromise:
    case Top::ExpiredMovePromise:
        // Two files are promised and the promise is left unfilled throughout this test.
        record = RenamePromise::makePromiseWithPromiseCount(2, true);
        break;
    case Top::RunningCopyPromise:
        record = CopyPromise::makePromiseWithPromiseCount(2);
        break;
    // The record stays null, which selects the plain handler below.
    case Top::OtherCodeHandler:
        break;
    }
    if (record)
        registerStep(manager, performer, record);
    else
        registerHandler(manager);

    if (redo != Redo::None) {
        // Undone already: its redo step is on top of the redo stack, the item back at "-old".
        registerStep(manager, performer, renamed(folder, QStringLiteral("redo")));
        // Takes back just the step added above, so the one under test is on top of the undo stack
        // again and the redo stack holds one entry.
        manager.undo();
        QVERIFY(topRecord(manager.redoStackLocal())->isActionValid());
        if (redo == Redo::Invalid)
            QVERIFY(QFile::remove(folder.path(QStringLiteral("redo-old"))));
    }

    // The veto and the deletion wait until the redo step is set up, so that they bear on the check
    // alone.
    if (top == Top::VetoedRename)
        performer->allow = false;
    if (top == Top::DeletedRename)
        QVERIFY(QFile::remove(folder.path(QStringLiteral("top-new"))));
    // The fresh promise ends up 2 s old and the other steps see 5 s pass, which is what separates
    // a promise still waited for from one given up.
    clock.now += top == Top::FreshMovePromise ? 2s : 5s;

    // The copies hold the same bag pointers as the mirrors, so later comparisons show whether an
    // entry was replaced, not just whether the sizes agree.
    const auto undoBefore = manager.undoStackLocal();
    const auto redoBefore = manager.redoStackLocal();
    const bool redoEnabledBefore = manager.canRedo();

    // Asked before the check, which may replace or drop the step.
    const Manager::Refusal refusal = manager.refusal(false);
    QCOMPARE(refusal.reason, reason);
    QCOMPARE(refusal.isEmpty(), reason.isEmpty());
    if (!reason.isEmpty())
        QVERIFY2(refusal.message.startsWith(QStringLiteral("Can’t Undo")),
                 qPrintable(refusal.message));
    // Asking for the reason must change nothing; otherwise merely explaining a refusal could alter
    // the history.
    QCOMPARE(manager.undoCount(), 1);
    QCOMPARE(manager.undoStackLocal(), undoBefore);

    QCOMPARE(manager.canUndo(), enabled);
    // The target keeps only the latest record it was asked about, so this has to follow canUndo()
    // directly.
    if (top == Top::VetoedRename)
        QCOMPARE(performer->asked, record);

    // Never during the validation: both mirrors and the platform's stacks are all there.
    QCOMPARE(manager.undoStackLocal().size(), undoBefore.size());
    QCOMPARE(manager.redoStackLocal(), redoBefore);
    QCOMPARE(manager.undoCount(), 1);
    const LHFileManagementUndoBagPtr topBag = manager.undoStackLocal().last();
    if (placeholder) {
        // Being dead belongs to the new bag that took the old one's place; the snapshot still
        // holds the original.
        QVERIFY(topBag != undoBefore.last());
        QVERIFY(topBag->isDeadPlaceholderAction());
        // A placeholder is its own placeholder, so repeated checks do not wrap it again.
        QCOMPARE(topBag->placeholderBag(), topBag);
        QCOMPARE(topBag->target(), performer.get());
        // Refused again, the dead step is still told as changed; the opposite step is not refused.
        QCOMPARE(manager.refusal(false).reason, Changed);
        QVERIFY(manager.refusal(true).isEmpty());
        QVERIFY(!manager.canUndo());
        // The placeholder stays as it is, and the opposite step stays usable.
        QCOMPARE(manager.undoStackLocal().last(), topBag);
        QVERIFY(manager.canRedo());
    } else {
        // Holds for rows about to be dropped as well: there the entry is left as it is until the
        // history goes.
        QCOMPARE(topBag, undoBefore.last());
    }

    if (dropped) {
        // The count was still 1 above, so the removal waits for the event loop, which this macro
        // keeps running until the count reaches 0 or time is up.
        QTRY_COMPARE(manager.undoCount(), 0);
        QCOMPARE(manager.redoCount(), 0);
        // Nothing left to undo is no refusal to explain.
        QVERIFY(manager.refusal(false).isEmpty());
        QVERIFY(manager.undoStackLocal().isEmpty());
        QVERIFY(manager.redoStackLocal().isEmpty());
        QVERIFY(!manager.canUndo());
        QVERIFY(!manager.canRedo());
    } else {
        // Nothing was scheduled either: a later turn leaves the history alone.
        bool turned = false;
        // Posted after the checks, so anything they queued for the manager in the same way runs
        // first. Without waiting for it, the count below would be read too early to prove
        // anything.
        QMetaObject::invokeMethod(
            &manager, [&turned] { turned = true; }, Qt::QueuedConnection);
        QTRY_VERIFY(turned);
        QCOMPARE(manager.undoCount(), 1);
        QCOMPARE(manager.canRedo(), redoEnabledBefore);
    }
}

void tst_FileUndoManager::freshPromiseIsOfferedOnceFilled()
{
    TestClock clock;
    TestFolder folder;
    Manager manager;
    auto performer = makePerformer(&manager);
    const auto promise = RenamePromise::makePromiseWithPromiseCount(1, true, QStringLiteral("m"));
    registerStep(manager, performer, promise);

    // At 2 s the step is refused but not given up, although there is no redo step that would save
    // the history.
    clock.now += 2s;
    QVERIFY(!manager.canUndo());
    QCOMPARE(topRecord(manager.undoStackLocal()), promise);

    // The background move ends and fills its promise with what it did.
    const auto moved = std::dynamic_pointer_cast<Rename>(renamed(folder, QStringLiteral("m")));
    // The promise is filled in place. The stack already holds this object, so the step becomes
    // usable without being registered again.
    promise->turnPromiseIntoRealWithGroupRenameActions({moved}, {moved});
    QVERIFY(manager.canUndo());
    manager.undo();
    QVERIFY(QFile::exists(folder.path(QStringLiteral("m-old"))));
    QCOMPARE(manager.redoStackLocal().size(), 1);
}

void tst_FileUndoManager::placeholderStaysDisabledAfterThePromiseIsFilled()
{
    TestClock clock;
    TestFolder folder;
    Manager manager;
    auto performer = makePerformer(&manager);
    const auto promise = RenamePromise::makePromiseWithPromiseCount(1, true, QStringLiteral("m"));
    registerStep(manager, performer, promise);
    // This undone step supplies a valid redo. Without it the expired promise would drop the
    // history instead of leaving a placeholder.
    registerStep(manager, performer, renamed(folder, QStringLiteral("redo")));
    manager.undo();

    clock.now += 5s;
    QVERIFY(!manager.canUndo());
    QVERIFY(manager.undoStackLocal().last()->isDeadPlaceholderAction());

    const auto moved = std::dynamic_pointer_cast<Rename>(renamed(folder, QStringLiteral("m")));
    promise->turnPromiseIntoRealWithGroupRenameActions({moved}, {moved});
    // The record has become valid, yet Undo stays refused: the entry on the stack was replaced for
    // good when the promise expired.
    QVERIFY(promise->isActionValid());
    QVERIFY(!manager.canUndo());
    QVERIFY(manager.canRedo());

    // Redoing pops the placeholder's neighbour; the dead step is never run.
    manager.redo();
    QVERIFY(QFile::exists(folder.path(QStringLiteral("redo-new"))));
    // The dead step is at the bottom and the redone one on top. As the top alone decides, Undo is
    // offered again until that step is taken back.
    QCOMPARE(manager.undoStackLocal().size(), 2);
    QVERIFY(manager.undoStackLocal().first()->isDeadPlaceholderAction());
    QVERIFY(manager.canUndo());
    manager.undo();
    QVERIFY(!manager.canUndo());
    // Undo, redo and undo of the same rename make three runs; a fourth would mean that the dead
    // step had been performed.
    QCOMPARE(performer->performed, 3);
}

void tst_FileUndoManager::redoIsValidatedAgainstTheUndoMirror()
{
    TestFolder folder;
    Manager manager;
    auto performer = makePerformer(&manager);
    registerStep(manager, performer, renamed(folder, QStringLiteral("kept")));
    registerStep(manager, performer, renamed(folder, QStringLiteral("gone")));
    manager.undo();
    QVERIFY(manager.canRedo());

    // The item came back to "gone-old" and was then deleted by another program.
    QVERIFY(QFile::remove(folder.path(QStringLiteral("gone-old"))));
    QVERIFY(!manager.canRedo());
    // The older step can still be undone, so the dead redo step gets a placeholder and the history
    // stays.
    QVERIFY(manager.redoStackLocal().last()->isDeadPlaceholderAction());
    QCOMPARE(manager.redoCount(), 1);
    QVERIFY(manager.canUndo());

    // With nothing usable on the undo side either, the history goes on the next turn.
    QVERIFY(QFile::remove(folder.path(QStringLiteral("kept-new"))));
    // The redo step was dead already; what changes is the undo side, which the redo check also
    // looks at before it decides to drop everything.
    QVERIFY(!manager.canRedo());
    QCOMPARE(manager.redoCount(), 1);
    QTRY_COMPARE(manager.redoCount(), 0);
    QCOMPARE(manager.undoCount(), 0);
}

void tst_FileUndoManager::removeAllActionsWithTargetKeepsOtherEntries()
{
    TestFolder folder;
    Manager manager;
    auto first = makePerformer(&manager);
    auto second = makePerformer(&manager);
    const std::weak_ptr<QObject> firstAlive = first;
    // After the undo below, the first target has one entry at the bottom of the undo stack and one
    // on the redo stack, with a step without target and one of another target between them.
    registerStep(manager, first, renamed(folder, QStringLiteral("a")));
    registerHandler(manager);
    registerStep(manager, second, renamed(folder, QStringLiteral("b")));
    registerStep(manager, first, renamed(folder, QStringLiteral("c")));
    manager.undo();
    QCOMPARE(manager.redoStackLocal().last()->target(), first.get());

    // Kept as a plain key for the removal, since the shared pointer is given up on the next line.
    QObject *const firstTarget = first.get();
    first.reset();
    QVERIFY(!firstAlive.expired()); // the entries hold it
    manager.removeAllActionsWithTarget(firstTarget);

    // Expiry proves that both the mirrors and the platform's stacks let go of the target; one
    // entry left anywhere would keep it alive.
    QVERIFY(firstAlive.expired());
    QCOMPARE(manager.undoStackLocal().size(), 2);
    // The remaining entries keep their order, and the one with a null target is not swept up with
    // the removed ones.
    QCOMPARE(manager.undoStackLocal().at(0)->target(), nullptr);
    QCOMPARE(manager.undoStackLocal().at(1)->target(), second.get());
    QVERIFY(manager.redoStackLocal().isEmpty());
    QCOMPARE(manager.undoCount(), 2);
    QCOMPARE(manager.redoCount(), 0);
    QVERIFY(manager.canUndo());
}

void tst_FileUndoManager::removeAllActionsReleasesTargets()
{
    TestFolder folder;
    Manager manager;
    auto performer = makePerformer(&manager);
    const std::weak_ptr<QObject> alive = performer;
    registerStep(manager, performer, renamed(folder, QStringLiteral("a")));
    registerStep(manager, performer, renamed(folder, QStringLiteral("b")));
    // Leaves one step on each side, so the target is released only if both stacks are cleared.
    manager.undo();
    performer.reset();
    QVERIFY(!alive.expired());

    manager.removeAllActions();
    QVERIFY(alive.expired());
    QVERIFY(manager.undoStackLocal().isEmpty());
    QVERIFY(manager.redoStackLocal().isEmpty());
    QVERIFY(!manager.canUndo());
    QVERIFY(!manager.canRedo());
}

// The tests need an event loop for the deferred removal but no display, so a main without a GUI
// application is enough.
QTEST_GUILESS_MAIN(tst_FileUndoManager)
#include "tst_fileundomanager.moc"
