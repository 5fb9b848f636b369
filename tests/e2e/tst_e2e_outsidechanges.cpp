// Changes made by another process (this test is one) show in the list view as they happen: a file
// created shows, renamed moves to its new place, removed goes, replaced by a rename shows the new
// file's facts; a shown folder that another process fills with 10,000 files ends up counting
// exactly 10,000 items. The latencies are printed, never judged. Only the screen is read, and the
// disk at the end.
//
// How "exactly 10,000" is read off the screen: the status line counts the folder's items
// ("10000 items"). The program itself draws the reference: a folder that already held 10,000
// files when it was entered, listed in one go. The status line of the folder filled while shown
// must end up the same picture, pixel for pixel; one item more or less changes its text.
#include "Scenario.h"

#include <QElapsedTimer>
#include <QTest>

#include <cstdio>

using namespace e2e;

namespace {

constexpr int StormCount = 10000;
const QLatin1String ReferenceFolder("Reference");
const QLatin1String StormFolder("Storm");
// Rows of the list view in the popover: the middle of the first row's name, and the rows' pitch.
const QPoint FirstRow(90, 98);
constexpr int RowHeight = 19;
// The status line at the popover's foot.
constexpr int StatusHeight = 24;

// The middle of the status line, where its text is.
QRect statusRect(const QRect &frame)
{
    return QRect(frame.x() + frame.width() / 4, frame.bottom() + 1 - StatusHeight,
                 frame.width() / 2, StatusHeight);
}

// The inner band of a row of the list view, on the screen: its text without the row's edges,
// where a focus frame may be drawn.
QRect rowBand(const QRect &frame, int index)
{
    constexpr int Band = 13;
    return QRect(frame.x() + 40, frame.y() + FirstRow.y() - Band / 2 + index * RowHeight,
                 frame.width() - 60, Band);
}

QString stormName(int index)
{
    return QStringLiteral("file-%1.txt").arg(index, 5, 10, QLatin1Char('0'));
}

bool makeFile(const QString &path, const QByteArray &bytes = QByteArray())
{
    QFile file(path);
    return file.open(QIODevice::NewOnly) && file.write(bytes) == bytes.size();
}

qint64 entriesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size();
}

// How long until the screen's picture of `area` is `expected`; -1 when that never happened within
// the wait.
qint64 millisecondsUntilPicture(const QRect &area, const QImage &expected,
                                const QElapsedTimer &since)
{
    qint64 elapsed = -1;
    fixtures::waitUntil([&] {
        if (grab(area) != expected)
            return false;
        elapsed = since.elapsed();
        return true;
    });
    return elapsed;
}

} // namespace

class TestOutsideChanges : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void changesByAnotherProcessShow();

private:
    ProgramSession m_session;
};

void TestOutsideChanges::initTestCase()
{
    QB_E2E_INIT_SCENARIO();
}

void TestOutsideChanges::cleanupTestCase()
{
    m_session.stop();
}

void TestOutsideChanges::changesByAnotherProcessShow()
{
    // The default folder holds a folder of 10,000 files, an empty one and a file.
    QVERIFY(hideSidebarDrawer(m_session));
    QDir folder(QDir(m_session.home()).absoluteFilePath(DefaultFolder));
    const QString reference = folder.absoluteFilePath(ReferenceFolder);
    const QString storm = folder.absoluteFilePath(StormFolder);
    QVERIFY(QDir().mkpath(reference));
    QVERIFY(QDir().mkpath(storm));
    QVERIFY(makeFile(folder.absoluteFilePath(QStringLiteral("Lima.txt")), "lima\n"));
    for (int i = 0; i < StormCount; ++i)
        QVERIFY(makeFile(reference + QLatin1Char('/') + stormName(i)));

    QString error;
    QVERIFY2(m_session.start(QStringLiteral(QB_PROGRAM), &error), qPrintable(error));
    const std::optional<ShownPopover> opened = showPopover(m_session, &error);
    QVERIFY2(opened, qPrintable(error));
    const QString popover = opened->window;
    const QRect frame = opened->frame;
    const QRect status = statusRect(frame);

    // The list view (Ctrl+2), arranged by name (Ctrl+Alt+1), folders on top: Reference, Storm,
    // Lima.txt.
    QVERIFY(keys(popover, {QStringLiteral("ctrl+alt+1"), QStringLiteral("ctrl+2")}));
    const QImage initial = settledPicture(frame);
    QVERIFY2(!initial.isNull(), "the popover never settled");
    // Rows compared by their inner band; row 5 stays empty throughout, its band the picture of an
    // empty row of the same shade as row 3 (the rows alternate).
    const auto row = [&](const QImage &picture, int index) {
        return picture.copy(rowBand(frame, index).translated(-frame.topLeft()));
    };

    // A file created by this process shows, above Lima.txt: a fourth row.
    QElapsedTimer since;
    since.start();
    QVERIFY(makeFile(folder.absoluteFilePath(QStringLiteral("Alpha.txt")), "alpha\n"));
    qint64 shown = -1;
    QVERIFY2(fixtures::waitUntil([&] {
                 const QImage now = grab(frame);
                 if (row(now, 3) == row(now, 5))
                     return false;
                 shown = since.elapsed();
                 return true;
             }),
             "the created file never showed");
    const QImage created = settledPicture(frame);
    QVERIFY(save(created, QStringLiteral("outsidechanges-created.png")));
    QVERIFY(row(created, 3) != row(created, 5));
    QVERIFY2(row(created, 2) != row(initial, 2), "the created file is not above Lima.txt");

    // Renamed, it moves below Lima.txt: the third and fourth rows change, four rows stay.
    since.restart();
    QVERIFY(folder.rename(QStringLiteral("Alpha.txt"), QStringLiteral("Zulu.txt")));
    qint64 moved = -1;
    QVERIFY2(fixtures::waitUntil([&] {
                 const QImage now = grab(frame);
                 if (row(now, 2) == row(created, 2) || row(now, 3) == row(created, 3))
                     return false;
                 moved = since.elapsed();
                 return true;
             }),
             "the renamed file never moved");
    const QImage renamed = settledPicture(frame);
    QVERIFY(save(renamed, QStringLiteral("outsidechanges-renamed.png")));
    QVERIFY2(row(renamed, 3) != row(renamed, 5), "the renamed file is not shown");
    QVERIFY2(row(renamed, 2) == row(initial, 2), "Lima.txt is not back in the third row");

    // Removed, it goes: three rows, the second and third as at the start.
    since.restart();
    QVERIFY(folder.remove(QStringLiteral("Zulu.txt")));
    qint64 gone = -1;
    QVERIFY2(fixtures::waitUntil([&] {
                 const QImage now = grab(frame);
                 if (row(now, 3) != row(now, 5))
                     return false;
                 gone = since.elapsed();
                 return true;
             }),
             "the removed file never went");
    const QImage removed = settledPicture(frame);
    QVERIFY(save(removed, QStringLiteral("outsidechanges-removed.png")));
    QVERIFY(row(removed, 1) == row(initial, 1));
    QVERIFY(row(removed, 2) == row(initial, 2));
    qInfo("another process's file showed after %lld ms, moved after %lld ms, went after %lld ms",
          shown, moved, gone);

    // Saved by another program as editors save, a new file of another size and date renamed over
    // it, Lima.txt's row shows the new file's facts; still three rows.
    const QString lima = folder.absoluteFilePath(QStringLiteral("Lima.txt"));
    const QString staged = folder.absoluteFilePath(QStringLiteral(".Lima.txt.new"));
    QVERIFY(makeFile(staged, QByteArray(20000, 'x')));
    {
        QFile file(staged);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime(QDate(2001, 2, 3), QTime(4, 5)),
                                 QFileDevice::FileModificationTime));
    }
    since.restart();
    QVERIFY(::rename(QFile::encodeName(staged).constData(), QFile::encodeName(lima).constData()) ==
            0);
    qint64 refreshed = -1;
    QVERIFY2(fixtures::waitUntil([&] {
                 if (row(grab(frame), 2) == row(removed, 2))
                     return false;
                 refreshed = since.elapsed();
                 return true;
             }),
             "the row of a file replaced by a rename kept the old file's facts");
    const QImage replaced = settledPicture(frame);
    QVERIFY(save(replaced, QStringLiteral("outsidechanges-replaced.png")));
    QVERIFY(row(replaced, 1) == row(initial, 1));
    QVERIFY(row(replaced, 3) == row(replaced, 5));
    qInfo("a file replaced by a rename showed its new facts after %lld ms", refreshed);

    // The program's own count of a folder listed in one go: "10000 items". The status line may
    // count the folder after its rows show (on a busy machine, well after): each count is read
    // once the line shows a text other than the parent folder's and kept it.
    const QImage parentStatus = replaced.copy(status.translated(-frame.topLeft()));
    QImage seen;
    const auto countOtherThan = [&](const QImage &unlike) {
        return settledPicture(
            status, [&](const QImage &now) { return showsAnything(now) && now != unlike; }, &seen);
    };
    QVERIFY(doubleClickAt(frame.topLeft() + FirstRow));
    const QImage inReference = settledPicture(frame, replaced);
    QVERIFY2(!inReference.isNull(), "a double click did not enter the folder of 10,000 files");
    const QImage referenceStatus = countOtherThan(parentStatus);
    QVERIFY(save(grab(frame), QStringLiteral("outsidechanges-reference.png")));
    if (referenceStatus.isNull())
        save(seen, QStringLiteral("outsidechanges-reference-status.png"));
    QVERIFY2(!referenceStatus.isNull(),
             "the status line never counted the folder of 10,000 files (last seen: "
             "outsidechanges-reference-status.png)");
    QVERIFY(keys(popover, {QStringLiteral("ctrl+bracketleft")}));
    const QImage back = settledPicture(frame, inReference);
    QVERIFY2(!back.isNull(), "Ctrl+[ did not go back");
    QVERIFY2(fixtures::waitUntil([&] { return grab(status) == parentStatus; }),
             "back in the parent folder, the status line did not count its three items again");

    // The empty folder, shown while this process fills it with 10,000 files.
    QVERIFY(doubleClickAt(frame.topLeft() + FirstRow + QPoint(0, RowHeight)));
    const QImage inStorm = settledPicture(frame, back);
    QVERIFY2(!inStorm.isNull(), "a double click did not enter the empty folder");
    const QImage emptyStatus = countOtherThan(parentStatus);
    if (emptyStatus.isNull() || emptyStatus == referenceStatus)
        save(seen, QStringLiteral("outsidechanges-empty-status.png"));
    QVERIFY2(!emptyStatus.isNull(),
             "the status line never counted the empty folder (last seen: "
             "outsidechanges-empty-status.png)");
    QVERIFY2(emptyStatus != referenceStatus,
             "the empty folder counts as many as the full one (outsidechanges-empty-status.png)");
    QElapsedTimer filling;
    filling.start();
    for (int i = 0; i < StormCount; ++i)
        QVERIFY(makeFile(storm + QLatin1Char('/') + stormName(i)));
    const qint64 creating = filling.elapsed();
    since.restart();
    const qint64 counted = millisecondsUntilPicture(status, referenceStatus, since);
    const QImage filled = settledPicture(frame);
    QVERIFY(save(filled, QStringLiteral("outsidechanges-storm.png")));
    QVERIFY2(counted >= 0, "the filled folder never counted as many items as the reference");
    QCOMPARE(filled.copy(status.translated(-frame.topLeft())), referenceStatus);
    qInfo("10,000 files created in %lld ms; counted exactly %lld ms after the last", creating,
          counted);

    // Quit; the disk holds what this process left.
    QVERIFY2(quitFromMenu(m_session, opened->icon, {popover}, &error), qPrintable(error));
    QCOMPARE(entriesIn(storm), qint64(StormCount));
    QCOMPARE(entriesIn(reference), qint64(StormCount));
    QCOMPARE(folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
             QStringList({QStringLiteral("Lima.txt"), ReferenceFolder, StormFolder}));
}

QTEST_MAIN(TestOutsideChanges)
#include "tst_e2e_outsidechanges.moc"
