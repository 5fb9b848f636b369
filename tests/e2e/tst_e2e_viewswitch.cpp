// The folder shown after leaving the column view, and after another program renamed the tab's
// root folder, as a new user meets them in the real program: one program in a fresh home whose
// default folder R holds the chain R/A/B/C. What a view shows is read the way a user can read it
// out: Select All, then Copy Path Name puts the paths of every item the view draws on the
// clipboard. The title is compared with its picture when each folder was entered from the list;
// Back's target is where Back lands. Only what a user sees and does is used.
#include "Scenario.h"

#include <QClipboard>
#include <QTest>

using namespace e2e;

namespace {

// The chain below the default folder; each folder holds the next (first by name) and a file of
// its own, the last two files.
const QStringList Chain {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
// Places in the popover (its drawer kept in): the title above the toolbar, the path bar at its
// foot, the list's first row and the column view's first row.
const QRect TitleLine(120, 4, 460, 26);
const QRect PathBarLine(0, 440, 700, 30);
const QPoint FirstListRow(70, 98);
const QPoint FirstColumnRow(30, 80);

} // namespace

class TestViewSwitch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void leavingTheColumnsShowsTheLastColumnsFolder_data();
    void leavingTheColumnsShowsTheLastColumnsFolder();
    void renamedRootKeepsTheFolderShown();

private:
    QRect title() const { return TitleLine.translated(m_popover->frame.topLeft()); }
    // The folder `depth` steps down the chain from `root` (the default folder when empty).
    QString folderAt(int depth, const QString &root = QString()) const;
    // Waits until the title reads as it did in the folder `depth` deep; false (a picture kept as
    // `name`) when it never does.
    bool titleShows(int depth, const QString &name);
    // Selects all in the view shown and copies the items' paths: true when they are exactly the
    // entries of `folder`; `failure` says what was copied otherwise.

    ProgramSession m_session;
    std::optional<ShownPopover> m_popover;
    // The title's picture in R, A, B and C, each entered from the list.
    QList<QImage> m_titles;
};

QString TestViewSwitch::folderAt(int depth, const QString &root) const
{
    QString folder = root.isEmpty() ? QDir(m_session.home()).absoluteFilePath(DefaultFolder) : root;
    for (int level = 0; level < depth; ++level)
        folder += QLatin1Char('/') + Chain.at(level);
    return folder;
}

bool TestViewSwitch::titleShows(int depth, const QString &name)
{
    if (fixtures::waitUntil([&] { return grab(title()) == m_titles.at(depth); }))
        return true;
    save(grab(m_popover->frame), name);
    return false;
}

void TestViewSwitch::initTestCase()
{
    QB_E2E_INIT_SCENARIO();
    QVERIFY(m_session.seedSettings({{SidebarHiddenKey, true}, {ArrangePolicyKey, ArrangeByName}}));
    for (int depth = 1; depth <= Chain.size(); ++depth) {
        const QString folder = folderAt(depth);
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(writeFile(QFileInfo(folder).path() + QStringLiteral("/x%1.txt").arg(depth), "x\n"));
    }
    QVERIFY(writeFile(folderAt(Chain.size()) + QStringLiteral("/y.txt"), "y\n"));

    QString error;
    QVERIFY2(m_session.start(QStringLiteral(QB_PROGRAM), &error), qPrintable(error));
    m_popover = showPopover(m_session, &error);
    QVERIFY2(m_popover, qPrintable(error));
    const QRect frame = m_popover->frame;

    // The titles, each folder entered from the list by a double click on its first row (the
    // next folder of the chain), then Back to R.
    QVERIFY(give({QStringLiteral("ctrl+2")}));
    QVERIFY(!settledPicture(frame).isNull());
    m_titles << grab(title());
    for (int depth = 1; depth <= Chain.size(); ++depth) {
        QVERIFY(doubleClickAt(frame.topLeft() + FirstListRow));
        const QImage shown = settledPicture(
            frame, [&](const QImage &) { return grab(title()) != m_titles.constLast(); });
        QVERIFY2(!shown.isNull(), qPrintable(Chain.at(depth - 1) + QStringLiteral(" not entered")));
        QVERIFY2(viewShows(folderAt(depth), &error), qPrintable(error));
        m_titles << grab(title());
    }
    QVERIFY(give({QStringLiteral("ctrl+bracketleft"), QStringLiteral("ctrl+bracketleft"),
                  QStringLiteral("ctrl+bracketleft")}));
    QVERIFY(titleShows(0, QStringLiteral("viewswitch-start.png")));
}

void TestViewSwitch::cleanupTestCase()
{
    if (!m_popover || !m_session.isRunning())
        return;
    QString error;
    QVERIFY2(quitFromMenu(m_session, m_popover->icon, shownWindowsBesides(m_popover->icon), &error),
             qPrintable(error));
}

void TestViewSwitch::leavingTheColumnsShowsTheLastColumnsFolder_data()
{
    QTest::addColumn<int>("depth");
    QTest::addColumn<QString>("viewKey");
    // Each depth and each view left to, once.
    QTest::newRow("1 deep, to cover flow") << 1 << QStringLiteral("ctrl+4");
    QTest::newRow("2 deep, to icons") << 2 << QStringLiteral("ctrl+1");
    QTest::newRow("3 deep, to list") << 3 << QStringLiteral("ctrl+2");
}

void TestViewSwitch::leavingTheColumnsShowsTheLastColumnsFolder()
{
    QFETCH(int, depth);
    QFETCH(QString, viewKey);
    QVERIFY(m_popover);
    const QRect frame = m_popover->frame;
    const QString tag = QString::fromLatin1(QTest::currentDataTag())
                            .replace(QLatin1String(", "), QLatin1String("-"))
                            .replace(QLatin1Char(' '), QLatin1Char('-'));
    QString error;

    // Down the columns: A clicked in column zero, then Right into each next column's first row,
    // the next folder of the chain. All of R selected first: a single folder selected (the one
    // Back came from) would open in the columns as it was, where a click on it changes nothing.
    QVERIFY(give({QStringLiteral("ctrl+a"), QStringLiteral("ctrl+3")}));
    QVERIFY(!settledPicture(frame).isNull());
    QVERIFY(clickAt(frame.topLeft() + FirstColumnRow, 1));
    QVERIFY(titleShows(1, QStringLiteral("viewswitch-%1-columns.png").arg(tag)));
    for (int step = 1; step < depth; ++step) {
        QVERIFY(give({QStringLiteral("Right")}));
        QVERIFY(titleShows(step + 1, QStringLiteral("viewswitch-%1-columns.png").arg(tag)));
    }
    QVERIFY(!settledPicture(frame).isNull());

    // The view switched to shows the last column's folder under its title.
    QVERIFY(give({viewKey}));
    QVERIFY(!settledPicture(frame).isNull());
    QVERIFY(save(grab(frame), QStringLiteral("viewswitch-%1.png").arg(tag)));
    QVERIFY2(viewShows(folderAt(depth), &error), qPrintable(error));
    QVERIFY(titleShows(depth, QStringLiteral("viewswitch-%1-title.png").arg(tag)));

    // Back leads to that folder's parent.
    QVERIFY(give({QStringLiteral("ctrl+bracketleft")}));
    QVERIFY(titleShows(depth - 1, QStringLiteral("viewswitch-%1-back.png").arg(tag)));
    QVERIFY(!settledPicture(frame).isNull());
    QVERIFY2(viewShows(folderAt(depth - 1), &error), qPrintable(error));

    // Back to R for the next row.
    for (int step = 1; step < depth; ++step)
        QVERIFY(give({QStringLiteral("ctrl+bracketleft")}));
    QVERIFY(titleShows(0, QStringLiteral("viewswitch-%1-end.png").arg(tag)));
}

void TestViewSwitch::renamedRootKeepsTheFolderShown()
{
    QVERIFY(m_popover);
    const QRect frame = m_popover->frame;
    const QRect pathBar = PathBarLine.translated(frame.topLeft());
    QString error;

    // A entered from the list.
    QVERIFY(give({QStringLiteral("ctrl+2")}));
    QVERIFY(!settledPicture(frame).isNull());
    QVERIFY(doubleClickAt(frame.topLeft() + FirstListRow));
    QVERIFY(titleShows(1, QStringLiteral("viewswitch-rename-entered.png")));
    const QImage before = settledPicture(frame);
    QVERIFY(!before.isNull());
    const QImage pathBefore = grab(pathBar);

    // Another program renames R; the path bar follows, and the pane still shows A, now below the
    // new name.
    const QString renamed =
        QDir(m_session.home()).absoluteFilePath(QStringLiteral("Documents/Renamed"));
    QVERIFY(QDir().rename(folderAt(0), renamed));
    QVERIFY2(fixtures::waitUntil([&] { return grab(pathBar) != pathBefore; }),
             "the path bar still shows the old name");
    QVERIFY(!settledPicture(frame).isNull());
    QVERIFY(save(grab(frame), QStringLiteral("viewswitch-renamed.png")));
    QVERIFY(titleShows(1, QStringLiteral("viewswitch-renamed-title.png")));
    QVERIFY2(viewShows(folderAt(1, renamed), &error), qPrintable(error));

    // Back leads to the renamed root.
    QVERIFY(give({QStringLiteral("ctrl+bracketleft")}));
    QVERIFY(!settledPicture(frame, before).isNull());
    QVERIFY2(viewShows(renamed, &error), qPrintable(error));
}

QTEST_MAIN(TestViewSwitch)
#include "tst_e2e_viewswitch.moc"
