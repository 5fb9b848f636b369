// The pane's share pop-up and arrange-by pull-down with their mirror menus, and the arrange-by
// menu's policies.
#include "filemanager/display/LHArrangeFilesByMenu.h"
#include "filemanager/display/LHArrangeFilesPullDownButton.h"
#include "filemanager/display/LHSharingServiceChooserPopUpButton.h"

#include "platform/desktop/WindowUpdateNotifier.h"

#include "support/Wait.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QVBoxLayout>

namespace {

// The pane: names the files to share, receives both controls' actions and decides whether the
// arrange-by menu may be used now.
class Pane : public QObject,
             public LHSharingServiceChooserPopUpButtonDelegate,
             public LHArrangeFilesPullDownButtonValidations
{
    Q_OBJECT

public:
    // The answer to the share button's question. Tests set it before they open the menu, since the
    // button asks on opening.
    QList<QUrl> files;
    // Changing this has no effect on the controls by itself; they ask again at the next update of
    // the windows.
    bool arrangingAllowed = true;
    // Gets one entry for each action received, so an action sent twice shows up as a second entry.
    QList<qint64> arrangedPolicies;
    int shares = 0;

    QList<QUrl>
    URLsForSharingServiceChooserPopUpButton(LHSharingServiceChooserPopUpButton *) override
    {
        return files;
    }
    bool validateArrangeFilesPullDownButton(LHArrangeFilesPullDownButton *) override
    {
        return arrangingAllowed;
    }
    // The button knows its action only by the string "shareFiles:", so the method has to be
    // reachable by name through the meta-object.
    Q_INVOKABLE void shareFiles(QObject *) { ++shares; }
    // As the pane does: the chosen policy goes to the view, whose answer checks the menu.
    Q_INVOKABLE void arrangeFiles(QObject *sender)
    {
        // The sender is the pull-down even when the choice was made in one of its mirrors, and
        // selectedItem() is then the pull-down's own item.
        auto *button = qobject_cast<LHArrangeFilesPullDownButton *>(sender);
        const qint64 policy = button->arrangeFilesPolicyForItem(button->selectedItem());
        arrangedPolicies.append(policy);
        // Done while the action is still being handled, so the new check mark is there when the
        // mirrors are brought in step afterwards.
        button->arrangeMenu()->setArrangeFilesPolicy(policy);
    }
};

// What a menu shows when it opens.
void open(QMenu *menu)
{
    // popup() emits aboutToShow before it returns, which is when the menus fill themselves. Hiding
    // the menu right away leaves its items in place for the test to read.
    menu->popup(QPoint(10, 10));
    menu->hide();
}

// Returns all checked items and not just the first, so that a test can prove there is exactly one.
QList<QAction *> checkedItems(const QMenu *menu)
{
    QList<QAction *> checked;
    for (QAction *item : menu->actions())
        if (item->isChecked())
            checked.append(item);
    return checked;
}

} // namespace

// Each test function builds its own controls, so no policy, check mark or mirror is carried over
// to the next.
class TestLHPanePopUps : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void shareMenuWithNothingToShare_data();
    void shareMenuWithNothingToShare();
    void shareMirrorHasNoFaceItem();
    void arrangePolicyChecksOneItem_data();
    void arrangePolicyChecksOneItem();
    void arrangeItemsMapToPolicies();
    void choiceInPullDownReachesEveryMirror();
    void choiceInMirrorActsAsInPullDown();
    void receiverEnablesTheArrangeItems();
};

void TestLHPanePopUps::shareMenuWithNothingToShare_data()
{
    QTest::addColumn<QList<QUrl>>("files");
    QTest::newRow("nothing selected") << QList<QUrl>();
    // No sharing services exist on Linux: files change nothing.
    QTest::newRow("two files") << QList<QUrl> {QUrl::fromLocalFile("/tmp/a.txt"),
                                               QUrl::fromLocalFile("/tmp/b.png")};
}

void TestLHPanePopUps::shareMenuWithNothingToShare()
{
    QFETCH(QList<QUrl>, files);
    Pane pane;
    pane.files = files;
    LHSharingServiceChooserPopUpButton button;
    button.setDelegate(&pane);
    button.setTarget(&pane);
    button.setAction(QStringLiteral("shareFiles:"));
    // Opened twice: nothing piles up.
    for (int i = 0; i < 2; ++i) {
        open(button.popUpMenu());
        const QList<QAction *> items = button.popUpMenu()->actions();
        // The button's own menu holds the hidden face item and the disabled placeholder. More than
        // two on the second pass would mean that the first filling was not removed.
        QCOMPARE(items.size(), 2);
        QCOMPARE(items.at(0), button.faceItem());
        QVERIFY(!items.at(0)->isVisible());
        QCOMPARE(items.at(1)->text(), QStringLiteral("N/A"));
        QVERIFY(!items.at(1)->isEnabled());
        // The files were fetched from the delegate when the menu opened, although there is no
        // service to give them to.
        QCOMPARE(button.urlsForSharingService(), files);
    }
    // Choosing no service shares nothing and forgets the files.
    button.shareAction(button.popUpMenu()->actions().at(1));
    QCOMPARE(pane.shares, 0);
    // In the row with two files the list was full just before the call, so this shows that the
    // choice emptied it.
    QVERIFY(button.urlsForSharingService().isEmpty());
    QVERIFY(!button.selectedSharingService());
}

void TestLHPanePopUps::shareMirrorHasNoFaceItem()
{
    Pane pane;
    LHSharingServiceChooserPopUpButton button;
    button.setDelegate(&pane);
    // The caller owns the mirror and the button merely keeps track of it. Declared after the
    // button, the mirror is destroyed first.
    std::unique_ptr<QMenu> mirror(button.makeMirrorMenu());
    QCOMPARE(button.mirrorMenusArray(), QList<QMenu *> {mirror.get()});
    open(mirror.get());
    // One item where the button's own menu has two, as the hidden face item is left out.
    QCOMPARE(mirror->actions().size(), 1);
    QCOMPARE(mirror->actions().first()->text(), QStringLiteral("N/A"));
    QVERIFY(!mirror->actions().first()->isEnabled());
    // A detached mirror is no longer rebuilt.
    button.detachMirrorMenu(mirror.get());
    QVERIFY(button.mirrorMenusArray().isEmpty());
    // Emptied by hand first, so that a mirror still tied to the button would give itself away by
    // showing "N/A" again.
    mirror->clear();
    open(mirror.get());
    QVERIFY(mirror->actions().isEmpty());
}

void TestLHPanePopUps::arrangePolicyChecksOneItem_data()
{
    QTest::addColumn<qint64>("policy");
    QTest::addColumn<bool>("known");
    // The known policies run from 0 to 7 and from 21 to 27; both ends of each range are among the
    // samples.
    for (qint64 policy : {0, 1, 4, 7, 21, 24, 27})
        QTest::addRow("policy %lld", policy) << policy << true;
    // 8 and 20 are the two ends of the gap between the ranges, -1 and 28 lie just outside them.
    for (qint64 policy : {8, 20, -1, 28})
        QTest::addRow("unknown policy %lld", policy) << policy << false;
}

void TestLHPanePopUps::arrangePolicyChecksOneItem()
{
    QFETCH(qint64, policy);
    QFETCH(bool, known);
    LHArrangeFilesByMenu menu;
    // Puts a check mark on another item first, which the tested policy then has to remove. For
    // policy 1 itself the value is set twice, and the mark must survive that.
    menu.setArrangeFilesPolicy(1);
    menu.setArrangeFilesPolicy(policy);
    // An unknown policy is stored as given, even though no item stands for it.
    QCOMPARE(menu.arrangeFilesPolicy(), policy);
    const QList<QAction *> checked = checkedItems(&menu);
    if (!known) {
        QVERIFY(checked.isEmpty());
        QVERIFY(!menu.menuItemForPolicyArrangePolicy(policy));
        return;
    }
    QCOMPARE(checked.size(), 1);
    QCOMPARE(checked.first(), menu.menuItemForPolicyArrangePolicy(policy));
}

void TestLHPanePopUps::arrangeItemsMapToPolicies()
{
    LHArrangeFilesByMenu menu;
    QList<qint64> policies;
    for (QAction *item : menu.actions()) {
        const qint64 policy = menu.arrangeFilesPolicyForItem(item);
        // A separator has no policy and gives -1, the same answer as for a foreign item or a null
        // pointer.
        if (item->isSeparator()) {
            QCOMPARE(policy, qint64(-1));
            continue;
        }
        // Item to policy and back must end at the same item, so no two items can share a policy.
        QCOMPARE(menu.menuItemForPolicyArrangePolicy(policy), item);
        policies.append(policy);
    }
    // Compared as a list, so this also fixes the order of the 15 items in the menu.
    QCOMPARE(policies, (QList<qint64> {0, 1, 2, 3, 4, 5, 6, 7, 21, 22, 23, 24, 25, 26, 27}));
    QAction stranger;
    QCOMPARE(menu.arrangeFilesPolicyForItem(&stranger), qint64(-1));
    QCOMPARE(menu.arrangeFilesPolicyForItem(nullptr), qint64(-1));
}

void TestLHPanePopUps::choiceInPullDownReachesEveryMirror()
{
    Pane pane;
    LHArrangeFilesPullDownButton button;
    button.setTarget(&pane);
    button.setAction(QStringLiteral("arrangeFiles:"));
    // The pane keeps the menu's check mark up to date as it opens.
    qint64 viewPolicy = 0;
    // Whenever the menu is about to be shown this puts the check on viewPolicy, whatever was
    // checked before.
    connect(button.arrangeMenu(), &LHArrangeFilesByMenu::menuNeedsUpdate, &pane,
            [&](LHArrangeFilesByMenu *menu) { menu->setArrangeFilesPolicy(viewPolicy); });
    std::unique_ptr<QMenu> first(button.makeMirrorMenu());
    std::unique_ptr<QMenu> second(button.makeMirrorMenu());
    QCOMPARE(button.mirrorMenusArray().size(), 2);

    QAction *bySize = button.arrangeMenu()->menuItemForPolicyArrangePolicy(6);
    bySize->trigger();
    QCOMPARE(pane.arrangedPolicies, QList<qint64> {6});
    // Follows the choice as the view would. Left at 0, the next opening would move the check back
    // to policy 0.
    viewPolicy = 6;
    for (QMenu *mirror : {first.get(), second.get()}) {
        open(mirror);
        const QList<QAction *> checked = checkedItems(mirror);
        QCOMPARE(checked.size(), 1);
        // The mirrors have items of their own, so they are matched by title.
        QCOMPARE(checked.first()->text(), bySize->text());
    }
    // Opening a mirror asks the pane again: a policy changed in the view shows there too.
    viewPolicy = 22;
    // No item was triggered this time, so the check can reach the mirror only through the question
    // asked on opening.
    open(first.get());
    QCOMPARE(checkedItems(first.get()).first()->text(),
             button.arrangeMenu()->menuItemForPolicyArrangePolicy(22)->text());
}

void TestLHPanePopUps::choiceInMirrorActsAsInPullDown()
{
    Pane pane;
    LHArrangeFilesPullDownButton button;
    button.setTarget(&pane);
    button.setAction(QStringLiteral("arrangeFiles:"));
    std::unique_ptr<QMenu> mirror(button.makeMirrorMenu());
    std::unique_ptr<QMenu> other(button.makeMirrorMenu());
    const QString byName = button.arrangeMenu()->menuItemForPolicyArrangePolicy(21)->text();
    QAction *mirrored = nullptr;
    for (QAction *item : mirror->actions())
        if (item->text() == byName)
            mirrored = item;
    QVERIFY(mirrored);
    mirrored->trigger();
    QCOMPARE(pane.arrangedPolicies, QList<qint64> {21});
    // The mirror's item has been translated into the pull-down's item with the same policy.
    QCOMPARE(button.selectedItem(), button.arrangeMenu()->menuItemForPolicyArrangePolicy(21));
    QCOMPARE(button.arrangeMenu()->arrangeFilesPolicy(), qint64(21));
    // The other mirror was brought in step right after the action.
    QCOMPARE(checkedItems(other.get()).size(), 1);
    QCOMPARE(checkedItems(other.get()).first()->text(), byName);
}

void TestLHPanePopUps::receiverEnablesTheArrangeItems()
{
    Pane pane;
    QWidget window;
    // A child of the window, which deletes it. The pane is declared earlier and so outlives both.
    auto *button = new LHArrangeFilesPullDownButton(&window);
    button->setTarget(&pane);
    button->setAction(QStringLiteral("arrangeFiles:"));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The receiver's answer has to reach three places: an item of the menu, the item with the icon
    // and the button itself.
    const auto itemsEnabled = [&] {
        QAction *item = button->arrangeMenu()->menuItemForPolicyArrangePolicy(1);
        return item->isEnabled() && button->itemWithIconImage()->isEnabled() && button->isEnabled();
    };
    QVERIFY(fixtures::waitUntil(itemsEnabled));

    pane.arrangingAllowed = false;
    // Only requests an update. The validation follows from the event loop, hence the wait.
    platform::WindowUpdateNotifier::instance()->setWindowsNeedUpdate();
    QVERIFY(fixtures::waitUntil([&] { return !button->isEnabled(); }));
    QVERIFY(!button->itemWithIconImage()->isEnabled());
    // The last policy's item this time, where itemsEnabled looks at policy 1, so the refusal is
    // seen to cover more than one item.
    QVERIFY(!button->arrangeMenu()->menuItemForPolicyArrangePolicy(27)->isEnabled());
    // Puts the question to the receiver directly and needs no update of the windows.
    QVERIFY(!button->validateMenuItem(button->arrangeMenu()->menuItemForPolicyArrangePolicy(0)));

    pane.arrangingAllowed = true;
    platform::WindowUpdateNotifier::instance()->setWindowsNeedUpdate();
    QVERIFY(fixtures::waitUntil(itemsEnabled));

    // A receiver that cannot answer the question disables the items.
    QObject mute;
    button->setTarget(&mute);
    QVERIFY(!button->validateMenuItem(button->arrangeMenu()->menuItemForPolicyArrangePolicy(0)));
}

// The moc output below serves both Q_OBJECT classes of this source file, the pane and the test.
QTEST_MAIN(TestLHPanePopUps)
#include "tst_lhpanepopups.moc"
