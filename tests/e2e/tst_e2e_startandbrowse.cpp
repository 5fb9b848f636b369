// Start and browse, as a new user would: the built program, started in a fresh home, puts its icon
// in the tray; a click shows the popover with a tab on the default folder (~/Documents/Quillbox); a
// double click enters a folder and Ctrl+[ comes back; with a file selected, Ctrl+1 to Ctrl+4 switch
// the icon, list, column and cover-flow views, each keeping the selection, and back in the icon
// view the picture, selection included, is the one left; Quit from the icon's menu ends the program
// cleanly and the tab is saved to disk. Only what a user sees is read: the popover's pixels,
// grabbed from the screen.
#include "Scenario.h"

#include "platform/archives/PropertyList.h"

#include <QTest>

using namespace e2e;

namespace {

// The folder entered: first by name in the default folder, so the first item of every view.
const QLatin1String EnteredFolder("Aardvark");
// The file selected across the views: second by name, beside the folder.
const QLatin1String SelectedFile("Beta.txt");
// Where the first and the second item of the icon view lie in the popover.
const QPoint FirstItem(60, 120);
const QPoint SecondItem(190, 120);
// The popover's toolbar above the view, and its path bar and status line below it.
constexpr int ToolbarHeight = 72;
constexpr int PathAndStatusHeight = 52;
constexpr int StatusHeight = 24;
// The saved tabs in the settings file.
const QLatin1String TabsKey("QBTabsRestorationKey");

// The part of a popover's picture where the folder's view lies: below the toolbar, above the
// path bar and the status line.
QImage viewArea(const QImage &popover)
{
    return popover.copy(QRect(0, ToolbarHeight, popover.width(),
                              popover.height() - ToolbarHeight - PathAndStatusHeight));
}

// The status line at the popover's foot, which counts the selected items.
QImage statusLine(const QImage &popover)
{
    // Its middle only: the icon view's zoom slider sits at its right end.
    return popover.copy(QRect(popover.width() / 4, popover.height() - StatusHeight,
                              popover.width() / 2, StatusHeight));
}

} // namespace

class TestStartAndBrowse : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void startAndBrowse();

private:
    ProgramSession m_session;
};

void TestStartAndBrowse::initTestCase()
{
    QB_E2E_INIT_SCENARIO();
}

void TestStartAndBrowse::cleanupTestCase()
{
    m_session.stop();
}

void TestStartAndBrowse::startAndBrowse()
{
    // A fresh home holding a folder with something in it; the popover opens without its drawer.
    QVERIFY(hideSidebarDrawer(m_session));
    const QString home = m_session.home();
    const QString folder =
        QDir(home).absoluteFilePath(DefaultFolder + QLatin1Char('/') + EnteredFolder);
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/Inner")));
    for (const char *name : {"one.txt", "two.txt"}) {
        QFile file(folder + QLatin1Char('/') + QLatin1String(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("text\n");
    }
    const QString selectedFile =
        QDir(home).absoluteFilePath(DefaultFolder + QLatin1Char('/') + SelectedFile);
    {
        QFile file(selectedFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("beta\n");
    }

    QString error;
    QVERIFY2(m_session.start(QStringLiteral(QB_PROGRAM), &error), qPrintable(error));

    // The icon shows in the tray; a click shows the popover.
    const std::optional<ShownPopover> opened = showPopover(m_session, &error);
    QVERIFY2(opened, qPrintable(error));
    const QString popover = opened->window;
    const QRect frame = opened->frame;
    // Arranged by name (Ctrl+Alt+1): the folder first, the file second, whatever order the file
    // system lists them in.
    QVERIFY(keys(popover, {QStringLiteral("ctrl+alt+1")}));
    const QImage atHome = settledPicture(frame);
    QVERIFY2(!atHome.isNull(), "the popover never settled");
    QVERIFY(save(atHome, QStringLiteral("startandbrowse-home.png")));

    // A double click on the first item enters it; Ctrl+[ comes back with the picture as it was
    // but for the folder now selected.
    const QPoint first = frame.topLeft() + FirstItem;
    QVERIFY(doubleClickAt(first));
    const QImage inside = settledPicture(frame, atHome);
    QVERIFY2(!inside.isNull(), "a double click on the folder changed nothing");
    QVERIFY(save(inside, QStringLiteral("startandbrowse-inside.png")));
    QVERIFY(keys(popover, {QStringLiteral("ctrl+bracketleft")}));
    const QImage back = settledPicture(frame, inside);
    QVERIFY2(!back.isNull(), "Ctrl+[ did not go back");
    QVERIFY(save(back, QStringLiteral("startandbrowse-back.png")));

    // A click selects the file; each view shows the folder's items its own way (the view's area
    // differs, not only the toolbar's button); back in the icon view, the picture is the one left,
    // selection included.
    QVERIFY(clickAt(frame.topLeft() + SecondItem, 1));
    const QImage selected = settledPicture(frame, back);
    QVERIFY2(!selected.isNull(), "a click on the file did not select it");
    QVERIFY(save(selected, QStringLiteral("startandbrowse-selected.png")));
    QImage previous = selected;
    const char *const names[] = {"list", "columns", "coverflow"};
    for (int view = 2; view <= 4; ++view) {
        QVERIFY(keys(popover, {QStringLiteral("ctrl+%1").arg(view)}));
        const QImage shown = settledPicture(frame, previous);
        QVERIFY2(!shown.isNull(), qPrintable(QStringLiteral("Ctrl+%1 changed nothing").arg(view)));
        QVERIFY(save(shown,
                     QStringLiteral("startandbrowse-%1.png").arg(QLatin1String(names[view - 2]))));
        QVERIFY2(viewArea(shown) != viewArea(previous),
                 qPrintable(QStringLiteral("Ctrl+%1 left the view's area as it was").arg(view)));
        // The status line says "1 of 2 selected" in every view while the file stays selected.
        QVERIFY2(statusLine(shown) == statusLine(selected),
                 qPrintable(QStringLiteral("Ctrl+%1 lost the selection").arg(view)));
        previous = shown;
    }
    QVERIFY(keys(popover, {QStringLiteral("ctrl+1")}));
    const QImage iconsAgain = settledPicture(frame, previous);
    QVERIFY2(!iconsAgain.isNull(), "Ctrl+1 changed nothing");
    QVERIFY(save(iconsAgain, QStringLiteral("startandbrowse-icons-again.png")));
    QVERIFY2(iconsAgain == selected, "the icon view came back other than it was left");

    // Quit, the icon menu's last item, ends the program cleanly; the tab is on disk.
    QVERIFY2(quitFromMenu(m_session, opened->icon, {popover}, &error), qPrintable(error));
    const QVariantMap saved = platform::PropertyList::fromFile(m_session.settingsFile()).toMap();
    QVERIFY2(saved.contains(TabsKey), m_session.output().constData());
    // Back from the folder entered, the one tab is saved on the default folder.
    const QByteArray tabs = saved.value(TabsKey).toByteArray();
    QVERIFY2(tabs.contains(QDir(home).absoluteFilePath(DefaultFolder).toUtf8()), tabs.constData());
    QVERIFY(!tabs.contains(folder.toUtf8()));
}

QTEST_MAIN(TestStartAndBrowse)
#include "tst_e2e_startandbrowse.moc"
