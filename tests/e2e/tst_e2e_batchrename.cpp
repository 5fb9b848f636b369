// Batch rename, as a user does it: a hundred files selected with Ctrl+A, "Rename 100 Items..." from
// the items' context menu, the replace mode chosen and its texts typed into the sheet, Rename; all
// hundred names change on disk with their bytes, and one Ctrl+Z gives every file its old name
// back. Quit ends the program cleanly and leaves the files as they are.
#include "Scenario.h"

#include <QTest>

using namespace e2e;

namespace {

constexpr int FileCount = 100;
// Where the first item of the icon view lies in the popover.
const QPoint FirstItem(60, 120);
// The items' context menu's item for the whole selection. Open With shows only where another
// application opens text files: the fresh home gets one of its own (seedTextEditor()), so that the
// menu looks the same on a machine without any.
const QString RenameItem = QStringLiteral("Rename 100 Items...");

QString draftName(int index)
{
    return QStringLiteral("draft-%1.txt").arg(index, 3, 10, QLatin1Char('0'));
}

QString finalName(int index)
{
    return QStringLiteral("final-%1.txt").arg(index, 3, 10, QLatin1Char('0'));
}

QByteArray contentsOf(int index)
{
    return QByteArrayLiteral("the text of file ") + QByteArray::number(index) + '\n';
}

// The folder's names, sorted.
QStringList namesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

QStringList expectedNames(QString (*name)(int))
{
    QStringList names;
    for (int i = 0; i < FileCount; ++i)
        names.append(name(i));
    return names;
}

// Whether every file of the folder is named by `name` and holds its own bytes; `failure` says
// which is not.
bool filesAre(const QString &folder, QString (*name)(int), QString *failure)
{
    for (int i = 0; i < FileCount; ++i) {
        QFile file(folder + QLatin1Char('/') + name(i));
        if (!file.open(QIODevice::ReadOnly)) {
            *failure = name(i) + QStringLiteral(" is missing");
            return false;
        }
        if (file.readAll() != contentsOf(i)) {
            *failure = name(i) + QStringLiteral(" does not hold its bytes");
            return false;
        }
    }
    return true;
}

// A desktop entry in the session's own applications folder for an editor of text files, listed by
// GIO as a desktop lists it.
bool seedTextEditor(const ProgramSession &session)
{
    const QString applications = QDir(session.home()).filePath(QStringLiteral("data/applications"));
    return QDir().mkpath(applications) &&
        writeFile(applications + QStringLiteral("/qb-e2e-text-editor.desktop"),
                  "[Desktop Entry]\nType=Application\nName=Text Editor\nExec=/bin/true %F\n"
                  "MimeType=text/plain;\n") &&
        QProcess::execute(QStringLiteral("update-desktop-database"), {applications}) == 0;
}

} // namespace

class TestBatchRename : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void replaceInAHundredNamesAndUndo();

private:
    ProgramSession m_session;
};

void TestBatchRename::initTestCase()
{
    QB_E2E_INIT_SCENARIO();
}

void TestBatchRename::cleanupTestCase()
{
    m_session.stop();
}

void TestBatchRename::replaceInAHundredNamesAndUndo()
{
    // A fresh home whose default folder holds exactly the hundred files.
    QVERIFY(hideSidebarDrawer(m_session));
    QVERIFY(seedTextEditor(m_session));
    const QString folder = QDir(m_session.home()).absoluteFilePath(DefaultFolder);
    QVERIFY(QDir().mkpath(folder));
    for (int i = 0; i < FileCount; ++i) {
        QFile file(folder + QLatin1Char('/') + draftName(i));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(contentsOf(i)), contentsOf(i).size());
    }

    QString error;
    QVERIFY2(m_session.start(QStringLiteral(QB_PROGRAM), &error), qPrintable(error));
    const std::optional<ShownPopover> opened = showPopover(m_session, &error);
    QVERIFY2(opened, qPrintable(error));
    const QString popover = opened->window;
    const QRect frame = opened->frame;
    const QImage listed = settledPicture(frame);
    QVERIFY2(!listed.isNull(), "the popover never settled");

    // A click on an item, then Ctrl+A: all hundred are selected.
    const QPoint first = frame.topLeft() + FirstItem;
    QVERIFY(clickAt(first, 1));
    const QImage one = settledPicture(frame, listed);
    QVERIFY2(!one.isNull(), "a click on the first item selected nothing");
    QVERIFY(keys(popover, {QStringLiteral("ctrl+a")}));
    const QImage all = settledPicture(frame, one);
    QVERIFY2(!all.isNull(), "Ctrl+A selected nothing more");

    // The items' menu, "Rename 100 Items...": the sheet shows.
    QVERIFY(clickAt(first, 3));
    const std::optional<QString> menu = waitForOneOtherWindow({opened->icon.window, popover});
    QVERIFY2(menu, "no menu after a right-click on the selection");
    const QRect menuFrame = windowGeometry(*menu);
    QVERIFY(save(settledPicture(menuFrame), QStringLiteral("batchrename-menu.png")));
    QVERIFY2(m_session.menus().click(RenameItem, &error), qPrintable(error));
    // The menu may still be mapped when the sheet shows (on a busy machine, for a while): the sheet
    // is the one window besides the icon, the popover and the menu.
    QString seen;
    const std::optional<QString> sheet =
        waitForOneOtherWindow({opened->icon.window, popover, *menu}, &seen);
    if (!sheet)
        save(grab(QRect(QPoint(0, 0), displaySize())), QStringLiteral("batchrename-no-sheet.png"));
    QVERIFY2(
        sheet,
        qPrintable(QStringLiteral("\"Rename 100 Items...\" showed no sheet (the screen: "
                                  "batchrename-no-sheet.png); the menu is ") +
                   (isViewable(*menu) ? QStringLiteral("still shown") : QStringLiteral("gone")) +
                   QStringLiteral("; shown besides the icon, the popover and the menu: ") + seen));
    QVERIFY2(fixtures::waitUntil([&] { return isWindowOrDescendant(focusedWindow(), *sheet); }),
             "the sheet never took the keyboard");
    const QString title = xdotool({QStringLiteral("getwindowname"), *sheet}).value_or(QString());
    QVERIFY2(title.startsWith(QLatin1String("Rename Items")), qPrintable(title));

    // The keyboard starts on the mode pop-up: Home chooses its first mode, "Replace Text"; Tab
    // goes to the find text, then to the replacement; two more reach Rename, which Space presses.
    QVERIFY(keys(*sheet, {QStringLiteral("Home"), QStringLiteral("Tab")}));
    QVERIFY(type(*sheet, QStringLiteral("draft")));
    QVERIFY(keys(*sheet, {QStringLiteral("Tab")}));
    QVERIFY(type(*sheet, QStringLiteral("final")));
    const QRect sheetFrame = windowGeometry(*sheet);
    const QImage filled = settledPicture(sheetFrame);
    QVERIFY(save(filled, QStringLiteral("batchrename-sheet.png")));
    QVERIFY(keys(*sheet, {QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("space")}));

    // All hundred names change on disk, each file with its own bytes; the sheet goes.
    QVERIFY2(fixtures::waitUntil([&] { return namesIn(folder) == expectedNames(finalName); }),
             qPrintable(namesIn(folder).join(QLatin1Char(' '))));
    QVERIFY2(filesAre(folder, finalName, &error), qPrintable(error));
    QVERIFY2(fixtures::waitUntil([&] { return !isViewable(*sheet); }), "the sheet stayed");
    const QImage renamed = settledPicture(frame, all);
    QVERIFY2(!renamed.isNull(), "the view did not show the new names");
    QVERIFY(save(renamed, QStringLiteral("batchrename-renamed.png")));

    // Back in the popover, one Ctrl+Z gives all hundred their old names back. A click on an item
    // first: after the sheet, the popover has the keyboard but not always in its view, and Ctrl+Z
    // then does nothing (about one run in five).
    QVERIFY2(fixtures::waitUntil([&] { return isWindowOrDescendant(focusedWindow(), popover); }),
             "the popover did not take the keyboard back from the sheet");
    QVERIFY(clickAt(first, 1));
    const QImage clicked = settledPicture(frame, renamed);
    QVERIFY2(!clicked.isNull(), "a click on an item did not select it alone");
    QVERIFY(keys(popover, {QStringLiteral("ctrl+z")}));
    const bool undone =
        fixtures::waitUntil([&] { return namesIn(folder) == expectedNames(draftName); });
    if (!undone)
        save(grab(frame), QStringLiteral("batchrename-not-undone.png"));
    QVERIFY2(undone, qPrintable(namesIn(folder).join(QLatin1Char(' '))));
    QVERIFY2(filesAre(folder, draftName, &error), qPrintable(error));
    const QImage undonePicture = settledPicture(frame, clicked);
    QVERIFY2(!undonePicture.isNull(), "the view did not show the old names again");
    QVERIFY(save(undonePicture, QStringLiteral("batchrename-undone.png")));

    // Quit leaves the files as the undo left them.
    QVERIFY2(quitFromMenu(m_session, opened->icon, {popover}, &error), qPrintable(error));
    QCOMPARE(namesIn(folder), expectedNames(draftName));
    QVERIFY2(filesAre(folder, draftName, &error), qPrintable(error));
}

QTEST_MAIN(TestBatchRename)
#include "tst_e2e_batchrename.moc"
