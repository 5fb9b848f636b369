// Document windows and the program's activation policy (on a clock of the test's own), the
// stand-alone preview window, and the button that mirrors an action's enabled state.
#include "TestDocument.h"

#include "../shell/StartupDoubles.h"

#include "documents/ActivationPolicy.h"
#include "documents/DeferredSteps.h"
#include "documents/DocumentController.h"
#include "documents/RVFilePreviewWindowController.h"
#include "documents/TouchBarItemButton.h"

#include "shell/AppDelegate.h"

#include "support/Wait.h"

#include <QApplication>
#include <QMainWindow>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <map>

using namespace std::chrono_literals;

namespace {

// Runs the deferred steps when the test moves its time on, in due order.
class FakeClock
{
public:
    FakeClock()
    {
        // The lambda holds this clock, so the clock must exist before the first step is scheduled,
        // and the destructor has to take the lambda out again.
        DeferredSteps::setSchedulerForTesting(
            [this](std::chrono::milliseconds delay, std::function<void()> step) {
                // The key is the due time, then a running number. Two steps due at the same time
                // therefore run in the order they were scheduled, and neither replaces the other
                // in the map.
                m_pending.insert({{m_now + delay.count(), m_sequence++}, std::move(step)});
            });
    }
    ~FakeClock() { DeferredSteps::setSchedulerForTesting({}); }

    void advanceTo(qint64 time)
    {
        // The front of the map is looked at afresh in each round, since a step may schedule
        // another one that falls due before the target time.
        while (!m_pending.empty() && m_pending.begin()->first.first <= time) {
            // The step is taken out of the map before it runs, so it can add new steps without
            // disturbing the loop and is not run twice.
            auto next = m_pending.extract(m_pending.begin());
            // Time stands at the step's own due time while it runs, not at the target. A step due
            // at 500 that asks for another 1000 later gets it at 1500, even when the test moves
            // straight to 3000.
            m_now = next.key().first;
            next.mapped()();
            // Events posted by the step are delivered before the next step runs, as they would be
            // in the gap between two real timers.
            QCoreApplication::processEvents();
        }
        // Moves the clock on when nothing was due, and keeps it from going back if the given time
        // is already past.
        m_now = std::max(m_now, time);
    }

private:
    qint64 m_now = 0;
    int m_sequence = 0;
    std::map<std::pair<qint64, int>, std::function<void()>> m_pending;
};

// Keeps the controllers themselves and not just a number, so a test can check both how often the
// call came and from whom. The pointers are only compared.
struct CountingPreviewDelegate : PreviewWindowControllerDelegate
{
    void filePreviewWindowControllerDidFinish(PreviewWindowController *controller) override
    {
        finished.append(controller);
    }
    QList<PreviewWindowController *> finished;
};

// The windows are found by object name among the top-level widgets, so a window counts whoever
// owns it. Hidden ones are left out, because a closed window may still exist.
QWidgetList visiblePreviewWindows()
{
    QWidgetList windows;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() &&
            widget->objectName() == QLatin1String("RVFilePreviewWindowController"))
            windows.append(widget);
    }
    return windows;
}

} // namespace

class TestDocumentWindows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void activation_data();
    void activation();
    void refusedPolicyChangeSkipsKeyStep();

    void previewWindowOnePerFileTitledByName();
    void previewOpenButtonReachesOpenRule();
    void previewCloseTellsDelegateOnce();

    void touchBarButtonFollowsBoundAction();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<DocumentController> m_controller;
};

void TestDocumentWindows::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    // The files hold their own names as text, so picture.png is eleven bytes that no decoder takes
    // for a picture. The preview tests rely only on its name and path.
    for (const char *name : {"A.txt", "B.txt", "picture.png"}) {
        QFile file(m_dir.filePath(QLatin1String(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(name);
    }
}

void TestDocumentWindows::init()
{
    // Changes must be accepted before the policy is set, or the request could be refused and a
    // test would start with the policy the last one left behind. The policy object is shared by
    // the whole process.
    ActivationPolicy::shared().setAcceptsChangesForTesting(true);
    ActivationPolicy::shared().setActivationPolicy(ActivationPolicy::Accessory);
    m_controller = std::make_unique<DocumentController>();
    m_controller->registerDocumentClass(
        QStringLiteral("TestDocument"), {QStringLiteral("text/plain")},
        DocumentController::Role::Editor, [] { return new TestDocument; });
}

void TestDocumentWindows::cleanup()
{
    m_controller.reset();
    // Set again here because the test that refuses changes can end early at a failed check.
    ActivationPolicy::shared().setAcceptsChangesForTesting(true);
}

void TestDocumentWindows::activation_data()
{
    // Steps "<ms> <what> [name] [count]": open, close, preview; regular, accessory; keyed (how
    // often the key-window step ran for the window); hidden.
    QTest::addColumn<QStringList>("steps");
    // The pair 499 and 500 pins the delay to the millisecond, and the count at 3000 shows that the
    // step ran once only.
    QTest::newRow("opening while accessory: regular at once, key half a second later")
        << QStringList {"0 accessory",   "0 open A",      "0 regular",
                        "499 keyed A 0", "500 keyed A 1", "3000 keyed A 1"};
    // B opens at 600, when the program is already regular, so no key step is due for it and its
    // count stays 0.
    QTest::newRow("a second document does not repeat the step") << QStringList {
        "0 open A", "600 open B", "600 regular", "3000 keyed A 1", "3000 keyed B 0"};
    QTest::newRow("closing the only window: accessory a second later")
        << QStringList {"0 open A", "600 close A", "1599 regular", "1600 accessory"};
    QTest::newRow("closing one of two stays regular")
        << QStringList {"0 open A", "0 open B", "600 close A", "1600 regular", "5000 regular"};
    // The check for A's close falls due at 600 + 1000 = 1600 and finds B open, so nothing changes.
    // B came while the program was still regular, hence no key step for it.
    QTest::newRow("close and reopen within the second stays regular") << QStringList {
        "0 open A", "600 close A", "1100 open B", "1600 regular", "5000 regular", "5000 keyed B 0"};
    // The closes have their checks at 1600 and 1700. The first already finds no document window
    // left, so the policy changes at 1600 without waiting for the second.
    QTest::newRow("closing both in a row: each close checks") << QStringList {
        "0 open A", "0 open B", "600 close A", "700 close B", "1599 regular", "1600 accessory"};
    QTest::newRow("a preview window does not keep it regular")
        << QStringList {"0 preview", "0 accessory", "0 open A", "600 close A", "1600 accessory"};
    // The key step for A falls due at 500, after the close at 200. It must neither count nor bring
    // the window back, and the close has its own check at 200 + 1000 = 1200.
    QTest::newRow("a window closed within half a second stays closed")
        << QStringList {"0 open A",     "200 close A",    "600 keyed A 0",
                        "600 hidden A", "1200 accessory", "3000 hidden A"};
}

void TestDocumentWindows::activation()
{
    QFETCH(QStringList, steps);
    // Declared before the other locals so that it is in place for the first open and is destroyed
    // after the preview.
    FakeClock clock;
    std::map<QString, QPointer<TestDocument>> documents;
    // Closing may delete the window; a QPointer then turns null, and the steps below test for
    // that.
    std::map<QString, QPointer<QMainWindow>> windows;
    std::map<QString, int> keyed;
    std::unique_ptr<RVFilePreviewWindowController> preview;

    for (const QString &step : std::as_const(steps)) {
        const QStringList words = step.split(QLatin1Char(' '));
        // Time moves before the step is carried out, and steps due at exactly that time have run.
        // "1600 accessory" therefore sees the change made at 1600, and "1599 regular" does not.
        clock.advanceTo(words[0].toLongLong());
        const QString what = words[1];
        // value() gives an empty string for steps without a name, where indexing would be out of
        // range.
        const QString name = words.value(2);
        if (what == QLatin1String("open")) {
            Document *opened = nullptr;
            m_controller->openDocumentWithContentsOfURL(
                QUrl::fromLocalFile(m_dir.filePath(name + QLatin1String(".txt"))), true,
                [&](Document *document, bool, const platform::Error &) { opened = document; });
            auto *document = qobject_cast<TestDocument *>(opened);
            QVERIFY2(document, qPrintable(step));
            documents[name] = document;
            windows[name] = document->testWindowController()->window();
            // Set after the open has returned, yet no call is missed: the key step waits in the
            // fake clock until a later step moves the time on.
            document->testWindowController()->onKeyed = [&keyed, name] { ++keyed[name]; };
        } else if (what == QLatin1String("close")) {
            QVERIFY2(windows[name] && windows[name]->close(), qPrintable(step));
        } else if (what == QLatin1String("preview")) {
            // The preview is held until the test ends, so it is still there when the later steps
            // look at the policy.
            preview = std::make_unique<RVFilePreviewWindowController>(
                QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("picture.png"))));
            preview->showWindow();
        } else if (what == QLatin1String("regular")) {
            QVERIFY2(ActivationPolicy::shared().activationPolicy() == ActivationPolicy::Regular,
                     qPrintable(step));
        } else if (what == QLatin1String("accessory")) {
            QVERIFY2(ActivationPolicy::shared().activationPolicy() == ActivationPolicy::Accessory,
                     qPrintable(step));
        } else if (what == QLatin1String("keyed")) {
            // A name with no count yet reads as 0, since the map adds a zero entry for it.
            QVERIFY2(keyed[name] == words.value(3).toInt(), qPrintable(step));
        } else if (what == QLatin1String("hidden")) {
            // A window that has been deleted counts as hidden too.
            QVERIFY2(!windows[name] || !windows[name]->isVisible(), qPrintable(step));
        } else {
            QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
        }
    }
}

void TestDocumentWindows::refusedPolicyChangeSkipsKeyStep()
{
    FakeClock clock;
    ActivationPolicy::shared().setAcceptsChangesForTesting(false);
    int keyed = 0;
    Document *opened = nullptr;
    // Opened without being shown, so the counter is in place before showWindows() asks for the
    // policy change.
    m_controller->openDocumentWithContentsOfURL(
        QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("A.txt"))), false,
        [&](Document *document, bool, const platform::Error &) { opened = document; });
    auto *document = qobject_cast<TestDocument *>(opened);
    QVERIFY(document);
    document->testWindowController()->onKeyed = [&keyed] { ++keyed; };
    document->showWindows();
    QVERIFY(document->testWindowController()->window()->isVisible());
    // 5000 is far beyond the half second after which the key step would have run. The window is
    // visible all the same: a refused change costs only that step.
    clock.advanceTo(5000);
    QCOMPARE(keyed, 0);
    QCOMPARE(ActivationPolicy::shared().activationPolicy(), int(ActivationPolicy::Accessory));
}

void TestDocumentWindows::previewWindowOnePerFileTitledByName()
{
    doubles::Partners partners;
    AppPartners parts = partners.make();
    // Only the preview factory is replaced; the other partners stay test doubles. The delegate is
    // set before the controller is handed over, so it is there for the first close.
    parts.makePreviewWindowController = [](const QUrl &url,
                                           PreviewWindowControllerDelegate *delegate) {
        auto controller = std::make_unique<RVFilePreviewWindowController>(url);
        controller->setDelegate(delegate);
        return controller;
    };
    AppDelegate delegate(std::move(parts));
    const QString picture = m_dir.filePath(QStringLiteral("picture.png"));
    QVERIFY(delegate.applicationOpenFile(picture));
    QVERIFY(delegate.applicationOpenFile(picture));
    const QWidgetList shown = visiblePreviewWindows();
    // The size is checked first because a failed QCOMPARE leaves the function, which guards the
    // shown[0] below.
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0]->windowTitle(), QStringLiteral("picture.png"));
    QCOMPARE(shown[0]->palette().color(QPalette::Window), QColor(Qt::white));
    // A preview window is not a document window.
    QCOMPARE(ActivationPolicy::shared().activationPolicy(), int(ActivationPolicy::Accessory));
}

void TestDocumentWindows::previewOpenButtonReachesOpenRule()
{
    QList<QList<QUrl>> opened;
    RVFilePreviewWindowController::setOpenRule(
        [&](const QList<QUrl> &urls) { opened.append(urls); });
    const QUrl url = QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("picture.png")));
    RVFilePreviewWindowController controller(url);
    controller.showWindow();
    QVERIFY(controller.previewViewController());
    QPushButton *open = controller.previewViewController()->openFileButton();
    QVERIFY(open);
    open->click();
    // The rule belongs to the class and refers to the local list, so it is taken out before the
    // comparison, which returns from the test when it fails.
    RVFilePreviewWindowController::setOpenRule({});
    // One click gives one call with one address: the outer list counts the calls, the inner one
    // holds the addresses of a call.
    QCOMPARE(opened, QList<QList<QUrl>> {{url}});
}

void TestDocumentWindows::previewCloseTellsDelegateOnce()
{
    CountingPreviewDelegate delegate;
    RVFilePreviewWindowController controller(
        QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("picture.png"))));
    controller.setDelegate(&delegate);
    controller.showWindow();
    QVERIFY(controller.window()->close());
    // The second close goes to a window that is already closed; the delegate must not be told
    // again.
    controller.window()->close();
    QCOMPARE(delegate.finished, QList<PreviewWindowController *> {&controller});
}

void TestDocumentWindows::touchBarButtonFollowsBoundAction()
{
    QAction first;
    QAction second;
    TouchBarItemButton button;
    button.bindEnabledStateToOnscreenToolbarItem(&first);
    QCOMPARE(button.toolbarItem(), &first);
    first.setEnabled(false);
    QVERIFY(!button.isEnabled());
    first.setEnabled(true);
    QVERIFY(button.isEnabled());

    // Disabled before it is bound: the button must take the state over at the moment of binding
    // and not wait for the next change.
    second.setEnabled(false);
    button.bindEnabledStateToOnscreenToolbarItem(&second);
    QVERIFY(!button.isEnabled());
    // The first one no longer counts.
    first.setEnabled(false);
    // Enabling is the step that counts, for a button still tied to the first action would become
    // enabled here.
    first.setEnabled(true);
    QVERIFY(!button.isEnabled());
    second.setEnabled(true);
    QVERIFY(button.isEnabled());

    // Without an action the button keeps the enabled state it had, and disabling the second action
    // no longer reaches it.
    button.bindEnabledStateToOnscreenToolbarItem(nullptr);
    QCOMPARE(button.toolbarItem(), nullptr);
    second.setEnabled(false);
    QVERIFY(button.isEnabled());
}

QTEST_MAIN(TestDocumentWindows)
#include "tst_documentwindows.moc"
