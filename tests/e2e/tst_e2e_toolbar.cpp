// The popover's toolbar and its keys, as a new user meets them in the real program: one program in
// a fresh home whose saved toolbar shows every button, each button clicked where it shows and each
// key pressed, with an effect only that command can cause looked for on disk or on screen; then the
// toolbar customized through its palette: Arrange By and Delete dragged off (the second drag must
// start after the first), Arrange By dragged back in from the palette, each change checked in the
// saved arrangement and on screen. Only what a user sees and does is used.
#include "Scenario.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusError>
#include <QSettings>
#include <QTest>

#include "support/XdotoolDrag.h"

using namespace e2e;

namespace {

const QLatin1String ArrangeById("QBArrangeFilesToolbarItemIdentifier");
const QLatin1String TrashId("QBTrashItemsIdentifier");
// Every button but the new-document pop-up, in the order the toolbar shows them.
const QStringList EveryButton {QStringLiteral("QBGoBackGoForwardToolbarItemIdentifier"),
                               QStringLiteral("QBViewTypeToolbarItemIdentifier"),
                               ArrangeById,
                               TrashId,
                               QStringLiteral("QBGetInfoItemsIdentifier"),
                               QStringLiteral("QBToggleSidebarItemIdentifier"),
                               QStringLiteral("QBQuicklookItemIdentifier"),
                               QStringLiteral("QBCreateNewFolderToolbarItemIdentifier"),
                               QStringLiteral("QBShareToolbarItemIdentifier"),
                               QStringLiteral("QBCompressFilesToolbarItemIdentifier"),
                               QStringLiteral("QBPathControlPopUpButttonToolbarItemIdentifier"),
                               QStringLiteral("QBSearchbarToolbarItemIdentifier")};

// Where the buttons show in the popover's body with that toolbar.
constexpr int ButtonsY = 47;
const QPoint Back(19, ButtonsY);
const QPoint Forward(43, ButtonsY);
const QPoint AsIcons(75, ButtonsY);
const QPoint AsList(99, ButtonsY);
const QPoint ArrangeBy(180, ButtonsY);
const QPoint Trash(213, ButtonsY);
const QPoint GetInfo(250, ButtonsY);
const QPoint Sidebar(286, ButtonsY);
const QPoint QuickLook(321, ButtonsY);
const QPoint NewFolder(355, ButtonsY);
const QPoint Share(389, ButtonsY);
const QPoint Compress(421, ButtonsY);
const QPoint PathPopUp(461, ButtonsY);
const QPoint Search(590, ButtonsY);
// The title line above the buttons: the shown folder's name.
const QRect TitleLine(150, 2, 400, 22);
// The buttons' row, and the toolbar's lower edge.
const QRect ButtonsRow(0, 32, 700, 30);
constexpr int ToolbarBottom = 70;
// The first item of the icon view, and the view's area.
const QPoint FirstItem(55, 115);
const QRect Content(0, 70, 700, 330);
// Empty ground of the title line, which takes the toolbar's context menu, and the distance from a
// right click there to the middle of "Customize Toolbar...", the menu's fourth item.
const QPoint ToolbarGround(620, 12);
const QPoint ToCustomize(60, 78);
// In the palette, which hangs below the toolbar: the picture of Arrange By, and ground that is
// no part of the toolbar.
const QPoint PaletteArrangeBy(462, 132);
const QPoint PaletteGround(300, 330);
// Where Delete shows once Arrange By is gone, and a drop point between View and that place.
const QPoint TrashAfterArrangeByLeft(180, ButtonsY);
const QPoint BetweenViewAndNext(165, ButtonsY);

// The height of the window manager's frame above a window's own area (its title bar); -1 while
// the window manager has not framed the window.
int frameTop(const QString &window)
{
    const std::optional<QString> extents =
        runTool(QStringLiteral("xprop"),
                {QStringLiteral("-id"), window, QStringLiteral("_NET_FRAME_EXTENTS")});
    const qsizetype equals = extents ? extents->indexOf(QLatin1Char('=')) : -1;
    if (equals < 0)
        return -1;
    const QStringList values = extents->mid(equals + 1).split(QLatin1Char(','));
    return values.size() == 4 ? values[2].trimmed().toInt() : -1;
}

// A real drag with the primary button, slow enough for every window on the way to see it.
bool drag(QPoint from, QPoint to)
{
    return xdotool(fixtures::xdotoolDragPath(from, to)).has_value();
}

} // namespace

// Stands in for the desktop's file manager, which shows Get Info's properties windows.
class ToolbarFileManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    QList<QStringList> propertiesAsked;

public Q_SLOTS:
    void ShowItemProperties(const QStringList &uris, const QString &) { propertiesAsked << uris; }
};

class TestToolbar : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void buttonsChangeTheFolder_data();
    void buttonsChangeTheFolder();
    void keys_data();
    void keys();
    void getInfoQuickLookAndShare();
    void cutInTheSearchField();
    void navigationButtons();
    void sidebarButton();
    void customizationPalette();

private:
    QPoint at(QPoint inBody) const { return m_body.topLeft() + inBody; }
    QRect area(const QRect &inBody) const { return inBody.translated(m_body.topLeft()); }
    QString file(const QString &name) const { return m_folder + QLatin1Char('/') + name; }
    QStringList trashed() const
    {
        return entries(m_session.home() + QStringLiteral("/data/Trash/files"));
    }
    QStringList savedToolbar() const { return savedToolbarItems(m_session.home()); }
    // Filters the view down to `name` through the search field and selects it.
    bool selectOnly(const QString &name);
    // Empties the search field, so that the view shows the whole folder again.
    bool clearSearch();

    ProgramSession m_session;
    std::optional<ShownPopover> m_shown;
    QRect m_body;
    QString m_folder;
    ToolbarFileManager m_fileManager;
};

void TestToolbar::initTestCase()
{
    QB_E2E_INIT_SCENARIO();
    QVERIFY(m_session.seedSettings({{ArrangePolicyKey, ArrangeByName}, {SidebarHiddenKey, true}}));
    QVERIFY(seedToolbarItems(m_session.home(), EveryButton));
    m_folder = QDir(m_session.home()).absoluteFilePath(DefaultFolder);
    QVERIFY(QDir().mkpath(m_folder + QStringLiteral("/sub")));
    QVERIFY(writeFile(m_folder + QStringLiteral("/sub/inner.txt"), "inner\n"));
    for (const char *name : {"alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta"})
        QVERIFY(writeFile(file(QString::fromLatin1(name) + QStringLiteral(".txt")),
                          QByteArray(name) + '\n'));

    QString error;
    QVERIFY2(m_session.start(QStringLiteral(QB_PROGRAM), &error), qPrintable(error));
    const QString busName = QStringLiteral("e2e-toolbar-file-manager");
    QDBusConnection bus = QDBusConnection::connectToBus(
        QStringLiteral("unix:path=") + m_session.home() + QStringLiteral("/runtime/bus"), busName);
    QVERIFY2(bus.isConnected(), qPrintable(bus.lastError().message()));
    QVERIFY(bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &m_fileManager,
                               QDBusConnection::ExportAllSlots));
    QVERIFY(bus.registerService(QStringLiteral("org.freedesktop.FileManager1")));

    m_shown = showPopover(m_session, &error);
    QVERIFY2(m_shown, qPrintable(error));
    m_body = bodyOf(m_shown->frame);
    QVERIFY2(!settledPicture(m_body).isNull(), "the popover never settled");
    QVERIFY(save(grab(m_body), QStringLiteral("toolbar-every-button.png")));
}

void TestToolbar::cleanupTestCase()
{
    QDBusConnection::disconnectFromBus(QStringLiteral("e2e-toolbar-file-manager"));
    if (!m_shown || !m_session.isRunning())
        return;
    QString error;
    QVERIFY2(quitFromMenu(m_session, m_shown->icon, shownWindowsBesides(m_shown->icon), &error),
             qPrintable(error));
}

bool TestToolbar::selectOnly(const QString &name)
{
    if (!clickAt(at(Search), 1) ||
        !give({QStringLiteral("ctrl+a"), QStringLiteral("type:") + name}))
        return false;
    const QImage filtered = settledPicture(area(Content), [&](const QImage &) { return true; });
    if (filtered.isNull() || !clickAt(at(FirstItem), 1))
        return false;
    return !settledPicture(area(Content), filtered).isNull();
}

bool TestToolbar::clearSearch()
{
    return clickAt(at(Search), 1) &&
        give({QStringLiteral("ctrl+a"), QStringLiteral("BackSpace"), QStringLiteral("Escape")}) &&
        !settledPicture(area(Content), [](const QImage &) { return true; }).isNull();
}

void TestToolbar::buttonsChangeTheFolder_data()
{
    QTest::addColumn<QString>("select");
    QTest::addColumn<QPoint>("button");
    // What must be in the folder afterwards, and what must have gone to the trash.
    QTest::addColumn<QString>("made");
    QTest::addColumn<QString>("trashedName");

    QTest::newRow("Delete") << QStringLiteral("beta.txt") << Trash << QString()
                            << QStringLiteral("beta.txt");
    QTest::newRow("Compress") << QStringLiteral("alpha.txt") << Compress
                              << QStringLiteral("alpha.zip") << QString();
    QTest::newRow("New Folder") << QString() << NewFolder << QStringLiteral("untitled folder")
                                << QString();
}

void TestToolbar::buttonsChangeTheFolder()
{
    QFETCH(QString, select);
    QFETCH(QPoint, button);
    QFETCH(QString, made);
    QFETCH(QString, trashedName);

    if (!select.isEmpty())
        QVERIFY2(selectOnly(select), "the file could not be selected through the search field");
    QVERIFY(clickAt(at(button), 1));
    if (!made.isEmpty())
        QVERIFY2(fixtures::waitUntil([&] { return QFileInfo::exists(file(made)); }),
                 qPrintable(entries(m_folder).join(QLatin1Char(' '))));
    if (!trashedName.isEmpty()) {
        QVERIFY2(fixtures::waitUntil([&] { return trashed().contains(trashedName); }),
                 qPrintable(trashed().join(QLatin1Char(' '))));
        QVERIFY(!QFileInfo::exists(file(trashedName)));
    }
    // A new folder starts its name's editing: Escape keeps the name.
    QVERIFY(give({QStringLiteral("Escape")}));
    QVERIFY(clearSearch());
}

void TestToolbar::keys_data()
{
    QTest::addColumn<QString>("select");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("made");
    QTest::addColumn<QString>("trashedName");
    QTest::addColumn<QString>("gone");

    QTest::newRow("Ctrl+Backspace")
        << QStringLiteral("gamma.txt") << QStringList {QStringLiteral("ctrl+BackSpace")}
        << QString() << QStringLiteral("gamma.txt") << QString();
    QTest::newRow("Delete") << QStringLiteral("delta.txt") << QStringList {QStringLiteral("Delete")}
                            << QString() << QStringLiteral("delta.txt") << QString();
    QTest::newRow("F2") << QStringLiteral("epsilon.txt")
                        << QStringList {QStringLiteral("F2"), QStringLiteral("ctrl+a"),
                                        QStringLiteral("type:renamed.txt"),
                                        QStringLiteral("Return")}
                        << QStringLiteral("renamed.txt") << QString()
                        << QStringLiteral("epsilon.txt");
    QTest::newRow("Ctrl+C, Ctrl+V")
        << QStringLiteral("zeta.txt")
        << QStringList {QStringLiteral("ctrl+c"), QStringLiteral("ctrl+v")}
        << QStringLiteral("zeta copy 1.txt") << QString() << QString();
}

void TestToolbar::keys()
{
    QFETCH(QString, select);
    QFETCH(QStringList, steps);
    QFETCH(QString, made);
    QFETCH(QString, trashedName);
    QFETCH(QString, gone);

    QVERIFY2(selectOnly(select), "the file could not be selected through the search field");
    QVERIFY(give(steps));
    if (!made.isEmpty())
        QVERIFY2(fixtures::waitUntil([&] { return QFileInfo::exists(file(made)); }),
                 qPrintable(entries(m_folder).join(QLatin1Char(' '))));
    if (!trashedName.isEmpty())
        QVERIFY2(fixtures::waitUntil([&] { return trashed().contains(trashedName); }),
                 qPrintable(trashed().join(QLatin1Char(' '))));
    if (!gone.isEmpty())
        QVERIFY2(fixtures::waitUntil([&] { return !QFileInfo::exists(file(gone)); }),
                 qPrintable(entries(m_folder).join(QLatin1Char(' '))));
    QVERIFY(clearSearch());
}

void TestToolbar::getInfoQuickLookAndShare()
{
    // Get Info asks the desktop's file manager for the selected file's properties.
    QVERIFY(selectOnly(QStringLiteral("eta.txt")));
    QVERIFY(clickAt(at(GetInfo), 1));
    QVERIFY2(fixtures::waitUntil([&] { return !m_fileManager.propertiesAsked.isEmpty(); }),
             "Get Info asked the file manager for nothing");
    QCOMPARE(
        m_fileManager.propertiesAsked.constLast(),
        QStringList {
            QUrl::fromLocalFile(file(QStringLiteral("eta.txt"))).toString(QUrl::FullyEncoded)});

    // Quick Look shows the file in a window of its own; Escape closes it.
    const QStringList before = shownWindowsBesides(m_shown->icon);
    QVERIFY(clickAt(at(QuickLook), 1));
    QString seen;
    const std::optional<QString> preview =
        waitForOneOtherWindow(before + QStringList {m_shown->icon.window}, &seen);
    QVERIFY2(preview, qPrintable(QStringLiteral("no preview window; shown: ") + seen));
    QVERIFY(save(settledPicture(clientArea(*preview)), QStringLiteral("toolbar-quicklook.png")));
    QVERIFY(give({QStringLiteral("Escape")}));
    QVERIFY2(fixtures::waitUntil([&] { return !isViewable(*preview); }),
             "the preview window stayed");
    // Space is Quick Look's key.
    QVERIFY(give({QStringLiteral("space")}));
    const std::optional<QString> again =
        waitForOneOtherWindow(before + QStringList {m_shown->icon.window}, &seen);
    QVERIFY2(again, qPrintable(QStringLiteral("no preview window after Space; shown: ") + seen));
    QVERIFY(give({QStringLiteral("Escape")}));
    QVERIFY2(fixtures::waitUntil([&] { return !isViewable(*again); }), "the preview window stayed");

    // Share pops up its menu, which offers no service on Linux; Escape closes it.
    QVERIFY(clickAt(at(Share), 1));
    const std::optional<QString> shareMenu =
        waitForOneOtherWindow(before + QStringList {m_shown->icon.window}, &seen);
    QVERIFY2(shareMenu, qPrintable(QStringLiteral("no share menu; shown: ") + seen));
    QVERIFY(
        save(grab(m_body.united(windowGeometry(*shareMenu))), QStringLiteral("toolbar-share.png")));
    QVERIFY(give({QStringLiteral("Escape")}));
    QVERIFY2(fixtures::waitUntil([&] { return !isViewable(*shareMenu); }), "the share menu stayed");
    QVERIFY(clearSearch());
}

void TestToolbar::cutInTheSearchField()
{
    // The file views have no cut of their own: Ctrl+X is the text fields' Cut, which puts the
    // search field's text on the clipboard and lets the view show the whole folder again.
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->setText(QStringLiteral("before"));
    const QImage whole = settledPicture(area(Content));
    QVERIFY(clickAt(at(Search), 1));
    QVERIFY(give({QStringLiteral("type:eta"), QStringLiteral("ctrl+a")}));
    QVERIFY(!settledPicture(area(Content), whole).isNull());
    QVERIFY(give({QStringLiteral("ctrl+x")}));
    QVERIFY2(fixtures::waitUntil([&] { return clipboard->text() == QLatin1String("eta"); }),
             qPrintable(QStringLiteral("the clipboard holds: ") + clipboard->text()));
    QVERIFY2(
        !settledPicture(area(Content), [&](const QImage &now) { return now == whole; }).isNull(),
        "the view still shows the search's results");
    QVERIFY(give({QStringLiteral("Escape")}));
}

void TestToolbar::sidebarButton()
{
    // The drawer slides out of the popover's left edge, widening its window, and back in. A
    // click while it slides would meet a moving drawer: the next one waits until it rests.
    const QRect closed = windowGeometry(m_shown->window);
    const QRect around(closed.left() - closed.width(), closed.top(), 2 * closed.width(),
                       closed.height());
    QVERIFY(clickAt(at(Sidebar), 1));
    QVERIFY2(fixtures::waitUntil(
                 [&] { return windowGeometry(m_shown->window).width() > closed.width(); }),
             "the sidebar did not come out");
    const QImage open = settledPicture(around);
    QVERIFY(!open.isNull());
    QVERIFY(save(open, QStringLiteral("toolbar-sidebar.png")));
    QVERIFY(clickAt(at(Sidebar), 1));
    QVERIFY2(fixtures::waitUntil([&] { return windowGeometry(m_shown->window) == closed; }),
             "the sidebar did not go back in");
    QVERIFY(!settledPicture(around, open).isNull());
}

void TestToolbar::navigationButtons()
{
    const QImage topTitle = settledPicture(area(TitleLine));
    const QImage icons = settledPicture(area(Content));
    QVERIFY(!topTitle.isNull() && !icons.isNull());

    // View: the list shows the folder otherwise; As Icons brings the same icons back.
    QVERIFY(clickAt(at(AsList), 1));
    QVERIFY2(!settledPicture(area(Content), icons).isNull(), "As List changed nothing");
    QVERIFY(clickAt(at(AsIcons), 1));
    QVERIFY2(
        !settledPicture(area(Content), [&](const QImage &now) { return now == icons; }).isNull(),
        "As Icons did not bring the icons back");
    // The same with the view type's keys.
    QVERIFY(give({QStringLiteral("ctrl+2")}));
    QVERIFY2(!settledPicture(area(Content), icons).isNull(), "Ctrl+2 changed nothing");
    QVERIFY(give({QStringLiteral("ctrl+1")}));
    QVERIFY2(
        !settledPicture(area(Content), [&](const QImage &now) { return now == icons; }).isNull(),
        "Ctrl+1 did not bring the icons back");

    // Arrange By: the pop-up's descending order by name reverses the order, the ascending one
    // puts it back.
    QString error;
    QVERIFY(clickAt(at(ArrangeBy), 1));
    QVERIFY2(m_session.menus().choose(QStringLiteral("Name (Descending)"), &error),
             qPrintable(error));
    QVERIFY2(!settledPicture(area(Content), icons).isNull(), "Arrange By changed nothing");
    QVERIFY(clickAt(at(ArrangeBy), 1));
    QVERIFY2(m_session.menus().choose(QStringLiteral("Name"), &error), qPrintable(error));
    QVERIFY2(
        !settledPicture(area(Content), [&](const QImage &now) { return now == icons; }).isNull(),
        "Arrange By did not put the order back");

    // Into "sub" and back and forward again: the title line follows.
    QVERIFY(doubleClickAt(at(FirstItem)));
    const QImage subTitle = settledPicture(area(TitleLine), topTitle);
    QVERIFY2(!subTitle.isNull(), "the folder did not open");
    QVERIFY(clickAt(at(Back), 1));
    QVERIFY2(!settledPicture(area(TitleLine), [&](const QImage &now) { return now == topTitle; })
                  .isNull(),
             "Back did not go back");
    QVERIFY(clickAt(at(Forward), 1));
    QVERIFY2(!settledPicture(area(TitleLine), [&](const QImage &now) { return now == subTitle; })
                  .isNull(),
             "Forward did not go forward");
    // And with back's and forward's keys.
    QVERIFY(give({QStringLiteral("ctrl+bracketleft")}));
    QVERIFY2(!settledPicture(area(TitleLine), [&](const QImage &now) { return now == topTitle; })
                  .isNull(),
             "Ctrl+[ did not go back");
    QVERIFY(give({QStringLiteral("ctrl+bracketright")}));
    QVERIFY2(!settledPicture(area(TitleLine), [&](const QImage &now) { return now == subTitle; })
                  .isNull(),
             "Ctrl+] did not go forward");

    // The path pop-up lists the enclosing folders.
    QVERIFY(clickAt(at(PathPopUp), 1));
    QVERIFY2(m_session.menus().choose(QFileInfo(m_folder).fileName(), &error), qPrintable(error));
    QVERIFY2(!settledPicture(area(TitleLine), [&](const QImage &now) { return now == topTitle; })
                  .isNull(),
             "the path pop-up did not open the enclosing folder");
}

void TestToolbar::customizationPalette()
{
    const QImage unchanged = settledPicture(area(ButtonsRow));
    QVERIFY(!unchanged.isNull());
    const QStringList before = shownWindowsBesides(m_shown->icon);
    QVERIFY(clickAt(at(ToolbarGround), 3));
    QVERIFY(waitForOneOtherWindow(before + QStringList {m_shown->icon.window}));
    QVERIFY(clickAt(at(ToolbarGround + ToCustomize), 1));
    const std::optional<QString> palette =
        waitForWindowTitled(QStringLiteral("Customize Toolbar"), before);
    QVERIFY2(palette, "no palette after Customize Toolbar...");
    QRect paletteArea;
    QVERIFY(fixtures::waitUntil([&] {
        paletteArea = clientArea(*palette);
        return isViewable(*palette) && !paletteArea.isEmpty();
    }));
    // The palette, title bar and all, covers nothing of the toolbar: the window manager's frame
    // starts at or below the toolbar's lower edge.
    int titleBar = -1;
    QVERIFY(fixtures::waitUntil([&] {
        titleBar = frameTop(*palette);
        return titleBar >= 0;
    }));
    QVERIFY2(paletteArea.top() - titleBar >= at(QPoint(0, ToolbarBottom)).y(),
             qPrintable(QStringLiteral("the palette's frame starts at %1, the toolbar ends at %2")
                            .arg(paletteArea.top() - titleBar)
                            .arg(at(QPoint(0, ToolbarBottom)).y())));
    QVERIFY(save(grab(m_body.united(paletteArea)), QStringLiteral("toolbar-palette.png")));

    // Arrange By dragged off: gone from the toolbar and from its saved arrangement, and no
    // pop-up of its own opened on the way.
    const QStringList windows = shownWindowsBesides(m_shown->icon);
    QVERIFY(drag(at(ArrangeBy), at(PaletteGround)));
    QVERIFY2(fixtures::waitUntil([&] { return !savedToolbar().contains(ArrangeById); }),
             qPrintable(savedToolbar().join(QLatin1Char(' '))));
    QCOMPARE(shownWindowsBesides(m_shown->icon), windows);
    const QImage withoutArrangeBy = settledPicture(area(ButtonsRow), unchanged);
    QVERIFY(!withoutArrangeBy.isNull());
    // The next drag starts too: Delete, now where Arrange By was, goes the same way.
    QVERIFY(drag(at(TrashAfterArrangeByLeft), at(PaletteGround)));
    QVERIFY2(fixtures::waitUntil([&] { return !savedToolbar().contains(TrashId); }),
             qPrintable(savedToolbar().join(QLatin1Char(' '))));
    const QImage withoutTrash = settledPicture(area(ButtonsRow), withoutArrangeBy);
    QVERIFY(!withoutTrash.isNull());

    // Arrange By dragged from the palette lands right after View.
    QVERIFY(drag(at(PaletteArrangeBy), at(BetweenViewAndNext)));
    QVERIFY2(fixtures::waitUntil([&] {
                 const QStringList saved = savedToolbar();
                 return saved.indexOf(ArrangeById) == 2;
             }),
             qPrintable(savedToolbar().join(QLatin1Char(' '))));
    QVERIFY2(!settledPicture(area(ButtonsRow), withoutTrash).isNull(),
             "the inserted item does not show");
    QVERIFY(save(grab(m_body.united(paletteArea)), QStringLiteral("toolbar-customized.png")));
}

QTEST_MAIN(TestToolbar)
#include "tst_e2e_toolbar.moc"
