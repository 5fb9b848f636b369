// The shared preview panel: its data source and delegate, keys reaching the delegate before the
// preview under the focus, and control taken by the focus chain's controller and given back.
#include "platform/desktop/PreviewPanel.h"
#include "support/Wait.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QVBoxLayout>

using platform::PreviewItemPtr;
using platform::PreviewPanel;
using platform::PreviewView;

namespace {

// An item with a fixed URL and title. The title may be empty, in which case the panel is expected
// to fall back to the file name, as reloadAsksTheDataSource checks.
class TitledItem : public platform::PreviewItem
{
public:
    TitledItem(const QUrl &url, const QString &title)
        : m_url(url)
        , m_title(title)
    { }
    QUrl previewItemURL() const override { return m_url; }
    QString previewItemTitle() const override { return m_title; }

private:
    QUrl m_url;
    QString m_title;
};

// A pane that can drive the panel: its items are files, and it records the keys it is given and
// the control it gets.
class Controller : public QWidget,
                   public platform::PreviewPanelController,
                   public platform::PreviewPanelDataSource,
                   public platform::PreviewPanelDelegate
{
public:
    explicit Controller(bool accepts, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_accepts(accepts)
    { }

    // The answer is fixed at construction, so a test can place a refusing controller between the
    // focus and an accepting one.
    bool acceptsPreviewPanelControl(PreviewPanel *) override { return m_accepts; }
    void beginPreviewPanelControl(PreviewPanel *panel) override
    {
        // The count is kept besides the inherited behaviour, which makes this object the panel's
        // data source and delegate. Without the call to the base, the tests that compare those two
        // would fail.
        ++begun;
        PreviewPanelController::beginPreviewPanelControl(panel);
    }
    void endPreviewPanelControl(PreviewPanel *panel) override
    {
        ++ended;
        // The base call takes back the settings made at the beginning, but only where they still
        // name this controller; see endingControlClearsOnlyItsOwnSettings.
        PreviewPanelController::endPreviewPanelControl(panel);
    }

    qint64 numberOfPreviewItemsInPreviewPanel(PreviewPanel *) override { return items.size(); }
    PreviewItemPtr previewPanelPreviewItemAtIndex(PreviewPanel *, qint64 index) override
    {
        // value() gives a null pointer for an index out of range, where operator[] would assert.
        // The panel may thus ask with an old index after the list has shrunk.
        return items.value(index);
    }

    // Returning true tells the panel that the key is used up; false lets it go on to the preview.
    // The key is recorded before that choice, so `keys` also holds those declined, which is how
    // the tests prove that the delegate was asked first.
    bool previewPanelHandleEvent(PreviewPanel *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent *>(event)->key();
        keys << key;
        return handlesArrows &&
            (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up ||
             key == Qt::Key_Down);
    }

    QList<PreviewItemPtr> items;
    QList<int> keys;
    // Set to false to have the arrows recorded but declined.
    bool handlesArrows = true;
    int begun = 0;
    int ended = 0;

private:
    bool m_accepts;
};

} // namespace

class tst_PreviewPanel : public QObject
{
    Q_OBJECT

private:
    // Writes a real file into the directory of the current test, so init() must have run. A failed
    // write ends the program through qFatal(), since QVERIFY cannot be used in a function that
    // returns a value.
    PreviewItemPtr item(const QString &name, const QByteArray &text, const QString &title = {})
    {
        const QString path = m_dir->filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
            qFatal("cannot write %s", qPrintable(path));
        return std::make_shared<TitledItem>(QUrl::fromLocalFile(path), title);
    }

    // A window whose focus sits in a line edit inside `controller`, active.
    std::unique_ptr<QWidget> windowAround(Controller *controller)
    {
        auto window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        // The layout makes the controller a child of the window, which then owns it. Controllers
        // passed here must therefore come from new and must not be used once the returned window
        // is gone.
        layout->addWidget(controller);
        auto *edit = new QLineEdit(controller);
        window->show();
        window->activateWindow();
        // Focus set in a window that is not active yet is only remembered, and takes effect on
        // activation. Tests that depend on it wait for the focus or for its result.
        edit->setFocus();
        // A warning and not a failure: this helper returns a value, and the checks of the calling
        // test decide.
        if (!QTest::qWaitForWindowActive(window.get()))
            qWarning("window not active");
        return window;
    }

    // Polls the shared panel, whose preview is loaded some time after the item is set. False means
    // that the kind did not appear in time.
    static bool waitForPreview(PreviewView::ContentKind kind)
    {
        return fixtures::waitUntil([kind] {
            return PreviewPanel::sharedPreviewPanel()->previewView()->contentKind() == kind;
        });
    }

    std::unique_ptr<QTemporaryDir> m_dir;

private Q_SLOTS:
    // Test mode moves the standard paths to a separate place, so a run does not touch the user's
    // own settings or caches.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    // Runs before each test function and each data row, so no row sees the files of another.
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }
    // The panel is one object shared by all the tests, so whatever one leaves in it would reach
    // the next. This also runs after a failed check, which leaves its test early and skips any
    // tidying at its end. By now the test's local controllers and windows are destroyed.
    void cleanup()
    {
        PreviewPanel *panel = PreviewPanel::sharedPreviewPanel();
        panel->orderOut();
        panel->setDataSource(nullptr);
        panel->setDelegate(nullptr);
        panel->setCurrentPreviewItemIndex(-1);
    }

    // Follows the index as the source changes: from -1 to 0 on the first reload, to 2 by hand,
    // back to 0 when the list shrinks, and to -1 when it is empty.
    void reloadAsksTheDataSource()
    {
        Controller source(false);
        source.items = {item(QStringLiteral("a.txt"), "a", QStringLiteral("Alias A")),
                        item(QStringLiteral("b.txt"), "b"), item(QStringLiteral("c.txt"), "c")};
        PreviewPanel *panel = PreviewPanel::sharedPreviewPanel();
        panel->setDataSource(&source);
        panel->reloadData();
        // cleanup() leaves the index at -1, so it is the reload that selects the first item.
        QCOMPARE(panel->currentPreviewItemIndex(), 0);
        QCOMPARE(panel->currentPreviewItem(), source.items[0]);
        QCOMPARE(panel->windowTitle(), QStringLiteral("Alias A"));

        panel->setCurrentPreviewItemIndex(2);
        QCOMPARE(panel->currentPreviewItem(), source.items[2]);
        // The third item has an empty title, so the name of its file is shown instead.
        QCOMPARE(panel->windowTitle(), QStringLiteral("c.txt"));

        // The selection shrank under the panel.
        source.items.resize(1);
        panel->reloadData();
        // Index 2 is past the end of a list of one, so the reload has to bring it back into range
        // rather than keep it.
        QCOMPARE(panel->currentPreviewItemIndex(), 0);
        QCOMPARE(panel->currentPreviewItem(), source.items[0]);

        source.items.clear();
        panel->reloadData();
        // With no items there is no valid index, and -1 stands for no selection.
        QCOMPARE(panel->currentPreviewItemIndex(), -1);
        QVERIFY(!panel->currentPreviewItem());
    }

    void aDestroyedDataSourceIsDropped()
    {
        PreviewPanel *panel = PreviewPanel::sharedPreviewPanel();
        {
            // The inner scope destroys the controller while the panel still refers to it in both
            // roles. The panel does not own it and must notice by itself that it has gone.
            Controller source(false);
            source.items = {item(QStringLiteral("a.txt"), "a")};
            panel->setDataSource(&source);
            panel->setDelegate(&source);
        }
        QVERIFY(!panel->dataSource());
        QVERIFY(!panel->delegate());
        // A reload without a data source must not reach for the destroyed object, and leaves no
        // current item.
        panel->reloadData();
        QVERIFY(!panel->currentPreviewItem());
    }

    void takingControlSearchesTheFocusChain()
    {
        auto *accepting = new Controller(true);
        // Nearer the focus, but refusing: the search goes on past it.
        auto *refusing = new Controller(false, accepting);
        accepting->items = {item(QStringLiteral("a.txt"), "a")};
        // The chain from the focus upwards is edit, refusing, accepting, window. The search must
        // ask `refusing` first and still end at `accepting`.
        auto *edit = new QLineEdit(refusing);
        auto window = windowAround(accepting);
        // windowAround() put the focus into its own line edit, directly inside `accepting`. It is
        // moved here so that the refusing controller lies on the way.
        edit->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), edit);

        PreviewPanel *panel = PreviewPanel::sharedPreviewPanel();
        // The search starts from the widget focused at this moment, so the focus has to be settled
        // before the call.
        panel->makeKeyAndOrderFront();
        panel->reloadData();
        QVERIFY(panel->isVisible());
        QCOMPARE(panel->currentController(), accepting);
        QCOMPARE(accepting->begun, 1);
        QCOMPARE(refusing->begun, 0);
        QCOMPARE(panel->dataSource(), accepting);
        QCOMPARE(panel->delegate(), accepting);
        QCOMPARE(panel->currentPreviewItem(), accepting->items[0]);

        // Ordering out gives control back, and the controller's end call in turn clears the data
        // source and the delegate.
        panel->orderOut();
        QVERIFY(!panel->isVisible());
        QCOMPARE(accepting->ended, 1);
        QVERIFY(!panel->currentController());
        QVERIFY(!panel->dataSource());
        QVERIFY(!panel->delegate());
    }

    // The only controller in the chain refuses, so the panel is left without a source and the
    // refusing one is never told to begin.
    void noControllerInTheFocusChain()
    {
        auto *refusing = new Controller(false);
        auto window = windowAround(refusing);
        PreviewPanel *panel = PreviewPanel::sharedPreviewPanel();
        panel->makeKeyAndOrderFront();
        QVERIFY(!panel->currentController());
        QVERIFY(!panel->dataSource());
        QCOMPARE(refusing->begun, 0);
    }

    // The begin and end methods are called directly, without a focus chain, to test what the base
    // class does with the panel's two settings. Each is compared with the controller on its own:
    // one may be cleared while the other stays.
    void endingControlClearsOnlyItsOwnSettings()
    {
        Controller first(true);
        Controller second(true);
        PreviewPanel *panel = PreviewPanel::sharedPreviewPanel();
        first.beginPreviewPanelControl(panel);
        QCOMPARE(panel->dataSource(), &first);
        QCOMPARE(panel->delegate(), &first);
        // Another controller became the data source meanwhile; the delegate is still the first.
        panel->setDataSource(&second);
        first.endPreviewPanelControl(panel);
        QCOMPARE(panel->dataSource(), &second);
        QVERIFY(!panel->delegate());

        panel->setDelegate(&second);
        // Nothing in the panel names `first` any more, so a second end call must change nothing.
        first.endPreviewPanelControl(panel);
        QCOMPARE(panel->dataSource(), &second);
        QCOMPARE(panel->delegate(), &second);
    }

    void arrowKeysGoToTheDelegate_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("left") << int(Qt::Key_Left);
        QTest::newRow("right") << int(Qt::Key_Right);
        QTest::newRow("up") << int(Qt::Key_Up);
        QTest::newRow("down") << int(Qt::Key_Down);
    }

    // The key is sent to the text browser and not to the panel, so it is recorded by the delegate
    // only if the panel sees it before the focused widget does.
    void arrowKeysGoToTheDelegate()
    {
        QFETCH(int, key);
        auto *controller = new Controller(true);
        // A text preview takes the focus in the panel and would scroll on the arrows itself.
        QByteArray lines;
        // 500 long lines exceed the panel in height, so the vertical bar has room to move. In a
        // text that fitted, an arrow key would change nothing and the check that it was held back
        // would prove nothing.
        for (int i = 0; i < 500; ++i)
            lines += "line of text that is long enough to scroll sideways as well........\n";
        controller->items = {item(QStringLiteral("long.txt"), lines)};
        auto window = windowAround(controller);
        PreviewPanel *panel = PreviewPanel::sharedPreviewPanel();
        panel->makeKeyAndOrderFront();
        panel->reloadData();
        // The browser can only receive the focus once the panel is active and the text has loaded,
        // hence the two waits before it is looked up.
        QVERIFY(QTest::qWaitForWindowActive(panel));
        QVERIFY(waitForPreview(PreviewView::ContentKind::Text));
        auto *browser = panel->findChild<QTextBrowser *>();
        QVERIFY(browser);
        browser->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), browser);
        const int before = browser->verticalScrollBar()->value();

        QTest::keyClick(browser, Qt::Key(key));
        QCOMPARE(controller->keys, QList<int> {key});
        // The position is unchanged because the delegate returned true and the browser did not get
        // the key.
        QCOMPARE(browser->verticalScrollBar()->value(), before);
        QVERIFY(panel->isVisible());

        // Keys the delegate declines go on to the preview as usual.
        controller->handlesArrows = false;
        controller->keys.clear();
        QTest::keyClick(browser, Qt::Key_Down);
        QCOMPARE(controller->keys, QList<int> {Qt::Key_Down});
        // The counterpart of the check above: the same browser does scroll on Down once the
        // delegate declines, so the earlier standstill was the delegate's doing.
        QVERIFY(browser->verticalScrollBar()->value() > before);
    }

    void spaceOrdersThePanelOut()
    {
        auto *controller = new Controller(true);
        controller->items = {item(QStringLiteral("a.txt"), "a")};
        auto window = windowAround(controller);
        PreviewPanel *panel = PreviewPanel::sharedPreviewPanel();
        panel->makeKeyAndOrderFront();
        QVERIFY(QTest::qWaitForWindowActive(panel));
        // Sent to whichever widget has the focus, as a real key press would be, or to the panel
        // itself if there is none.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : panel,
                        Qt::Key_Space);
        QVERIFY(!panel->isVisible());
        // The delegate is asked about Space too. It returns false, as Space is not an arrow, and
        // only then does the panel act on the key.
        QCOMPARE(controller->keys, QList<int> {Qt::Key_Space});
        QCOMPARE(controller->ended, 1);
    }

    void focusMovingToAnotherControllerMovesControl()
    {
        auto *first = new Controller(true);
        auto *second = new Controller(true);
        auto firstWindow = windowAround(first);
        PreviewPanel *panel = PreviewPanel::sharedPreviewPanel();
        panel->makeKeyAndOrderFront();
        QCOMPARE(panel->currentController(), first);

        // Activating a second window moves the focus to a line edit inside `second`. The panel is
        // not called here; it has to follow the focus change by itself.
        auto secondWindow = windowAround(second);
        // The focus change arrives through the event loop, so this is polled. The counts after it
        // show that the first controller was released once and the second begun once.
        QTRY_COMPARE(panel->currentController(), second);
        QCOMPARE(first->ended, 1);
        QCOMPARE(second->begun, 1);
        QCOMPARE(panel->dataSource(), second);
    }

    void aDestroyedControllerIsForgotten()
    {
        auto *controller = new Controller(true);
        auto window = windowAround(controller);
        PreviewPanel *panel = PreviewPanel::sharedPreviewPanel();
        panel->makeKeyAndOrderFront();
        QCOMPARE(panel->currentController(), controller);
        // Destroys the controller along with its window while it is in control. It cannot be asked
        // for its counts afterwards, so only the panel is examined.
        window.reset();
        QVERIFY(!panel->currentController());
        QVERIFY(!panel->dataSource());
        // Ordering out must also work when the controller that would be given its end call no
        // longer exists.
        panel->orderOut();
    }
};

QTEST_MAIN(tst_PreviewPanel)
#include "tst_previewpanel.moc"
