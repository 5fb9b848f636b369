// The Open With submenu against fixture XDG application folders: which applications it lists
// for which files, the default one first, and how it fills in while it is open.
#include "filemanager/display/LHOpenFileWithApplicationMenu.h"
#include "filemanager/model/WorkspaceExtras.h"

#include "platform/runtime/MainQueue.h"

#include "support/DesktopFixture.h"
#include "support/TestFolder.h"
#include "support/Wait.h"

#include <QAction>
#include <QApplication>
#include <QSignalSpy>
#include <QTest>

namespace {

// One call received by RecordingTarget. The application is kept by value, so it can be compared
// after the call has returned. The menu pointer is only compared, not followed.
struct Choice
{
    platform::ApplicationInfo application;
    LHOpenFileWithApplicationMenu *menu;
};

// Collects each choice the menu reports. The menu is given a plain pointer to it, so a test
// declares the target before the menu and thereby keeps it alive for as long as the menu.
class RecordingTarget : public LHOpenFileWithApplicationMenuTarget
{
public:
    QList<Choice> choices;
    void
    didSelectApplicationURLOpenFileWithApplicationMenu(const platform::ApplicationInfo &app,
                                                       LHOpenFileWithApplicationMenu *menu) override
    {
        choices.append({app, menu});
    }
};

// Takes in every action, separators and hidden ones too, with its raw text. An ampersand in an
// application's name therefore appears doubled, as in "Notes && Co".
QStringList titles(const QMenu &menu)
{
    QStringList result;
    for (const QAction *item : menu.actions())
        result.append(item->text());
    return result;
}

// Titles are compared exactly, so both spaces before the bracket count.
const QString DefaultSuffix = QStringLiteral("  (default)");

} // namespace

// The test functions share one set of registered applications and one folder of files. Each uses
// file names of its own, so none overwrites another's files.
class TestLHOpenFileWithApplicationMenu : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void listsApplicationsForFiles_data();
    void listsApplicationsForFiles();
    void webLocationsPutTheBrowserInTheDefaultsPlace();
    void sameFilesAgainFetchNothing();
    void openSubmenuIsRebuiltWhenTheAnswerArrives();
    void lateAnswerForOldFilesIsDropped();
    void choosingAnEntryTellsTheTarget();
    void menuGoneBeforeTheAnswer();
    void applicationNames();

private:
    // Waits until the answer for the menu's present files is in.
    static bool waitForList(LHOpenFileWithApplicationMenu &menu)
    {
        // Both conditions matter once the files have changed during a fetch. The present files may
        // be answered while an older fetch is still out, and a test that counts answers has to see
        // that one come back too.
        return fixtures::waitUntil(
            [&] { return !menu.fetchingApps() && menu.numberOfRunningFetches() == 0; });
    }
    // Gives an empty URL if the file can't be written. The default contents are a single letter
    // even for .png names, so the image applications expected by the tests follow from the suffix
    // and not from the data.
    QUrl file(const QString &name, const QByteArray &contents = "x")
    {
        if (!m_files.file(name, contents))
            return {};
        return m_files.url(name);
    }

    DesktopFixture m_desktop;
    fixtures::TestFolder m_files;
};

void TestLHOpenFileWithApplicationMenu::initTestCase()
{
    // Test mode points the writable locations of QStandardPaths at test folders, which keeps the
    // user's own settings out of the run.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_desktop.isValid());
    m_desktop.exportEnvironment();
    const QString text = QStringLiteral("text/plain");
    const QString png = QStringLiteral("image/png");
    const QString desktopEntry = QStringLiteral("application/x-desktop");
    // Editor, Notes and Viewer open text, Viewer and Painter open images. Viewer is the only one
    // in both groups, so a text file together with an image must yield exactly Viewer.
    m_desktop.addApplication("editor.desktop", "Editor", {text});
    // The ampersand is deliberate: a menu would take a single one as the mark of a shortcut key,
    // so the titles have to double it.
    m_desktop.addApplication("notes.desktop", "Notes & Co", {text});
    m_desktop.addApplication("viewer.desktop", "Viewer", {text, png});
    m_desktop.addApplication("painter.desktop", "Painter", {png});
    m_desktop.addApplication("launcher.desktop", "Launcher", {desktopEntry});
    // Browser claims desktop entries as well as https. It is thus among the registry's
    // applications for a .desktop file without being their default, which the web location test
    // depends on.
    m_desktop.addApplication("browser.desktop", "Browser",
                             {QStringLiteral("x-scheme-handler/https"), desktopEntry});
    // Notes is registered after Editor, so it can't lead the text list merely by order of
    // registration. Viewer is the default of neither type, which leaves a mixed selection without
    // a default.
    m_desktop.setAssociations({{text, "notes.desktop"},
                               {png, "painter.desktop"},
                               {desktopEntry, "launcher.desktop"},
                               {"x-scheme-handler/https", "browser.desktop"}},
                              {});
    // Comes last, when all applications and associations are in place.
    QVERIFY(m_desktop.updateDatabases());
}

void TestLHOpenFileWithApplicationMenu::listsApplicationsForFiles_data()
{
    // An empty defaultApplication means that the files share no default. The order of applications
    // is not compared, apart from the default being first.
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("defaultApplication");
    QTest::addColumn<QStringList>("applications");
    QTest::newRow("three text files: their default first")
        << QStringList {"a.txt", "b.txt", "c.txt"} << "notes.desktop"
        << QStringList {"notes.desktop", "editor.desktop", "viewer.desktop"};
    // Notes and Painter are the defaults of the two types, but neither opens the other file, so
    // what remains is {Notes, Editor, Viewer} cut with {Viewer, Painter}.
    QTest::newRow("a text file and an image: only those opening both")
        << QStringList {"d.txt", "e.png"} << QString() << QStringList {"viewer.desktop"};
    // The same pair turned round, to show that the first file alone doesn't decide.
    QTest::newRow("an image and a text file: none is the default of both")
        << QStringList {"f.png", "g.txt"} << QString() << QStringList {"viewer.desktop"};
    QTest::newRow("files no application opens")
        << QStringList {"h.qbunknown", "i.qbunknown"} << QString() << QStringList {};
}

void TestLHOpenFileWithApplicationMenu::listsApplicationsForFiles()
{
    QFETCH(QStringList, names);
    QFETCH(QString, defaultApplication);
    QFETCH(QStringList, applications);
    QList<QUrl> urls;
    // Unknown names hold bytes no type claims, so their contents do not make them text.
    for (const QString &name : names)
        urls.append(file(name,
                         name.endsWith(QLatin1String(".qbunknown"))
                             ? QByteArray("\x00\x01\xfe\xff", 4)
                             : QByteArray("x")));
    LHOpenFileWithApplicationMenu menu;
    menu.setFileURLSForContext(urls);
    // Checked before the event loop runs again; after the wait below the fetch is over.
    QVERIFY(menu.fetchingApps());
    QVERIFY(waitForList(menu));

    QStringList listed;
    for (const auto &app : menu.availableApplicationsList())
        listed.append(app->appURL().desktopId);
    // The registry's order, which the fixture's own list gives apart from the default.
    QCOMPARE(QSet<QString>(listed.cbegin(), listed.cend()),
             QSet<QString>(applications.cbegin(), applications.cend()));
    QCOMPARE(menu.hasDefaultAppToOpenFiles(), !defaultApplication.isEmpty());
    if (!defaultApplication.isEmpty())
        QCOMPARE(listed.first(), defaultApplication);

    // Fills the menu without opening it. The default mark is expected here because the menu is
    // closed; a menu that is rebuilt while open shows plain names.
    menu.updateItems();
    const QStringList shown = titles(menu);
    if (applications.isEmpty()) {
        // An empty list still gives one placeholder item, so the comparison by position below
        // doesn't apply to it.
        QCOMPARE(shown, QStringList {"N/A"});
        return;
    }
    // The set comparison above can't see an application listed twice, but this count can.
    QCOMPARE(shown.size(), applications.size());
    for (qsizetype i = 0; i < shown.size(); ++i) {
        // The name comes unescaped from the list and is turned into a menu title here: "Notes &
        // Co" becomes "Notes && Co", and as the first entry with a default it ends up as "Notes &&
        // Co  (default)".
        QString name = menu.availableApplicationsList().at(i)->localizedAppName();
        name.replace(QLatin1Char('&'), QStringLiteral("&&"));
        const bool marked = i == 0 && !defaultApplication.isEmpty();
        QCOMPARE(shown.at(i), marked ? name + DefaultSuffix : name);
    }
}

void TestLHOpenFileWithApplicationMenu::webLocationsPutTheBrowserInTheDefaultsPlace()
{
    // Saved web locations open in the web browser, which swaps places with the registry's
    // first application for desktop entries.
    const QByteArray link = "[Desktop Entry]\nType=Link\nName=Site\nURL=https://example.org/\n";
    const QList<QUrl> urls = {file("one.desktop", link), file("two.desktop", link),
                              file("three.desktop", link)};
    // Asks the registry directly for the order before any swap, so the expected list is derived
    // from it and not written down.
    const QStringList registry =
        DesktopFixture::desktopIds(commonApplicationURLsCapableOfOpeningFileURLs(urls));
    QCOMPARE(registry.first(), QStringLiteral("launcher.desktop"));
    const qsizetype browserPlace = registry.indexOf(QStringLiteral("browser.desktop"));
    // indexOf gives -1 for a missing browser and 0 for one already in front. Either would leave no
    // swap to test.
    QVERIFY(browserPlace > 0);

    LHOpenFileWithApplicationMenu menu;
    menu.setFileURLSForContext(urls);
    QVERIFY(waitForList(menu));
    QStringList listed;
    for (const auto &app : menu.availableApplicationsList())
        listed.append(app->appURL().desktopId);
    QStringList expected = registry;
    // With launcher at 0 and browser at 1, the expected list is browser, launcher. Entries other
    // than these two would keep their places.
    expected.swapItemsAt(0, browserPlace);
    QCOMPARE(listed, expected);
    QVERIFY(menu.hasDefaultAppToOpenFiles());
    menu.updateItems();
    // The mark goes with the first place, so it now belongs to Browser, and Launcher has a plain
    // title although it is the registered default.
    QCOMPARE(menu.actions().first()->text(), QStringLiteral("Browser") + DefaultSuffix);
    QCOMPARE(menu.actions().at(browserPlace)->text(), QStringLiteral("Launcher"));
}

void TestLHOpenFileWithApplicationMenu::sameFilesAgainFetchNothing()
{
    const QList<QUrl> urls = {file("same1.txt"), file("same2.txt")};
    LHOpenFileWithApplicationMenu menu;
    QSignalSpy answers(&menu, &LHOpenFileWithApplicationMenu::applicationsListDidChange);
    menu.setFileURLSForContext(urls);
    QVERIFY(waitForList(menu));
    // One answer so far; the count at the end is measured against this.
    QCOMPARE(answers.size(), 1);
    // A new list with the same files, element by element.
    menu.setFileURLSForContext(QList<QUrl>(urls));
    QVERIFY(!menu.fetchingApps());
    QCOMPARE(menu.numberOfRunningFetches(), 0);
    // The same files in another order are other files.
    menu.setFileURLSForContext({urls.at(1), urls.at(0)});
    QVERIFY(menu.fetchingApps());
    QVERIFY(waitForList(menu));
    // Only the reordered list brought a second answer. A fetch for the repeated list would have
    // made it three.
    QCOMPARE(answers.size(), 2);
}

void TestLHOpenFileWithApplicationMenu::openSubmenuIsRebuiltWhenTheAnswerArrives()
{
    LHOpenFileWithApplicationMenu menu;
    QSignalSpy answers(&menu, &LHOpenFileWithApplicationMenu::applicationsListDidChange);
    menu.setFileURLSForContext({file("open1.txt"), file("open2.txt")});
    // popup() returns at once with the menu open, unlike exec(), so the test can watch it being
    // filled.
    menu.popup(QPoint(20, 20));
    QVERIFY(menu.isMenuCurrentlyOpened());
    QCOMPARE(titles(menu), QStringList {"Fetching..."});
    QVERIFY(menu.actions().first()->icon().isNull());

    // wait() runs the event loop until the next signal. An answer delivered before this line would
    // not count, and the wait would time out.
    QVERIFY(answers.wait());
    QVERIFY(menu.hasDefaultAppToOpenFiles());
    // Rebuilt in place with plain names: no default mark in an open menu.
    QCOMPARE(titles(menu), (QStringList {"Notes && Co", "Editor", "Viewer"}));
    menu.hide();
    QVERIFY(!menu.isMenuCurrentlyOpened());
    // Opened again, it marks the default.
    menu.popup(QPoint(20, 20));
    QCOMPARE(menu.actions().first()->text(), QStringLiteral("Notes && Co") + DefaultSuffix);
}

void TestLHOpenFileWithApplicationMenu::lateAnswerForOldFilesIsDropped()
{
    LHOpenFileWithApplicationMenu menu;
    QSignalSpy answers(&menu, &LHOpenFileWithApplicationMenu::applicationsListDidChange);
    menu.setFileURLSForContext({file("old.png")});
    const QList<QUrl> current = {file("new1.txt"), file("new2.png")};
    // Replaces the files while the fetch for old.png is still running.
    menu.setFileURLSForContext(current);
    // Both fetches come back; only the one for the present files is taken.
    QVERIFY(waitForList(menu));
    QCOMPARE(answers.size(), 1);
    QCOMPARE(menu.fileURLSForContext(), current);
    // An answer for old.png would have listed Viewer and Painter with Painter as the default. One
    // entry and no default show that the list belongs to the present files.
    QCOMPARE(menu.availableApplicationsList().size(), 1);
    QCOMPARE(menu.availableApplicationsList().first()->appURL().desktopId,
             QStringLiteral("viewer.desktop"));
    QVERIFY(!menu.hasDefaultAppToOpenFiles());
}

void TestLHOpenFileWithApplicationMenu::choosingAnEntryTellsTheTarget()
{
    RecordingTarget target;
    LHOpenFileWithApplicationMenu menu;
    menu.setOpenFileWithApplicationTarget(&target);
    menu.setFileURLSForContext({file("choose.txt")});
    QVERIFY(waitForList(menu));
    menu.updateItems();
    // The second entry is chosen below, so that a menu which simply reports its first, default
    // application would fail.
    QVERIFY(menu.actions().size() >= 2);
    menu.actions().at(1)->trigger();
    QCOMPARE(target.choices.size(), 1);
    // Items and list entries share their positions, so item 1 stands for application 1.
    const platform::ApplicationInfo expected = menu.availableApplicationsList().at(1)->appURL();
    QCOMPARE(target.choices.first().application.desktopId, expected.desktopId);
    QCOMPARE(target.choices.first().menu, &menu);
    QCOMPARE(menu.selectedApplicationURL().desktopId, expected.desktopId);

    // An item that is no longer in the menu chooses nothing.
    QAction stray(QStringLiteral("Editor"));
    // The stray item bears the title of a real entry, so the menu has to recognise its items by
    // identity and not by text. It is passed in directly because nothing connects it to the menu.
    menu.itemAction(&stray);
    QCOMPARE(target.choices.size(), 1);
}

void TestLHOpenFileWithApplicationMenu::menuGoneBeforeTheAnswer()
{
    // On the heap, so that it can be deleted while its fetch is still under way.
    auto *menu = new LHOpenFileWithApplicationMenu;
    menu->setFileURLSForContext({file("gone1.txt"), file("gone2.png")});
    delete menu;
    // The fetch's answer was handed to the main queue before the menu went; it is dropped.
    bool served = false;
    // Nothing is left to compare after the delete. The test passes when the main queue gets as far
    // as this block without an earlier answer reaching for the deleted menu.
    platform::mainQueue().async([&served] { served = true; });
    QVERIFY(fixtures::waitUntil([&] { return served; }));
}

void TestLHOpenFileWithApplicationMenu::applicationNames()
{
    const ApplicationInformationObject named({"x.desktop", "Text Editor", {}}, QIcon());
    QCOMPARE(named.localizedAppNameWithAppendedDefaultApplicationSuffix(),
             QStringLiteral("Text Editor  (default)"));
    // Without a name the desktop id serves instead, with its ".desktop" ending cut off.
    const ApplicationInformationObject unnamed({"org.example.Viewer.desktop", {}, {}}, QIcon());
    QCOMPARE(unnamed.localizedAppName(), QStringLiteral("org.example.Viewer"));
    const ApplicationInformationObject nothing({}, QIcon());
    QCOMPARE(nothing.localizedAppName(), QString(""));
    // An empty name stays empty and does not turn into a bare suffix. QString's comparison treats
    // null and empty strings as equal, so either passes.
    QCOMPARE(nothing.localizedAppNameWithAppendedDefaultApplicationSuffix(), QString());
}

// Supplies the QApplication that menus need. The moc output is included below because the Q_OBJECT
// class is defined in this source file.
QTEST_MAIN(TestLHOpenFileWithApplicationMenu)
#include "tst_lhopenfilewithapplicationmenu.moc"
