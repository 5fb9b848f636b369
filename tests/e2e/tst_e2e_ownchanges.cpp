// What the program itself does to a folder shows in the popover as another program's changes do,
// as a new user meets it: a document saved there for the first time (Save As, a new document's
// first save, a rich-text package) is counted by the folder's status line at once; a file pasted
// into a folder listed a moment before ends up showing its whole size; a paste stopped after
// another program deleted the first copy leaves exactly the folder's entries; a folder the
// program cannot read says so, and why, in its pane. Only the screen (and what a screen reader
// reads of it) and the disk are looked at.
#include "ReadThrottle.h"
#include "Scenario.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>

#include <unistd.h>

using namespace e2e;

namespace {

// The paste scenario's reads are held to a pace at which its first file takes about a second and
// a half: long enough for the list to read a partial size, short enough that the copy's own
// writes are all this process's recent changes, which the watcher leaves out. The second file,
// larger, takes long enough to be stopped.
constexpr qint64 ThrottledReadBytesPerSecond = 16 * 1024 * 1024;
constexpr qint64 PastedSize = 24 * 1024 * 1024;
constexpr qint64 StoppedSize = 160 * 1024 * 1024;
// The list view in the popover's body: rows from the first one's middle, their pitch, the band
// a row's texts are drawn in, and where the row's facts (date, size, kind) begin, right of the
// short names used here.
constexpr int FirstRowY = 99;
constexpr int RowPitch = 19;
constexpr int RowLeft = 44;
constexpr int RowRight = 690;
constexpr int FactsLeft = 160;
// The copy window's row: its stop button's middle, from the row's lower right corner.
const QPoint StopFromLowerRight(-24, -32);
constexpr int CopyRowHeight = 69;
// Empty ground of the popover before a view is chosen.
const QPoint EmptyGround(430, 320);

QRect rowBand(const QRect &body, int index, int left = RowLeft)
{
    return QRect(body.x() + left, body.y() + FirstRowY - 6 + index * RowPitch, RowRight - left, 13);
}

bool rowDrawn(const QRect &body, int index)
{
    return showsAnything(grab(rowBand(body, index)));
}

// Exactly `count` rows are drawn.
bool rowsDrawn(const QRect &body, int count)
{
    for (int index = 0; index < count; ++index) {
        if (!rowDrawn(body, index))
            return false;
    }
    return !rowDrawn(body, count);
}

// A click below the rows gives the list the keyboard and selects nothing.
bool focusList(const QRect &body)
{
    return clickAt(QPoint(body.x() + RowLeft + 20, body.y() + FirstRowY + 17 * RowPitch), 1);
}

// Files copied, as a file viewer puts them on the clipboard; this process keeps them there.
void putOnClipboard(const QString &path)
{
    auto *data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(path)});
    QGuiApplication::clipboard()->setMimeData(data);
}

// The popover's status line as a screen reader reads it ("2 items", "1 of 2 selected"); empty
// when none is shown.
QString statusLine(ProgramSession &session)
{
    static const QRegularExpression status(
        QStringLiteral("^(\\d+ items|1 item|\\d+ of \\d+ selected)$"));
    for (const QString &text : session.menus().shownTexts()) {
        if (status.match(text).hasMatch())
            return text;
    }
    return QString();
}

// Waits for the status line to read `expected`; false with `seen` set to what it read last.
bool statusReads(ProgramSession &session, const QString &expected, QString *seen)
{
    return fixtures::waitUntil([&] {
        *seen = statusLine(session);
        return *seen == expected;
    });
}

void setModificationTime(const QString &path)
{
    QFile file(path);
    if (file.open(QIODevice::ReadWrite))
        file.setFileTime(QDateTime(QDate(2020, 1, 2), QTime(3, 4)),
                         QFileDevice::FileModificationTime);
}

// Steps given to whichever window has the keyboard; "type:…" types text.
QStringList typing(const QString &text)
{
    return {QStringLiteral("type:") + text};
}

// A save dialog's file name field, already holding a proposal: replaced by `path`, accepted.
QStringList answerFileDialog(const QString &path)
{
    return {QStringLiteral("ctrl+a"), QStringLiteral("type:") + path, QStringLiteral("Return")};
}

// The window that took the keyboard, other than those in `known`; none when none did.
std::optional<QString> newFocusedWindow(const QStringList &known)
{
    QString focused;
    if (!fixtures::waitUntil([&] {
            focused = focusedWindow();
            return !focused.isEmpty() && !known.contains(focused);
        }))
        return std::nullopt;
    return focused;
}

bool activate(const QString &window)
{
    return xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window}) &&
        fixtures::waitUntil([&] { return focusedWindow() == window; });
}

} // namespace

class TestOwnChanges : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void savedDocumentsAreCountedInTheShownFolder_data();
    void savedDocumentsAreCountedInTheShownFolder();
    void pasteShowsItsWholeSizeAndAStoppedOneLeavesNothing();
    void unreadableFolderSaysWhy();
};

void TestOwnChanges::initTestCase()
{
    QB_E2E_INIT_SCENARIO();
}

void TestOwnChanges::savedDocumentsAreCountedInTheShownFolder_data()
{
    // The steps in the open document's window up to its save dialog.
    QTest::addColumn<QStringList>("steps");
    // What is typed into the save dialog, and the item the save makes of it.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("made");

    QTest::newRow("Save As") << QStringList {QStringLiteral("ctrl+shift+s")}
                             << QStringLiteral("copy.txt") << QStringLiteral("copy.txt");
    QTest::newRow("a new document's first save")
        << QStringList {QStringLiteral("ctrl+n"), QStringLiteral("new")} << QStringLiteral("fresh")
        << QStringLiteral("fresh.txt");
    // Written as a folder beside its place and renamed there.
    QTest::newRow("a new rich-text package's first save")
        << QStringList {QStringLiteral("alt+f"), QStringLiteral("d"), QStringLiteral("new")}
        << QStringLiteral("fresh") << QStringLiteral("fresh.rtfd");
}

// A document saved into the folder the popover shows, while the popover shows it: the status line
// counts the new item, as it counts a file another program makes there.
void TestOwnChanges::savedDocumentsAreCountedInTheShownFolder()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, typed);
    QFETCH(QString, made);

    ProgramSession session;
    QVERIFY(session.prepareHome());
    const QString folder = QDir(session.home()).absoluteFilePath(DefaultFolder);
    QVERIFY(QDir().mkpath(folder));
    const QString notes = folder + QStringLiteral("/notes.txt");
    QVERIFY(writeFile(notes, "First line.\n"));
    QVERIFY(hideSidebarDrawer(session));
    QString error;
    QVERIFY2(session.start(QStringLiteral(QB_PROGRAM), &error), qPrintable(error));
    const std::optional<ShownPopover> opened = showPopover(session, &error);
    QVERIFY2(opened, qPrintable(error));
    QString seen;
    QVERIFY2(statusReads(session, QStringLiteral("1 item"), &seen), qPrintable(seen));

    // The file opened as a second start opens it: handed to the running program.
    QProcess second;
    second.setProcessEnvironment(session.process()->processEnvironment());
    second.start(QStringLiteral(QB_PROGRAM), {notes});
    QVERIFY(second.waitForFinished(ProcessTimeoutMs));
    QCOMPARE(second.exitCode(), 0);
    const std::optional<QString> document = waitForWindowTitled(QStringLiteral("notes.txt"), {});
    QVERIFY2(document, qPrintable(QString::fromLocal8Bit(session.output())));
    QVERIFY(fixtures::waitUntil([&] { return isViewable(*document); }));

    // Saved from the document's window; the popover stays shown meanwhile.
    QVERIFY(activate(*document));
    const QStringList known = visibleWindowsOfClass(ProgramClass);
    QString saving = *document;
    for (const QString &step : steps) {
        if (step == QLatin1String("new")) {
            const std::optional<QString> untitled =
                waitForWindowTitled(QStringLiteral("Untitled"), known);
            QVERIFY2(untitled, "no new document's window");
            QVERIFY(activate(*untitled));
            QVERIFY(
                give(typing(QStringLiteral("New words")) + QStringList {QStringLiteral("ctrl+s")}));
            saving = *untitled;
            continue;
        }
        QVERIFY(give({step}));
    }
    const std::optional<QString> dialog = newFocusedWindow(QStringList(known) << saving);
    QVERIFY2(dialog, "no dialog asked where to save");
    QVERIFY(give(answerFileDialog(folder + QLatin1Char('/') + typed)));
    const QString path = folder + QLatin1Char('/') + made;
    QVERIFY2(fixtures::waitUntil([&] { return QFileInfo::exists(path); }),
             qPrintable(entries(folder).join(QLatin1Char(','))));
    QVERIFY(QFileInfo::exists(notes));

    const bool counted = statusReads(session, QStringLiteral("2 items"), &seen);
    save(grab(opened->frame), QStringLiteral("ownchanges-saved-%1.png").arg(made));
    QVERIFY2(isViewable(opened->window), "the popover closed");
    QVERIFY2(counted, qPrintable(QStringLiteral("the status line reads '%1'").arg(seen)));
}

// A paste into a folder the list showed a moment before, read at a held pace: once the copy is
// done, its row shows the same facts (the same size above all) as a file of the same size and
// date listed there before. Then another program deletes the copy and a second paste of that name
// is stopped part-way: the list shows exactly the folder's three entries, and counts three.
void TestOwnChanges::pasteShowsItsWholeSizeAndAStoppedOneLeavesNothing()
{
    ProgramSession session;
    QVERIFY(session.prepareHome());
    const QString folder = QDir(session.home()).absoluteFilePath(DefaultFolder);
    const QString target = folder + QStringLiteral("/Target");
    QVERIFY(QDir().mkpath(target));
    const QString sources = QDir(session.home()).absoluteFilePath(QStringLiteral("sources"));
    QVERIFY(QDir().mkpath(sources));
    // By name: a.txt, the reference b.bin, c.txt, then the pasted d.bin, drawn in a row of the
    // same shade as b.bin's. (The first row may be drawn as the list's current one.)
    QVERIFY(writeFile(target + QStringLiteral("/a.txt"), "small\n"));
    const QString reference = target + QStringLiteral("/b.bin");
    QVERIFY(writeNoise(reference, PastedSize, 91));
    QVERIFY(writeFile(target + QStringLiteral("/c.txt"), "small\n"));
    const QString big = sources + QStringLiteral("/d.bin");
    QVERIFY(writeNoise(big, PastedSize, 92));
    // The same name, from elsewhere: what the second paste brings.
    QVERIFY(QDir().mkpath(sources + QStringLiteral("/larger")));
    const QString larger = sources + QStringLiteral("/larger/d.bin");
    QVERIFY(writeNoise(larger, StoppedSize, 93));
    setModificationTime(reference);
    setModificationTime(big);
    const QString pasted = target + QStringLiteral("/d.bin");
    const QStringList before = entries(target);

    QVERIFY(session.seedSettings({{ArrangePolicyKey, ArrangeByName}, {SidebarHiddenKey, true}}));
    QString error;
    QVERIFY2(session.start(QStringLiteral(QB_PROGRAM), &error), qPrintable(error));
    const std::optional<ShownPopover> opened = showPopover(session, &error);
    QVERIFY2(opened, qPrintable(error));
    const QRect body = bodyOf(opened->frame);
    const QStringList shown {opened->icon.window, opened->window};
    const QImage icons = settledPicture(body);
    QVERIFY2(!icons.isNull(), "the popover never settled");
    QVERIFY(clickAt(body.topLeft() + EmptyGround, 1));
    QVERIFY(give({QStringLiteral("ctrl+2")}));
    QVERIFY2(!settledPicture(body, icons).isNull(), "the list view did not show");
    QVERIFY2(fixtures::waitUntil([&] { return rowsDrawn(body, 1); }), "Target is not listed");

    ReadThrottle throttle;
    QString noThrottle;
    if (!evictFromCache(big) ||
        !throttle.start(session.process()->processId(), big, ThrottledReadBytesPerSecond,
                        &noThrottle))
        QSKIP(qPrintable(QStringLiteral("a copy cannot be held long enough to watch: ") +
                         noThrottle));

    // Into Target, listed just now.
    QVERIFY(doubleClickAt(QPoint(body.x() + 90, body.y() + FirstRowY)));
    QVERIFY2(fixtures::waitUntil([&] { return rowsDrawn(body, 3); }), "Target was not listed");
    putOnClipboard(big);
    QVERIFY(focusList(body));
    QVERIFY(give({QStringLiteral("ctrl+v")}));
    QVERIFY2(fixtures::waitUntil([&] { return rowDrawn(body, 3); }), "the copy was never drawn");
    QVERIFY2(fixtures::waitUntil(
                 [&] {
                     return QFileInfo(pasted).size() == PastedSize &&
                         !windowTitled(QStringLiteral("Copy"), shown);
                 },
                 std::chrono::seconds(60)),
             qPrintable(entries(target).join(QLatin1Char(','))));
    QVERIFY(focusList(body));
    // The copy's row and the reference's, right of their names: date, size and kind.
    const auto facts = [&](int index) { return grab(rowBand(body, index, FactsLeft)); };
    const bool whole = fixtures::waitUntil([&] { return facts(3) == facts(1); });
    QVERIFY(save(settledPicture(body), QStringLiteral("ownchanges-pasted.png")));
    QVERIFY2(whole, "the pasted file's row does not show the facts of the whole file");
    QVERIFY(rowsDrawn(body, 4));
    QString seen;
    QVERIFY2(statusReads(session, QStringLiteral("4 items"), &seen), qPrintable(seen));

    // Another program deletes the copy; a second paste of it is stopped part-way.
    QVERIFY(QFile::remove(pasted));
    QVERIFY2(fixtures::waitUntil([&] { return rowsDrawn(body, 3); }),
             "the copy another program deleted is still drawn");
    QVERIFY(evictFromCache(larger));
    putOnClipboard(larger);
    QVERIFY(focusList(body));
    QVERIFY(give({QStringLiteral("ctrl+v")}));
    const std::optional<QString> progress = waitForWindowTitled(QStringLiteral("Copy"), shown);
    QVERIFY2(progress, qPrintable(entries(target).join(QLatin1Char(','))));
    QVERIFY2(fixtures::waitUntil([&] { return QFileInfo::exists(pasted) && rowDrawn(body, 3); }),
             "the running copy was never drawn");
    const QRect window = clientArea(*progress);
    QVERIFY(
        clickAt(QPoint(window.right() + 1, window.top() + CopyRowHeight) + StopFromLowerRight, 1));
    QVERIFY2(fixtures::waitUntil(
                 [&] {
                     return !windowTitled(QStringLiteral("Copy"), shown) &&
                         entries(target) == before;
                 },
                 std::chrono::seconds(30)),
             qPrintable(entries(target).join(QLatin1Char(','))));
    QVERIFY(focusList(body));
    const bool exactly = fixtures::waitUntil([&] { return rowsDrawn(body, 3); });
    QVERIFY(save(settledPicture(body), QStringLiteral("ownchanges-stopped.png")));
    QVERIFY2(exactly, "the list does not draw exactly the folder's entries after the stop");
    QVERIFY2(statusReads(session, QStringLiteral("3 items"), &seen), qPrintable(seen));
}

// A folder whose contents the program may not read: entered from the list, its pane says that it
// cannot be read and why, in place of an empty list; back in its parent, nothing is said.
void TestOwnChanges::unreadableFolderSaysWhy()
{
    ProgramSession session;
    QVERIFY(session.prepareHome());
    const QString folder = QDir(session.home()).absoluteFilePath(DefaultFolder);
    const QString locked = folder + QStringLiteral("/Locked");
    QVERIFY(QDir().mkpath(locked));
    QVERIFY(writeFile(locked + QStringLiteral("/inside.txt"), "inside\n"));
    QVERIFY(writeFile(folder + QStringLiteral("/open.txt"), "open\n"));
    QVERIFY(QFile::setPermissions(locked, QFileDevice::Permissions()));
    const auto unlock = qScopeGuard([&] {
        QFile::setPermissions(
            locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    });
    // Root reads every folder whatever its mode: the program then runs without the two
    // capabilities that let it, as root still, but bound by the folder's mode like anyone.
    QString program = QStringLiteral(QB_PROGRAM);
    QStringList arguments;
    if (::geteuid() == 0) {
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        if (setpriv.isEmpty())
            QSKIP("root reads any folder, and setpriv (util-linux) is missing to keep it from it");
        arguments = {QStringLiteral("--bounding-set=-dac_override,-dac_read_search"),
                     QStringLiteral("--inh-caps=-dac_override,-dac_read_search"),
                     QStringLiteral("--"), program};
        program = setpriv;
    }

    QVERIFY(session.seedSettings({{ArrangePolicyKey, ArrangeByName}, {SidebarHiddenKey, true}}));
    QString error;
    QVERIFY2(session.start(program, &error, arguments), qPrintable(error));
    const std::optional<ShownPopover> opened = showPopover(session, &error);
    QVERIFY2(opened, qPrintable(error));
    const QRect body = bodyOf(opened->frame);
    const QImage icons = settledPicture(body);
    QVERIFY2(!icons.isNull(), "the popover never settled");
    QVERIFY(clickAt(body.topLeft() + EmptyGround, 1));
    QVERIFY(give({QStringLiteral("ctrl+2")}));
    QVERIFY2(!settledPicture(body, icons).isNull(), "the list view did not show");
    QVERIFY2(fixtures::waitUntil([&] { return rowsDrawn(body, 2); }), "the folder was not listed");
    const QString message = QStringLiteral("The folder “Locked” can't be read.\n"
                                           "You don't have permission to see its contents.");
    QVERIFY(!session.menus().shownTexts().contains(message));

    // Locked comes first, folders on top.
    QVERIFY(doubleClickAt(QPoint(body.x() + 90, body.y() + FirstRowY)));
    QStringList texts;
    const bool said = fixtures::waitUntil([&] {
        texts = session.menus().shownTexts();
        return texts.contains(message);
    });
    QVERIFY(save(settledPicture(body), QStringLiteral("ownchanges-unreadable.png")));
    QVERIFY2(said, qPrintable(texts.join(QStringLiteral(" | "))));
    QString seen;
    QVERIFY2(statusReads(session, QStringLiteral("0 items"), &seen), qPrintable(seen));

    QVERIFY(give({QStringLiteral("ctrl+bracketleft")}));
    QVERIFY2(statusReads(session, QStringLiteral("2 items"), &seen), qPrintable(seen));
    QVERIFY2(!session.menus().shownTexts().contains(message), "the message stayed");
}

QTEST_MAIN(TestOwnChanges)
#include "tst_e2e_ownchanges.moc"
