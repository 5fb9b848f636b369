// The column view as a new user meets it: in a folder of thirty text files, Ctrl+3 shows the
// columns and a click selects the first file, which is empty. The preview beside the column shows
// the file's icon and facts, not a blank page. Only what a user sees is read: the popover's
// pixels, grabbed from the screen.
#include "Scenario.h"

#include <QTest>

using namespace e2e;

namespace {

// The popover's toolbar above the view, and its path bar and status line below it.
constexpr int ToolbarHeight = 72;
constexpr int PathAndStatusHeight = 52;
// The first column at the default width, and its first row.
constexpr int FirstColumnWidth = 130;
const QPoint FirstRow(50, ToolbarHeight + 10);

// The upper part of the preview beside the first column, inside its edges: where the empty
// file's icon stands.
QImage previewTop(const QImage &popover)
{
    const int viewHeight = popover.height() - ToolbarHeight - PathAndStatusHeight;
    return popover.copy(QRect(FirstColumnWidth + 40, ToolbarHeight + 20,
                              popover.width() - FirstColumnWidth - 80, viewHeight * 2 / 5));
}

} // namespace

class TestColumnLooks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void theEmptyFilesPreviewShowsItsIcon();

private:
    ProgramSession m_session;
};

void TestColumnLooks::initTestCase()
{
    QB_E2E_INIT_SCENARIO();
}

void TestColumnLooks::cleanupTestCase()
{
    m_session.stop();
}

void TestColumnLooks::theEmptyFilesPreviewShowsItsIcon()
{
    QVERIFY(hideSidebarDrawer(m_session));
    const QString folder = QDir(m_session.home()).absoluteFilePath(DefaultFolder);
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(writeFile(folder + QStringLiteral("/file00001.txt"), QByteArray()));
    for (int i = 2; i <= 30; ++i) {
        QVERIFY(writeFile(folder + QStringLiteral("/file%1.txt").arg(i, 5, 10, QLatin1Char('0')),
                          "Quillbox\n"));
    }

    QString error;
    QVERIFY2(m_session.start(QStringLiteral(QB_PROGRAM), &error), qPrintable(error));
    const std::optional<ShownPopover> opened = showPopover(m_session, &error);
    QVERIFY2(opened, qPrintable(error));
    const QRect frame = opened->frame;
    const QImage icons = settledPicture(frame);
    QVERIFY2(!icons.isNull(), "the popover never settled");

    QVERIFY(give({QStringLiteral("ctrl+3")}));
    const QImage columns = settledPicture(frame, icons);
    QVERIFY2(!columns.isNull(), "Ctrl+3 changed nothing");

    // The first file, empty, selected: its preview shows up beside the column.
    QVERIFY(clickAt(frame.topLeft() + FirstRow, 1));
    QImage lastSeen;
    const QImage previewed = settledPicture(
        frame,
        [&columns](const QImage &now) { return now != columns && showsAnything(previewTop(now)); },
        &lastSeen);
    QVERIFY(save(previewed.isNull() ? lastSeen : previewed,
                 QStringLiteral("columnlooks-empty-file.png")));
    QVERIFY2(!previewed.isNull(), "the empty file's preview is blank where its icon belongs");
}

QTEST_MAIN(TestColumnLooks)
#include "tst_e2e_columnlooks.moc"
