// Tabs and their folders' view state outlive the program: three tabs opened with Ctrl+T on three
// folders (entered by double clicks), the third folder's items arranged by size (Ctrl+Alt+6) and
// shown larger (the status line's zoom slider); Quit saves the tabs in order in the settings file
// and the folder's state beside it; started again in the same home, the program shows the three
// tabs in the same order, the third one with its folder as it was left: the same picture.
#include "Scenario.h"

#include "platform/archives/PropertyList.h"

#include <QTest>

#include <sys/xattr.h>

using namespace e2e;

namespace {

// The folders, each the only folder in the one before: Alpha in the default folder.
const QStringList Folders = {QStringLiteral("Alpha"), QStringLiteral("Alpha/Bravo"),
                             QStringLiteral("Alpha/Bravo/Charlie")};
// Where the first item of the icon view lies in the popover, without and with the tab strip.
const QPoint FirstItem(60, 120);
constexpr int TabStripTop = 70;
constexpr int TabStripHeight = 22;
// The middle of the third of three tabs, from the popover's right edge.
constexpr int ThirdTabFromRight = 138;
// The zoom slider at the right end of the status line: a click on its track right of the knob
// makes the icons larger by one step.
constexpr int ZoomTrackFromRight = 30;
constexpr int ZoomTrackFromBottom = 13;
// The saved tabs in the settings file.
const QLatin1String TabsKey("QBTabsRestorationKey");
// The folder's attribute naming its state file.
constexpr char StateAttribute[] = "user.com.lhfilemanagerappkit.staterestore";

bool makeFile(const QString &path, qint64 size)
{
    QFile file(path);
    return file.open(QIODevice::NewOnly) && file.write(QByteArray(size, 'x')) == size;
}

// The name of the state file a folder carries in its attribute; empty when it has none.
QString stateFileNameOf(const QString &folder)
{
    char value[256];
    const ssize_t length =
        getxattr(QFile::encodeName(folder).constData(), StateAttribute, value, sizeof value);
    return length > 0 ? QString::fromUtf8(value, length) : QString();
}

} // namespace

class TestTabsAndState : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void tabsAndViewStateComeBack();

private:
    ProgramSession m_session;
};

void TestTabsAndState::initTestCase()
{
    QB_E2E_INIT_SCENARIO();
}

void TestTabsAndState::cleanupTestCase()
{
    m_session.stop();
}

void TestTabsAndState::tabsAndViewStateComeBack()
{
    // Three nested folders; the last holds three files whose order by size (b, a, c or c, a, b)
    // is not their order by name.
    QVERIFY(hideSidebarDrawer(m_session));
    const QDir defaultFolder(QDir(m_session.home()).absoluteFilePath(DefaultFolder));
    QStringList paths;
    for (const QString &folder : Folders)
        paths.append(defaultFolder.absoluteFilePath(folder));
    QVERIFY(QDir().mkpath(paths.last()));
    const QDir charlie(paths.last());
    QVERIFY(makeFile(charlie.absoluteFilePath(QStringLiteral("a.txt")), 2000));
    QVERIFY(makeFile(charlie.absoluteFilePath(QStringLiteral("b.txt")), 3000));
    QVERIFY(makeFile(charlie.absoluteFilePath(QStringLiteral("c.txt")), 1000));

    QString error;
    QVERIFY2(m_session.start(QStringLiteral(QB_PROGRAM), &error), qPrintable(error));
    std::optional<ShownPopover> opened = showPopover(m_session, &error);
    QVERIFY2(opened, qPrintable(error));
    QString popover = opened->window;
    QRect frame = opened->frame;
    QImage shown = settledPicture(frame);
    QVERIFY2(!shown.isNull(), "the popover never settled");

    // Tab 1 goes into Alpha; Ctrl+T opens tabs 2 and 3 on the default folder, and double clicks
    // take them one and two folders deeper. The strip shows from the second tab on.
    const auto enterFirstItem = [&](bool withStrip) {
        const QPoint item = FirstItem + QPoint(0, withStrip ? TabStripHeight : 0);
        if (!doubleClickAt(frame.topLeft() + item))
            return false;
        const QImage inside = settledPicture(frame, shown);
        if (inside.isNull())
            return false;
        shown = inside;
        return true;
    };
    QVERIFY2(enterFirstItem(false), "a double click did not enter Alpha");
    for (int tab = 2; tab <= 3; ++tab) {
        QVERIFY(keys(popover, {QStringLiteral("ctrl+t")}));
        const QImage newTab = settledPicture(frame, shown);
        QVERIFY2(!newTab.isNull(), qPrintable(QStringLiteral("Ctrl+T opened no tab %1").arg(tab)));
        shown = newTab;
        for (int depth = 0; depth < tab; ++depth)
            QVERIFY2(enterFirstItem(true),
                     qPrintable(QStringLiteral("tab %1 did not go %2 deep").arg(tab).arg(depth)));
    }
    const QImage threeTabs = shown;
    QVERIFY(save(threeTabs, QStringLiteral("tabsandstate-three-tabs.png")));

    // Charlie, in the third tab: arranged by size, then shown larger.
    QVERIFY(keys(popover, {QStringLiteral("ctrl+alt+6")}));
    const QImage bySize = settledPicture(frame, shown);
    QVERIFY2(!bySize.isNull(), "Ctrl+Alt+6 did not arrange the items by size");
    QVERIFY(clickAt(
        frame.topLeft() +
            QPoint(frame.width() - ZoomTrackFromRight, frame.height() - ZoomTrackFromBottom),
        1));
    // Away from the items, so that none is drawn as hovered.
    QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(frame.left() - 100),
                     QString::number(frame.bottom() + 100)}));
    const QImage left = settledPicture(frame, bySize);
    QVERIFY2(!left.isNull(), "the zoom slider did not make the icons larger");
    QVERIFY(save(left, QStringLiteral("tabsandstate-before-quit.png")));

    // Quit: the three tabs are in the settings file in order, Charlie's state in its file.
    QVERIFY2(quitFromMenu(m_session, opened->icon, {popover}, &error), qPrintable(error));
    const QVariantMap saved = platform::PropertyList::fromFile(m_session.settingsFile()).toMap();
    const QByteArray tabs = saved.value(TabsKey).toByteArray();
    qsizetype from = 0;
    for (int i = 0; i < paths.size(); ++i) {
        // The folder's own path, not the start of the next folder's.
        const QByteArray own = paths[i].toUtf8();
        const QByteArray child = i + 1 < paths.size() ? paths[i + 1].toUtf8() : QByteArray();
        qsizetype at = from;
        while ((at = tabs.indexOf(own, at)) >= 0 && !child.isEmpty() &&
               tabs.mid(at).startsWith(child))
            at += own.size();
        QVERIFY2(at >= from,
                 qPrintable(paths[i] +
                            QStringLiteral(" is not saved as a tab after "
                                           "the one before it")));
        from = at + own.size();
    }
    const QString stateFile = stateFileNameOf(paths.last());
    QVERIFY2(!stateFile.isEmpty(), "Charlie carries no state file's name");
    QString stateFilePath;
    const QDir cache(QDir(m_session.home()).absoluteFilePath(QStringLiteral("cache")));
    for (const QString &bundle : cache.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString candidate = cache.absoluteFilePath(
            bundle + QStringLiteral("/com.lhfilemanagerappkit.staterestore/") + stateFile);
        if (QFileInfo(candidate).size() > 0)
            stateFilePath = candidate;
    }
    QVERIFY2(!stateFilePath.isEmpty(), qPrintable(stateFile + QStringLiteral(" is not saved")));

    // Started again in the same home: the same three tabs, Charlie arranged and zoomed as left.
    m_session.stop();
    QVERIFY2(m_session.start(QStringLiteral(QB_PROGRAM), &error), qPrintable(error));
    opened = showPopover(m_session, &error);
    QVERIFY2(opened, qPrintable(error));
    popover = opened->window;
    frame = opened->frame;
    QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(frame.left() - 100),
                     QString::number(frame.bottom() + 100)}));
    const QImage restored = settledPicture(frame);
    QVERIFY2(!restored.isNull(), "the popover never settled after the restart");
    QVERIFY(save(restored, QStringLiteral("tabsandstate-restored.png")));
    // The same tab strip, but for which tab is chosen: the first one is, after a start.
    QCOMPARE(restored.height(), left.height());
    const int body = std::min(restored.width(), left.width());
    const auto strip = [&](const QImage &picture) {
        return picture.copy(picture.width() - body, TabStripTop, body, TabStripHeight);
    };
    QVERIFY2(strip(restored) != strip(left), "the first tab is not the chosen one after a start");

    // The third tab shows Charlie as it was left: below the toolbar (whose back button knows
    // nothing of the last run), the picture is the same.
    QVERIFY(
        clickAt(frame.topLeft() + QPoint(frame.width() - ThirdTabFromRight, TabStripTop + 10), 1));
    QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(frame.left() - 100),
                     QString::number(frame.bottom() + 100)}));
    const QImage third = settledPicture(frame, restored);
    QVERIFY2(!third.isNull(), "a click on the third tab changed nothing");
    QVERIFY(save(third, QStringLiteral("tabsandstate-restored-third.png")));
    const auto belowToolbar = [&](const QImage &picture) {
        return picture.copy(picture.width() - body, TabStripTop, body,
                            picture.height() - TabStripTop);
    };
    QVERIFY2(belowToolbar(third) == belowToolbar(left),
             "the third tab does not show Charlie as it was left");

    QVERIFY2(quitFromMenu(m_session, opened->icon, {popover}, &error), qPrintable(error));
}

QTEST_MAIN(TestTabsAndState)
#include "tst_e2e_tabsandstate.moc"
