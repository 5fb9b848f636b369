/*
 * Drives an undo manager through a small list model and checks what ends up on its undo and redo
 * stacks. A change to the model registers its opposite with the manager, so running an undo step
 * registers the step that redoes it, and redoing registers the undo again. Steps are collected in
 * groups, which are closed either by the event loop or by an explicit end call. For this reason
 * many checks first wait in groupClosed() before they count groups. Group contents are read
 * through objectsOf(), which flattens nested groups into the names the steps carry.
 */
#include "platform/runtime/UndoManager.h"

#include <QSignalSpy>
#include <QStringList>
#include <QTest>

#include <memory>

using platform::UndoGroup;
using platform::UndoManager;

namespace {

// A list of names whose every change registers the change that takes it back.
class Document : public QObject, public std::enable_shared_from_this<Document>
{
public:
    // The manager is borrowed, not owned. The tests that use this class create the manager first,
    // so it still exists whenever add() or remove() registers a step.
    explicit Document(UndoManager *manager)
        : m_manager(manager)
    { }

    // The current state of the list. New names go to the end, so names come back in their old
    // places when steps are undone and redone in strict reverse order.
    QStringList items;
    // The calls in the order they ran. The items alone cannot show whether a group was undone back
    // to front, so tests clear this list before an undo and compare it afterwards.
    QStringList log;

    // Changes the list first and registers the opposite call second. Called by an undo or redo
    // handler, the same registration lands on the opposite stack, so add() and remove() keep a
    // step alive between the two without any code for redo.
    void add(const QString &name)
    {
        items.append(name);
        log.append(QStringLiteral("add ") + name);
        // The step receives a shared pointer to the document, so a document must be owned by a
        // shared_ptr before it is changed; shared_from_this() throws std::bad_weak_ptr otherwise.
        m_manager->registerUndoWithTarget(
            shared_from_this(),
            [](QObject *target, const QVariant &object) {
                // The handler captures nothing and gets its document back as the target argument.
                // The cast holds because this same document was passed as the target at
                // registration.
                static_cast<Document *>(target)->remove(object.toString());
            },
            name);
    }

    void remove(const QString &name)
    {
        // Takes out the first equal name and does nothing when there is none, yet the log entry
        // and the registration follow in both cases. The tests use distinct names within a
        // document, so the first match is the right one.
        items.removeOne(name);
        log.append(QStringLiteral("remove ") + name);
        m_manager->registerUndoWithTarget(
            shared_from_this(),
            [](QObject *target, const QVariant &object) {
                static_cast<Document *>(target)->add(object.toString());
            },
            name);
    }

private:
    UndoManager *m_manager;
};

// Waits until the group opened by this turn's registrations has closed.
bool groupClosed(const UndoManager &manager)
{
    // Runs the event loop while waiting, which the manager needs to close the group of the current
    // turn. It returns at once when no group is open, and false after five seconds, so callers
    // wrap it in QVERIFY.
    return QTest::qWaitFor([&] { return manager.groupingLevel() == 0; }, 5000);
}

QStringList objectsOf(const UndoGroup *group)
{
    // A null group gives an empty list, so a missing group shows up as a failed comparison with
    // the names found, not as a crash.
    QStringList result;
    if (!group)
        return result;
    // Nested groups are walked too: a group holding a, then a group of b and c, then d gives a, b,
    // c, d. The order is that of registration, the reverse of the order in which undo runs the
    // steps.
    for (const auto *step : group->steps())
        result.append(step->object().toString());
    return result;
}

} // namespace

// Tests build their own manager, so no history passes from one to the next. A slot whose name ends
// in _data fills the rows that Qt Test then runs the slot of the same name with.
class TestUndoManager : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void undoRegistrationsLandOnRedoAndBack();
    void newRegistrationClearsRedoButRedoingDoesNot();
    void oneEventLoopTurnIsOneGroupUndoneInReverse();
    void explicitGroupsNest();
    void registrationOutsideGroupsWithoutEventGrouping();
    void actionNamesAndTitles_data();
    void actionNamesAndTitles();
    void nameSetWhileUndoingNamesTheRedoStep();
    void removeAllActionsWithTargetKeepsOtherSteps();
    void targetLivesAsLongAsItsStep_data();
    void targetLivesAsLongAsItsStep();
    void levelsOfUndoDropTheOldestGroups();
    void removeAllActionsDuringUndoIsSafe();
};

void TestUndoManager::undoRegistrationsLandOnRedoAndBack()
{
    UndoManager manager;
    auto doc = std::make_shared<Document>(&manager);
    doc->add(QStringLiteral("a"));
    QVERIFY(groupClosed(manager));
    QCOMPARE(manager.undoCount(), 1);
    QVERIFY(manager.canUndo());
    QVERIFY(!manager.canRedo());

    // Created after the first group has closed, so the count below covers just the undo of the
    // handler step.
    QSignalSpy didUndo(&manager, &UndoManager::didUndoChange);
    bool undoingSeen = false;
    // This handler registers nothing in return, so undoing it leaves no redo group behind. That is
    // why redoCount() is 1, not 2, after the document's own step has been undone as well.
    manager.registerUndoWithTarget(nullptr, [&](QObject *) { undoingSeen = manager.isUndoing(); });
    QVERIFY(groupClosed(manager));
    manager.undo(); // the handler step
    QVERIFY(undoingSeen);
    QVERIFY(!manager.isUndoing());
    QCOMPARE(didUndo.count(), 1);

    // Runs the step from add("a"), which calls remove("a"). The step registered there goes to the
    // redo stack, with the same target and the same name as its object.
    manager.undo();
    QCOMPARE(doc->items, QStringList());
    QCOMPARE(manager.undoCount(), 0);
    QCOMPARE(manager.redoCount(), 1);
    QVERIFY(manager.canRedo());
    // The pointer refers to a group on the manager's stack, so it is read here, before redo()
    // takes that group off again.
    const UndoGroup *redoTop = manager.topRedoGroup();
    QVERIFY(redoTop);
    QCOMPARE(redoTop->count(), 1);
    QCOMPARE(redoTop->stepAt(0)->target(), doc.get());
    QCOMPARE(redoTop->stepAt(0)->object().toString(), QStringLiteral("a"));

    manager.redo();
    QCOMPARE(doc->items, QStringList {QStringLiteral("a")});
    QCOMPARE(manager.undoCount(), 1);
    QCOMPARE(manager.redoCount(), 0);
    QCOMPARE(manager.topUndoGroup()->stepAt(0)->target(), doc.get());

    // And again: the step moves back and forth without growing either stack.
    manager.undo();
    manager.redo();
    QCOMPARE(doc->items, QStringList {QStringLiteral("a")});
    QCOMPARE(manager.undoCount(), 1);
    QCOMPARE(manager.redoCount(), 0);
}

void TestUndoManager::newRegistrationClearsRedoButRedoingDoesNot()
{
    UndoManager manager;
    auto doc = std::make_shared<Document>(&manager);
    // Waiting inside the loop gives three groups of one step each. Without the wait the three
    // names would share one group and a single undo would take them all back.
    for (const auto *name : {"a", "b", "c"}) {
        doc->add(QString::fromLatin1(name));
        QVERIFY(groupClosed(manager));
    }
    // Two undos take back c and then b, so a remains and the redo stack holds b on top of c. The
    // redo below therefore brings back b and leaves c waiting.
    manager.undo();
    manager.undo();
    QCOMPARE(manager.redoCount(), 2);

    // Redoing registers on the undo stack and leaves the rest of the redo stack in place.
    manager.redo();
    QCOMPARE(doc->items, (QStringList {QStringLiteral("a"), QStringLiteral("b")}));
    QCOMPARE(manager.redoCount(), 1);
    QCOMPARE(manager.undoCount(), 2);

    // A change of the user's own makes the remaining redo step unreachable.
    doc->add(QStringLiteral("d"));
    // Checked before the group closes: the registration itself clears the redo stack, not the end
    // of the turn. The undo stack then holds a, b and d, which gives the count of 3 below.
    QVERIFY(!manager.canRedo());
    QCOMPARE(manager.redoCount(), 0);
    QVERIFY(groupClosed(manager));
    QCOMPARE(manager.undoCount(), 3);
}

void TestUndoManager::oneEventLoopTurnIsOneGroupUndoneInReverse()
{
    UndoManager manager;
    auto doc = std::make_shared<Document>(&manager);
    doc->add(QStringLiteral("a"));
    doc->add(QStringLiteral("b"));
    doc->add(QStringLiteral("c"));
    // Still in the same turn: the open group can already be undone as a whole.
    QVERIFY(manager.canUndo());
    // The count covers closed groups, while canUndo() also sees the open one. The same three steps
    // become one group after the wait.
    QCOMPARE(manager.undoCount(), 0);
    QVERIFY(groupClosed(manager));
    QCOMPARE(manager.undoCount(), 1);
    doc->add(QStringLiteral("d"));
    QVERIFY(groupClosed(manager));
    QCOMPARE(manager.undoCount(), 2);

    // Drops the entries of the four additions, so that the log holds nothing but what the two
    // undos do.
    doc->log.clear();
    manager.undo();
    QCOMPARE(doc->items,
             (QStringList {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    manager.undo();
    QCOMPARE(doc->items, QStringList());
    QCOMPARE(doc->log,
             (QStringList {QStringLiteral("remove d"), QStringLiteral("remove c"),
                           QStringLiteral("remove b"), QStringLiteral("remove a")}));
    // The steps registered while undoing the group form one group in their turn.
    QCOMPARE(manager.redoCount(), 2);
    // The redo group lists its steps as they were registered, c first. Redo runs them back to
    // front as undo does, so a, b and c are added in that order and the list is as it was.
    QCOMPARE(objectsOf(manager.topRedoGroup()),
             (QStringList {QStringLiteral("c"), QStringLiteral("b"), QStringLiteral("a")}));

    manager.redo();
    QCOMPARE(doc->items,
             (QStringList {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));

    // Undo right after registering, in the same turn, takes the open group back.
    doc->add(QStringLiteral("e"));
    // The group of e and f is still open when undo() comes. It is closed and undone as one, which
    // leaves the level at 0 and a redo group with f before e.
    doc->add(QStringLiteral("f"));
    manager.undo();
    QCOMPARE(doc->items,
             (QStringList {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    QCOMPARE(manager.groupingLevel(), 0);
    QCOMPARE(objectsOf(manager.topRedoGroup()),
             (QStringList {QStringLiteral("f"), QStringLiteral("e")}));
}

void TestUndoManager::explicitGroupsNest()
{
    UndoManager manager;
    auto doc = std::make_shared<Document>(&manager);
    // Opened before any registration, so this group is the outermost one. The level of 1 further
    // down shows that no extra group for the event loop turn was put around it.
    manager.beginUndoGrouping();
    doc->add(QStringLiteral("a"));
    manager.beginUndoGrouping();
    doc->add(QStringLiteral("b"));
    doc->add(QStringLiteral("c"));
    manager.endUndoGrouping();
    manager.beginUndoGrouping(); // an empty nested group leaves no entry
    manager.endUndoGrouping();
    doc->add(QStringLiteral("d"));
    QCOMPARE(manager.groupingLevel(), 1);
    manager.endUndoGrouping();
    QCOMPARE(manager.groupingLevel(), 0);

    QCOMPARE(manager.undoCount(), 1);
    const UndoGroup *top = manager.topUndoGroup();
    // The three entries are the step for a, the nested group of b and c, and the step for d. The
    // empty nested group adds none.
    QCOMPARE(top->count(), 3);
    QVERIFY(top->stepAt(0));
    QVERIFY(top->groupAt(1));
    // An entry is either a step or a group, and the accessor for the other kind returns null. Code
    // that walks entries by index has to ask for both.
    QVERIFY(!top->stepAt(1));
    QCOMPARE(top->groupAt(1)->count(), 2);
    QCOMPARE(objectsOf(top),
             (QStringList {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                           QStringLiteral("d")}));

    doc->log.clear();
    manager.undo();
    // The nested group is undone in its place and back to front: d, then c and b from the inner
    // group, then a.
    QCOMPARE(doc->log,
             (QStringList {QStringLiteral("remove d"), QStringLiteral("remove c"),
                           QStringLiteral("remove b"), QStringLiteral("remove a")}));
    QCOMPARE(doc->items, QStringList());

    // An unmatched end changes nothing.
    QTest::ignoreMessage(QtWarningMsg, "UndoManager: endUndoGrouping without an open group");
    // Besides the warning, which must appear for the test to pass, the call leaves the level at 0
    // and keeps the redo group made by the undo above.
    manager.endUndoGrouping();
    QCOMPARE(manager.groupingLevel(), 0);
    QCOMPARE(manager.redoCount(), 1);
}

void TestUndoManager::registrationOutsideGroupsWithoutEventGrouping()
{
    UndoManager manager;
    // With this off, the manager opens no group by itself, so a step needs an explicit group
    // around it.
    manager.setGroupsByEvent(false);
    int runs = 0;
    QTest::ignoreMessage(QtWarningMsg,
                         "UndoManager: a step was registered outside any undo group and dropped");
    manager.registerUndoWithTarget(nullptr, [&](QObject *) { ++runs; });
    QVERIFY(!manager.canUndo());

    manager.beginUndoGrouping();
    manager.registerUndoWithTarget(nullptr, [&](QObject *) { ++runs; });
    manager.endUndoGrouping();
    QVERIFY(manager.canUndo());
    manager.undo();
    // Both handlers raise the same counter, so 1 shows that the grouped step ran and the one
    // registered outside a group did not.
    QCOMPARE(runs, 1);
}

void TestUndoManager::actionNamesAndTitles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("undoTitle");
    QTest::addColumn<QString>("redoTitle");
    QTest::newRow("named") << QStringLiteral("Rename") << QStringLiteral("Undo Rename")
                           << QStringLiteral("Redo Rename");
    // A null name makes the test skip setActionName() altogether, so this row covers a group that
    // was not named, whose titles are the bare words.
    QTest::newRow("unnamed") << QString() << QStringLiteral("Undo") << QStringLiteral("Redo");
    // A name is shown as written, even one that looks like a placeholder.
    QTest::newRow("placeholder in name")
        << QStringLiteral("Move “%@”") << QStringLiteral("Undo Move “%@”")
        << QStringLiteral("Redo Move “%@”");
}

void TestUndoManager::actionNamesAndTitles()
{
    QFETCH(QString, name);
    QFETCH(QString, undoTitle);
    QFETCH(QString, redoTitle);

    UndoManager manager;
    // With both stacks empty the titles are the bare words, the same as for a step without a name.
    QCOMPARE(manager.undoMenuItemTitle(), QStringLiteral("Undo"));
    QCOMPARE(manager.redoMenuItemTitle(), QStringLiteral("Redo"));

    auto doc = std::make_shared<Document>(&manager);
    doc->add(QStringLiteral("a"));
    if (!name.isNull())
        manager.setActionName(name);
    // Named while its group is still open, and after it closed.
    QCOMPARE(manager.undoActionName(), name);
    // Read twice, here from the open group and again after the wait, so a name must not depend on
    // its group being closed.
    QCOMPARE(manager.undoMenuItemTitle(), undoTitle);
    QVERIFY(groupClosed(manager));
    QCOMPARE(manager.undoActionName(), name);
    QCOMPARE(manager.undoMenuItemTitle(), undoTitle);
    QCOMPARE(manager.redoMenuItemTitle(), QStringLiteral("Redo"));

    // The step registered while undoing carries the same name.
    manager.undo();
    // The handler does not name anything, so the redo group can have its name only from the group
    // being undone. The undo stack is empty by now and its title is bare again.
    QCOMPARE(manager.redoActionName(), name);
    QCOMPARE(manager.redoMenuItemTitle(), redoTitle);
    QCOMPARE(manager.undoMenuItemTitle(), QStringLiteral("Undo"));
    manager.redo();
    QCOMPARE(manager.undoMenuItemTitle(), undoTitle);
}

void TestUndoManager::nameSetWhileUndoingNamesTheRedoStep()
{
    UndoManager manager;
    manager.beginUndoGrouping();
    // Runs during undo(). The inner registration gives the redo stack a group, and the name set
    // next goes to that group.
    manager.registerUndoWithTarget(nullptr, [&](QObject *) {
        manager.registerUndoWithTarget(nullptr, [](QObject *) {});
        manager.setActionName(QStringLiteral("Paste Again"));
    });
    manager.setActionName(QStringLiteral("Paste"));
    manager.endUndoGrouping();
    manager.undo();
    // The group being undone is called Paste. A name given by the handler wins over the one
    // carried along.
    QCOMPARE(manager.redoActionName(), QStringLiteral("Paste Again"));
}

void TestUndoManager::removeAllActionsWithTargetKeepsOtherSteps()
{
    UndoManager manager;
    auto first = std::make_shared<Document>(&manager);
    auto second = std::make_shared<Document>(&manager);
    // Same name, different object: removal goes by identity.
    first->setObjectName(QStringLiteral("doc"));
    // Equal object names would make a removal that compares names take out the steps of both
    // documents.
    second->setObjectName(QStringLiteral("doc"));

    first->add(QStringLiteral("1a")); // group 1: first only
    QVERIFY(groupClosed(manager));
    first->add(QStringLiteral("2a")); // group 2: both, plus a step without a target
    second->add(QStringLiteral("2b"));
    manager.registerUndoWithTarget(nullptr, [](QObject *) {});
    QVERIFY(groupClosed(manager));
    manager.beginUndoGrouping(); // group 3: second, and a nested group of first only
    second->add(QStringLiteral("3b"));
    manager.beginUndoGrouping();
    first->add(QStringLiteral("3a"));
    manager.endUndoGrouping();
    manager.endUndoGrouping();
    first->add(QStringLiteral("4a")); // group 4, undone: on the redo stack
    QVERIFY(groupClosed(manager));
    // Undoing group 4 calls remove() on the first document, so the redo stack gets a step with
    // that document as its target and the removal has something to find on both stacks.
    manager.undo();
    QCOMPARE(manager.undoCount(), 3);
    QCOMPARE(manager.redoCount(), 1);

    QSignalSpy checkpoint(&manager, &UndoManager::checkpoint);
    manager.removeAllActionsWithTarget(first.get());
    QVERIFY(checkpoint.count() > 0);

    // Group 1 and the redo group held only steps of the first document; group 3's nested group
    // went with its only step.
    QCOMPARE(manager.redoCount(), 0);
    QCOMPARE(manager.undoCount(), 2);
    // Index 0 is the oldest group. The former group 1 is gone, so the former group 2 has moved to
    // the front.
    const UndoGroup *group2 = manager.undoGroupAt(0);
    QCOMPARE(group2->count(), 2);
    QCOMPARE(group2->stepAt(0)->target(), second.get());
    // The step registered without a target stays, since it does not belong to the first document.
    QCOMPARE(group2->stepAt(1)->target(), nullptr);
    const UndoGroup *group3 = manager.undoGroupAt(1);
    QCOMPARE(group3->count(), 1);
    QCOMPARE(group3->stepAt(0)->object().toString(), QStringLiteral("3b"));

    // No target at all is no filter.
    manager.removeAllActionsWithTarget(nullptr);
    QCOMPARE(manager.undoGroupAt(0)->count(), 2);

    // What remains still undoes as before.
    manager.undo();
    manager.undo();
    QCOMPARE(second->items, QStringList());
    // Removing steps does not undo them. The first document keeps 1a, 2a and 3a, while 4a was
    // taken back by the undo before the removal.
    QCOMPARE(first->items,
             (QStringList {QStringLiteral("1a"), QStringLiteral("2a"), QStringLiteral("3a")}));
}

void TestUndoManager::targetLivesAsLongAsItsStep_data()
{
    QTest::addColumn<QString>("release");
    // The rows name the ways in which a step can leave the manager, and the test must see its
    // target released in each.
    QTest::newRow("step undone") << QStringLiteral("undo");
    QTest::newRow("all actions removed") << QStringLiteral("removeAll");
    QTest::newRow("target's actions removed") << QStringLiteral("removeTarget");
    QTest::newRow("pushed out by the levels limit") << QStringLiteral("levels");
    QTest::newRow("manager destroyed") << QStringLiteral("destroy");
}

void TestUndoManager::targetLivesAsLongAsItsStep()
{
    QFETCH(QString, release);

    auto manager = std::make_unique<UndoManager>();
    // A weak pointer observes the target without keeping it alive, so expired() tells whether the
    // manager still holds it.
    std::weak_ptr<QObject> watch;
    bool destroyedSeen = false;
    {
        // The scope ends the test's own reference. After it, the step's shared pointer is the one
        // thing that keeps the target alive.
        auto target = std::make_shared<QObject>();
        watch = target;
        QObject::connect(target.get(), &QObject::destroyed, [&] { destroyedSeen = true; });
        // The step forgets its target when run and registers nothing.
        manager->registerUndoWithTarget(target, [](QObject *) {});
    }
    QVERIFY(groupClosed(*manager));
    QVERIFY(!watch.expired());
    QVERIFY(!destroyedSeen);
    QCOMPARE(manager->topUndoGroup()->stepAt(0)->target(), watch.lock().get());

    if (release == QLatin1String("undo")) {
        // The handler registers nothing, so no redo step takes over the reference and the target
        // goes once the step has run.
        manager->undo();
    } else if (release == QLatin1String("removeAll")) {
        manager->removeAllActions();
    } else if (release == QLatin1String("removeTarget")) {
        manager->removeAllActionsWithTarget(watch.lock().get());
    } else if (release == QLatin1String("levels")) {
        // One group does not exceed a limit of 1, so the target survives this call. The next group
        // pushes the older one out.
        manager->setLevelsOfUndo(1);
        manager->registerUndoWithTarget(nullptr, [](QObject *) {});
        QVERIFY(groupClosed(*manager));
    } else {
        manager.reset();
    }
    QVERIFY(watch.expired());
    QVERIFY(destroyedSeen);
}

void TestUndoManager::levelsOfUndoDropTheOldestGroups()
{
    UndoManager manager;
    auto doc = std::make_shared<Document>(&manager);
    for (const auto *name : {"a", "b", "c", "d"}) {
        doc->add(QString::fromLatin1(name));
        QVERIFY(groupClosed(manager));
    }
    // Lowering the limit trims at once: of a, b, c and d the oldest, a, goes and b is now at index
    // 0.
    manager.setLevelsOfUndo(3);
    QCOMPARE(manager.undoCount(), 3);
    QCOMPARE(objectsOf(manager.undoGroupAt(0)), QStringList {QStringLiteral("b")});
    manager.setLevelsOfUndo(2);
    // The limit of 2 leaves c and d. Adding e makes three groups again, so c goes and d becomes
    // the oldest.
    doc->add(QStringLiteral("e"));
    QVERIFY(groupClosed(manager));
    QCOMPARE(manager.undoCount(), 2);
    QCOMPARE(objectsOf(manager.undoGroupAt(0)), QStringList {QStringLiteral("d")});

    // Unlimited again: nothing more is dropped.
    manager.setLevelsOfUndo(0);
    doc->add(QStringLiteral("f"));
    QVERIFY(groupClosed(manager));
    QCOMPARE(manager.undoCount(), 3);
}

void TestUndoManager::removeAllActionsDuringUndoIsSafe()
{
    UndoManager manager;
    auto doc = std::make_shared<Document>(&manager);
    int laterRuns = 0;
    manager.beginUndoGrouping();
    // Registered first, so undone last. It must still run after the other step has emptied the
    // history.
    manager.registerUndoWithTarget(nullptr, [&](QObject *) { ++laterRuns; });
    // Undone first: it drops the whole history while its own group is being undone.
    manager.registerUndoWithTarget(doc, [&](QObject *) { manager.removeAllActions(); });
    manager.endUndoGrouping();
    std::weak_ptr<Document> watch = doc;
    // From here the step holds the last strong reference to the document. The step runs while the
    // history that owns it is being dropped, so the manager has to hold on to the group until it
    // has finished.
    doc.reset();
    manager.undo();
    // The group being undone still runs to its end; nothing is left afterwards.
    QCOMPARE(laterRuns, 1);
    // Once undo() has returned, the group and its reference are gone, so the document is destroyed
    // and nothing lingers on either stack.
    QVERIFY(watch.expired());
    QVERIFY(!manager.canUndo());
    QVERIFY(!manager.canRedo());
}

// The core application this creates supplies the event loop that closes groups. Nothing here needs
// a GUI.
QTEST_GUILESS_MAIN(TestUndoManager)
#include "tst_undomanager.moc"
