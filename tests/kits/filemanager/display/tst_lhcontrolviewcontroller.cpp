/*
 * Checks when a view controller creates its view, when it lays it out and what its alert passes
 * on. CountingController counts calls of the relayoutInterface() override, so each test compares
 * that count after showing, hiding, moving or resizing the view. The alert test installs a
 * responder that records the alert as an AskedAlert and answers it without a user.
 */
#include "filemanager/display/LHControlViewController.h"

#include "platform/desktop/Alert.h"

#include <QTest>
#include <QWidget>

namespace {

class CountingController : public LHControlViewController
{
public:
    int relayouts = 0;
    void relayoutInterface() override { ++relayouts; }
};

// The responder fills this by position, so the field order must match the list it appends.
struct AskedAlert
{
    QString message;
    QString informative;
    QStringList buttons;
    bool floating = false;
};

} // namespace

class TestLHControlViewController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void viewIsMadeOnFirstUse();
    void layoutRunsOnlyWhileTheViewIsShown();
    void alertShowsOnlyTheGivenTexts_data();
    void alertShowsOnlyTheGivenTexts();
};

void TestLHControlViewController::viewIsMadeOnFirstUse()
{
    CountingController controller;
    QVERIFY(!controller.isViewLoaded());
    QVERIFY(!controller.window());
    QWidget *view = controller.view();
    QVERIFY(view);
    QVERIFY(controller.isViewLoaded());
    QCOMPARE(controller.view(), view);
    // Nobody placed or showed the view: it is in no window.
    QVERIFY(!controller.window());

    QWidget host;
    // Parenting is enough for window() to report the host; neither widget has been shown, so no
    // layout has run.
    view->setParent(&host);
    QCOMPARE(controller.window(), &host);
    QCOMPARE(controller.relayouts, 0);
}

void TestLHControlViewController::layoutRunsOnlyWhileTheViewIsShown()
{
    CountingController controller;
    QWidget host;
    host.resize(300, 200);
    controller.view()->setParent(&host);

    // Before it appears a frame change lays nothing out.
    controller.view()->setGeometry(0, 0, 100, 50);
    QCOMPARE(controller.relayouts, 0);

    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    QCOMPARE(controller.relayouts, 1);

    controller.view()->resize(120, 60);
    QCOMPARE(controller.relayouts, 2);
    // A move without a change of size counts as a frame change too.
    controller.view()->move(10, 10);
    QCOMPARE(controller.relayouts, 3);

    // Hidden (itself or through its window): frame changes are not observed.
    controller.view()->hide();
    // Taken after hide(), so the checks below measure only what follows, whatever hiding itself
    // did.
    const int whileShown = controller.relayouts;
    controller.view()->resize(200, 90);
    QCOMPARE(controller.relayouts, whileShown);

    // Every appearance lays out once, before any frame change.
    controller.view()->show();
    QCOMPARE(controller.relayouts, whileShown + 1);
    // Hides only the host; the view was never hidden itself this time.
    host.hide();
    controller.view()->resize(50, 50);
    QCOMPARE(controller.relayouts, whileShown + 1);
}

void TestLHControlViewController::alertShowsOnlyTheGivenTexts_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::newRow("both nil") << QString() << QString();
    QTest::newRow("title only") << QStringLiteral("File Permissions Error") << QString();
    QTest::newRow("text only") << QString() << QStringLiteral("Try again.");
    QTest::newRow("both") << QStringLiteral("Title") << QStringLiteral("Text");
}

void TestLHControlViewController::alertShowsOnlyTheGivenTexts()
{
    QFETCH(QString, title);
    QFETCH(QString, text);
    QList<AskedAlert> asked;
    platform::Alert::setResponder([&asked](const platform::Alert &alert) {
        asked.append({alert.messageText(), alert.informativeText(), alert.buttonTitles(),
                      alert.isFloating()});
        return int(platform::Alert::FirstButtonReturn);
    });
    CountingController controller;
    controller.showAlertWithTitleInformativeText(title, text);
    // The responder refers to the local list, so it is removed before the checks, which return
    // from the function when they fail.
    platform::Alert::setResponder({});

    // Shown (and answered) once, above other windows, with its single default button.
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.first().message, title);
    QCOMPARE(asked.first().informative, text);
    QVERIFY(asked.first().floating);
    // Zero is allowed too: the default button need not appear among the titles.
    QVERIFY(asked.first().buttons.size() <= 1);
}

QTEST_MAIN(TestLHControlViewController)
#include "tst_lhcontrolviewcontroller.moc"
