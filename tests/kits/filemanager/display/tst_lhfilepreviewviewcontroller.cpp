/*
 * Drives the file preview pane through its public methods and checks the resulting labels, frames,
 * palettes, stored style and open requests. Every test starts from a new folder holding one file
 * with known access and modification times, and from an unset preview style. Most make their pane
 * with makePane, which leaves it hidden so that layouts run only when a test asks for them; two
 * show the pane to check layout on real resizes. Expected frames are computed in y-up coordinates
 * and compared through frameOf. The stored style and the beep handler are process-wide, so cleanup
 * resets both.
 */
#include "support/FolderFixtures.h"
#include "support/TestFolder.h"
#include "support/Wait.h"

#include "filemanager/display/LHFilePreviewViewController.h"
#include "filemanager/model/LHUserDefaults.h"

#include "platform/desktop/PreviewView.h"
#include "platform/desktop/Sound.h"

#include <QAction>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>

using Style = DateFormatter::Style;
using StylePair = QPair<int, int>;

namespace {

const QString StyleKey =
    QLatin1String(LHFilePreviewViewController::QuicklookPreviewStyleDefaultsKey);

LHUserDefaults *defaults()
{
    return LHUserDefaults::standardUserDefaults();
}

// Sets both times in whole seconds; false when the file cannot be changed. The creation time
// cannot be set this way, so tests of it have to be looser.
bool setTimes(const QString &path, const QDateTime &accessed, const QDateTime &modified)
{
    // utimensat takes the access time first and the modification time second.
    const timespec times[2] = {{time_t(accessed.toSecsSinceEpoch()), 0},
                               {time_t(modified.toSecsSinceEpoch()), 0}};
    return ::utimensat(AT_FDCWD, fixtures::native(path).constData(), times, 0) == 0;
}

// The date and time styles as plain integers, a pair that QCOMPARE can compare and that a test
// table can hold.
StylePair stylesOf(const LHFilePreviewViewController &pane)
{
    return {int(pane.dateFormatter()->dateStyle()), int(pane.dateFormatter()->timeStyle())};
}

// The Part's frames are y-up from the pane's bottom left; this is the tests' one conversion of
// Qt's geometry into them.
QRectF frameOf(const QWidget *widget)
{
    // Flips the y axis within the parent: in a pane 700 high, a widget at y 10 with height 320 has
    // its bottom edge at 700 - 10 - 320 = 370. The widget must have a parent.
    const QRect g = widget->geometry();
    return QRectF(g.x(), widget->parentWidget()->height() - g.y() - g.height(), g.width(),
                  g.height());
}

// Keeps the URLs the pane asks to open, in order, so that a test sees a missing or repeated
// request as well as a wrong one.
struct RecordingDelegate : LHFilePreviewViewControllerDelegate
{
    void filePreviewViewControllerRequestedOpenFileForURL(LHFilePreviewViewController *,
                                                          const QUrl &url) override
    {
        requests.append(url);
    }
    QList<QUrl> requests;
};

} // namespace

class TestLHFilePreviewViewController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void styleSettingIsReadWhenThePaneIsMade_data();
    void styleSettingIsReadWhenThePaneIsMade();
    void contextMenuOffersBothStyles();
    void pickingAStyle_data();
    void pickingAStyle();

    void representedObject_data();
    void representedObject();
    void anotherObjectKeepsTheTitle();
    void datesOfTheFile();
    void missingDatesShowNA();

    void narrowPaneShortensStepByStep();
    void wideningGrowsOneStepPerLayout();
    void longerFormatThatDoesNotFitFallsBackAtOnce_data();
    void longerFormatThatDoesNotFitFallsBackAtOnce();
    void layoutFollowsThePartsFrames();
    void tallPaneGrowsThePreviewInSteps_data();
    void tallPaneGrowsThePreviewInSteps();
    void resizingTheShownViewLaysItOut();
    void paneShownBeforeAnyObject();

    void openFollowsTheFile_data();
    void openFollowsTheFile();
    void openWithoutAFile();

    void darkMode_data();
    void darkMode();
    void darkLabelsTakeTheBackgroundTheyAreShownOn();

private:
    // A pane whose view is loaded, `width` × `height`, showing `object`; not shown on screen, so
    // that only the layouts a test asks for run.
    std::unique_ptr<LHFilePreviewViewController> makePane(const QVariant &object, int width = 400,
                                                          int height = 600);
    // The width at which the dates of `pane`, written in `candidate` styles, just fit when the
    // column is placed for the dates as they are now written.
    static qreal widthNeeded(LHFilePreviewViewController &pane, StylePair candidate);

    // Replaced before each test, because some tests rename or remove the file in it.
    std::unique_ptr<fixtures::TestFolder> m_dir;
    QString m_file;
};

void TestLHFilePreviewViewController::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    // Texts and their widths as an English reader sees them.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

// Runs before each test and each data row, so a row never sees the style or the renamed file that
// an earlier one left.
void TestLHFilePreviewViewController::init()
{
    defaults()->removeObjectForKey(StyleKey);
    m_dir = std::make_unique<fixtures::TestFolder>();
    QVERIFY(m_dir->isValid());
    m_file = m_dir->path(QStringLiteral("Holiday.jpg"));
    QVERIFY(m_dir->file(QStringLiteral("Holiday.jpg"), "not really a picture"));
    // The two times lie in different years, so a label showing the wrong one is noticed. Both are
    // local times, as are the texts expected later.
    QVERIFY(setTimes(m_file, QDateTime(QDate(1999, 12, 31), QTime(23, 58)),
                     QDateTime(QDate(2001, 2, 3), QTime(4, 5))));
}

void TestLHFilePreviewViewController::cleanup()
{
    // The tests' handlers refer to a counter on their own stack, so none may stay installed after
    // the test returns, even when it fails halfway.
    platform::setBeepHandlerForTesting({});
    defaults()->removeObjectForKey(StyleKey);
}

// The object is set before view() is first called, so the view loads with it already known.
// Resizing a hidden widget does not deliver its resize event until it is shown, which keeps the
// layouts under the test's control.
std::unique_ptr<LHFilePreviewViewController>
TestLHFilePreviewViewController::makePane(const QVariant &object, int width, int height)
{
    auto pane = std::make_unique<LHFilePreviewViewController>();
    pane->setRepresentedObject(object);
    pane->view()->resize(width, height);
    return pane;
}

// Solves for W in: left edge of the date column plus the widest date equals W. With a caption 80
// wide, a creation date now 200 wide and a widest candidate of 300, the result is 2 * (50 - 100 +
// 300) = 500. In a pane of 500 the column is centred at 300, starts at 200 and its widest date
// ends at 500.
qreal TestLHFilePreviewViewController::widthNeeded(LHFilePreviewViewController &pane,
                                                   StylePair candidate)
{
    // The column's centre lies at W / 2 + caption / 1.6 and its left edge half the creation
    // date's present width left of that; the widest date must end by W.
    const qreal caption = pane.createdTitleLabel()->width();
    // Read before the labels are rewritten, since the column is placed by the creation date's
    // present width and not by the candidate's.
    const qreal halfCreation = pane.creationDateDisplayLabel()->width() / 2.0;
    const StylePair present = stylesOf(pane);
    pane.formatDateInformationLabelsWithDateStyle(Style(candidate.first), Style(candidate.second));
    const qreal widest = std::max({pane.creationDateDisplayLabel()->width(),
                                   pane.modifiedDateDisplayLabel()->width(),
                                   pane.lastOpenedDateDisplayLabel()->width()});
    // Puts the present format back, so that measuring a candidate leaves the pane as it was and
    // several can be measured in a row.
    pane.formatDateInformationLabelsWithDateStyle(Style(present.first), Style(present.second));
    return 2 * (caption / 1.6 - halfCreation + widest);
}

// An invalid QVariant stands for a setting that is absent. Only 0 and 1 are styles; another number
// or a text gives style 1, and 1 then replaces the stored value. An absent setting also gives 1
// but stays absent.
void TestLHFilePreviewViewController::styleSettingIsReadWhenThePaneIsMade_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<unsigned>("style");
    QTest::addColumn<QVariant>("storedAfter");
    QTest::newRow("absent: compact, nothing written") << QVariant() << 1u << QVariant();
    QTest::newRow("normal") << QVariant(qint64(0)) << 0u << QVariant(qint64(0));
    QTest::newRow("compact") << QVariant(qint64(1)) << 1u << QVariant(qint64(1));
    QTest::newRow("5: compact, written back") << QVariant(qint64(5)) << 1u << QVariant(qint64(1));
    QTest::newRow("-1: compact, written back") << QVariant(qint64(-1)) << 1u << QVariant(qint64(1));
    QTest::newRow("text: compact, written back")
        << QVariant(QStringLiteral("big")) << 1u << QVariant(qint64(1));
}

void TestLHFilePreviewViewController::styleSettingIsReadWhenThePaneIsMade()
{
    QFETCH(QVariant, stored);
    QFETCH(unsigned, style);
    QFETCH(QVariant, storedAfter);
    defaults()->setObjectForKey(stored, StyleKey);

    LHFilePreviewViewController pane;
    // Checked before the view is loaded, which shows that the constructor reads the setting.
    QCOMPARE(pane.qlPreviewStyle(), style);
    const QVariant after = defaults()->objectForKey(StyleKey);
    // Presence is compared apart from the value, because an absent setting converts to 0 and would
    // pass for the normal style.
    QCOMPARE(after.isValid(), storedAfter.isValid());
    if (after.isValid())
        QCOMPARE(after.toLongLong(), storedAfter.toLongLong());
    // Loads the view; the preview view inside it must take the style that was read earlier.
    pane.view();
    QCOMPARE(unsigned(pane.previewView()->style()), style);
    QVERIFY(!pane.previewView()->shouldCloseWithWindow());
}

// Each item carries its style number as data, which is what the action handler goes by, so the
// numbers matter as much as the texts and their order.
void TestLHFilePreviewViewController::contextMenuOffersBothStyles()
{
    // Style 0 is not the default, so the check mark on the second item must come from the setting.
    defaults()->setIntegerForKey(0, StyleKey);
    const auto pane = makePane(QUrl::fromLocalFile(m_file));
    QMenu *menu = pane->previewView()->menu();
    QVERIFY(menu);
    QCOMPARE(menu, pane->contextMenu());
    const QList<QAction *> items = menu->actions();
    QCOMPARE(items.size(), 2);
    QCOMPARE(items[0]->text(), QStringLiteral("Compact Preview"));
    QCOMPARE(items[0]->data().toUInt(), 1u);
    QVERIFY(!items[0]->isChecked());
    QCOMPARE(items[1]->text(), QStringLiteral("Normal Preview"));
    QCOMPARE(items[1]->data().toUInt(), 0u);
    QVERIFY(items[1]->isChecked());
    for (QAction *item : items)
        QVERIFY(item->shortcut().isEmpty());
}

// A change is expected only when the tag is a known style that differs from the present one. The
// last row has tag 2, which is no style and must leave everything alone.
void TestLHFilePreviewViewController::pickingAStyle_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<unsigned>("tag");
    QTest::addColumn<bool>("changes");
    QTest::newRow("compact when compact") << QVariant() << 1u << false;
    QTest::newRow("normal when normal") << QVariant(qint64(0)) << 0u << false;
    QTest::newRow("normal when compact") << QVariant() << 0u << true;
    QTest::newRow("compact when normal") << QVariant(qint64(0)) << 1u << true;
    QTest::newRow("no such style") << QVariant() << 2u << false;
}

// Picking another style replaces the whole preview view, so the test records what the old one had
// (place, item and menu) and expects the new one to take it over. Picking the present style must
// keep the very same view.
void TestLHFilePreviewViewController::pickingAStyle()
{
    QFETCH(QVariant, stored);
    QFETCH(unsigned, tag);
    QFETCH(bool, changes);
    defaults()->setObjectForKey(stored, StyleKey);
    const auto pane = makePane(QUrl::fromLocalFile(m_file));
    const unsigned before = pane->qlPreviewStyle();
    // Lays the pane out first, so that the frame to be carried over is a real one.
    pane->relayoutInterface();
    // Becomes null once the old view is deleted, which the wait near the end relies on.
    QPointer<platform::PreviewView> old = pane->previewView();
    const QRect frame = old->geometry();
    const platform::PreviewItemPtr item = old->previewItem();
    QVERIFY(item);

    // An action that is not in the pane's menu: the tag in its data is enough to choose the style.
    QAction menuItem;
    menuItem.setData(tag);
    pane->toggleQuicklookPreviewDisplayModeAction(&menuItem);

    platform::PreviewView *now = pane->previewView();
    if (!changes) {
        QCOMPARE(pane->qlPreviewStyle(), before);
        QCOMPARE(now, old.data());
        // Where the setting was absent it must still be absent: a pick that changes nothing writes
        // nothing.
        QCOMPARE(defaults()->objectForKey(StyleKey).isValid(), stored.isValid());
        QCOMPARE(now->previewItem(), item);
        return;
    }
    QCOMPARE(pane->qlPreviewStyle(), tag);
    QCOMPARE(defaults()->objectForKey(StyleKey).toLongLong(), qint64(tag));
    QVERIFY(now != old.data());
    QCOMPARE(unsigned(now->style()), tag);
    QCOMPARE(now->parentWidget(), pane->view());
    QCOMPARE(now->geometry(), frame);
    // The same item object, not another one made for the same file.
    QCOMPARE(now->previewItem(), item);
    QVERIFY(!now->shouldCloseWithWindow());
    QCOMPARE(now->menu(), pane->contextMenu());
    // Exactly the picked item is checked, although the action that triggered the change was not
    // one of these.
    for (QAction *action : pane->contextMenu()->actions())
        QCOMPARE(action->isChecked(), action->data().toUInt() == tag);
    // The old view is closed and goes.
    QVERIFY(fixtures::waitUntil([&] { return old.isNull(); }));

    // A pane made now starts in the picked style.
    LHFilePreviewViewController next;
    QCOMPARE(next.qlPreviewStyle(), tag);
}

void TestLHFilePreviewViewController::representedObject_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("showsFile");
    QTest::newRow("browser item") << "item"
                                  << "Holiday.jpg" << true;
    QTest::newRow("file URL") << "url"
                              << "Holiday.jpg" << true;
    QTest::newRow("nil") << "nil"
                         << "Loading..." << false;
}

// A browser item and a plain file URL must lead to the same title, preview item and file
// reference; nil leaves the loading title and no file.
void TestLHFilePreviewViewController::representedObject()
{
    QFETCH(QString, kind);
    QFETCH(QString, title);
    QFETCH(bool, showsFile);
    const QUrl url = QUrl::fromLocalFile(m_file);
    QVariant object;
    if (kind == QLatin1String("item"))
        object = QVariant::fromValue(LHFileURLImageBrowserItem::itemWithFileURL(url));
    else if (kind == QLatin1String("url"))
        object = url;

    // Set before and after the view is loaded: both show it.
    for (const bool beforeLoading : {true, false}) {
        // A new pane for each order, so that the second pass cannot pass on what the first one
        // set.
        LHFilePreviewViewController pane;
        if (beforeLoading)
            pane.setRepresentedObject(object);
        pane.view()->resize(400, 600);
        if (!beforeLoading)
            pane.setRepresentedObject(object);
        QCOMPARE(pane.titleLabel()->text(), title);
        // A file name may contain characters that look like markup; as plain text it is shown
        // letter by letter.
        QCOMPARE(pane.titleLabel()->textFormat(), Qt::PlainText);
        const platform::PreviewItemPtr item = pane.previewView()->previewItem();
        QCOMPARE(bool(item), showsFile);
        QCOMPARE(pane.fileRefURLForPreview().isValid(), showsFile);
        if (showsFile) {
            QCOMPARE(item->previewItemURL(), url);
            QCOMPARE(pane.fileRefURLForPreview().fileURL, url);
        }
        // The formatter is made for the first object shown, with the longest format.
        if (showsFile)
            QCOMPARE(stylesOf(pane), StylePair(Style::FullStyle, Style::ShortStyle));
    }
}

// 42 is neither nil, a URL nor a browser item. Unlike nil it does not bring back the loading
// title: the old title stays while the preview item, the file reference and the dates go.
void TestLHFilePreviewViewController::anotherObjectKeepsTheTitle()
{
    const auto pane = makePane(QUrl::fromLocalFile(m_file));
    pane->setRepresentedObject(QVariant(42));
    QCOMPARE(pane->titleLabel()->text(), QStringLiteral("Holiday.jpg"));
    QVERIFY(!pane->previewView()->previewItem());
    QVERIFY(!pane->fileRefURLForPreview().isValid());
    QCOMPARE(pane->lastOpenedDateDisplayLabel()->text(), QStringLiteral("N/A"));
}

// Checks the dates twice: as values read from the file, then as the texts written for them, first
// in the format a new pane starts with and then in formats set directly. The expected texts depend
// on the US English locale set in initTestCase.
void TestLHFilePreviewViewController::datesOfTheFile()
{
    const auto pane = makePane(QUrl::fromLocalFile(m_file));
    const auto dates = pane->fileInformationDates();
    QCOMPARE(dates.contentModificationDate, QDateTime(QDate(2001, 2, 3), QTime(4, 5)));
    QCOMPARE(dates.contentAccessDate, QDateTime(QDate(1999, 12, 31), QTime(23, 58)));
    // The first format is the longest: the full date with its weekday and a short time.
    QCOMPARE(pane->modifiedDateDisplayLabel()->text(),
             QStringLiteral("Saturday, February 3, 2001, 4:05 AM"));
    QCOMPARE(pane->lastOpenedDateDisplayLabel()->text(),
             QStringLiteral("Friday, December 31, 1999, 11:58 PM"));
    // The creation date is the birth time where the file system keeps one.
    const QString created = pane->creationDateDisplayLabel()->text();
    // The test cannot set the creation time, so only the year is looked for. The file was made in
    // init, just before this test.
    QVERIFY2(created == QStringLiteral("N/A") ||
                 created.contains(QString::number(QDate::currentDate().year())),
             qPrintable(created));

    // Each format as its style names it.
    const struct
    {
        Style date, time;
        const char *text;
    } formats[] = {
        {Style::MediumStyle, Style::ShortStyle, "Feb 3, 2001, 4:05 AM"},
        {Style::ShortStyle, Style::ShortStyle, "2/3/01, 4:05 AM"},
        {Style::ShortStyle, Style::NoStyle, "2/3/01"},
        {Style::LongStyle, Style::NoStyle, "February 3, 2001"},
    };
    // Going through the formats out of order of length shows that setting one does not depend on
    // the one before.
    for (const auto &format : formats) {
        pane->formatDateInformationLabelsWithDateStyle(format.date, format.time);
        QCOMPARE(pane->modifiedDateDisplayLabel()->text(), QString::fromLatin1(format.text));
    }
    // The three dates line up on the creation date's x.
    const int x = pane->creationDateDisplayLabel()->x();
    // The labels differ in width, so equal x positions mean a left-aligned column.
    QCOMPARE(pane->modifiedDateDisplayLabel()->x(), x);
    QCOMPARE(pane->lastOpenedDateDisplayLabel()->x(), x);
}

void TestLHFilePreviewViewController::missingDatesShowNA()
{
    const auto pane = makePane(QUrl::fromLocalFile(m_file));
    auto dates = pane->fileInformationDates();
    // An invalid QDateTime stands for a date the file does not have.
    dates.contentAccessDate = QDateTime();
    pane->setFileInformationDates(dates);
    // Writes the labels again from the changed dates. Only the missing one may turn to N/A; the
    // modification date must still show its year.
    pane->formatDateInformationLabelsWithDateStyle(Style::FullStyle, Style::ShortStyle);
    QCOMPARE(pane->lastOpenedDateDisplayLabel()->text(), QStringLiteral("N/A"));
    QVERIFY(pane->modifiedDateDisplayLabel()->text().contains(QStringLiteral("2001")));

    // A file that is gone has no dates at all.
    QVERIFY(QFile::remove(m_file));
    // Setting the same URL again makes the pane look at the file anew and find no dates.
    pane->setRepresentedObject(QUrl::fromLocalFile(m_file));
    for (QLabel *label : {pane->creationDateDisplayLabel(), pane->modifiedDateDisplayLabel(),
                          pane->lastOpenedDateDisplayLabel()})
        QCOMPARE(label->text(), QStringLiteral("N/A"));
}

// At 120 wide even the shortest format is too wide, so each layout goes one step down: full,
// medium, short with time, short without time. The last step is expected twice, because there is
// nothing shorter to go to.
void TestLHFilePreviewViewController::narrowPaneShortensStepByStep()
{
    const auto pane = makePane(QUrl::fromLocalFile(m_file), 120, 600);
    QCOMPARE(stylesOf(*pane), StylePair(Style::FullStyle, Style::ShortStyle));
    const QList<StylePair> expected = {
        {Style::MediumStyle, Style::ShortStyle},
        {Style::ShortStyle, Style::ShortStyle},
        {Style::ShortStyle, Style::NoStyle},
        {Style::ShortStyle, Style::NoStyle},
    };
    for (const StylePair &step : expected) {
        pane->doRelayoutInterfaceWithProposedHeightOfPreviewImage(300);
        QCOMPARE(stylesOf(*pane), step);
    }
    // A style outside the steps gets a short time and keeps its date.
    pane->formatDateInformationLabelsWithDateStyle(Style::LongStyle, Style::NoStyle);
    // Long without a time is not one of the steps. The layout does not guess a neighbour for it:
    // it switches the time on and leaves the date style, from where later layouts would start.
    pane->doRelayoutInterfaceWithProposedHeightOfPreviewImage(300);
    QCOMPARE(stylesOf(*pane), StylePair(Style::LongStyle, Style::ShortStyle));
}

// Growing is also one step per layout, but by a different path: from the short date without time
// it goes straight to medium with time and never stops at short with time. The last step repeats
// because the full format is the longest.
void TestLHFilePreviewViewController::wideningGrowsOneStepPerLayout()
{
    const auto pane = makePane(QUrl::fromLocalFile(m_file), 120, 600);
    // Three layouts take the pane from the full format down to the short date without time, the
    // start for the growing below.
    for (int i = 0; i < 3; ++i)
        pane->doRelayoutInterfaceWithProposedHeightOfPreviewImage(300);
    QCOMPARE(stylesOf(*pane), StylePair(Style::ShortStyle, Style::NoStyle));

    // Wide enough for the full format, so only the one-step rule holds the growth back.
    pane->view()->resize(1600, 600);
    const QList<StylePair> expected = {
        {Style::MediumStyle, Style::ShortStyle},
        {Style::FullStyle, Style::ShortStyle},
        {Style::FullStyle, Style::ShortStyle},
    };
    for (const StylePair &step : expected) {
        pane->doRelayoutInterfaceWithProposedHeightOfPreviewImage(300);
        QCOMPARE(stylesOf(*pane), step);
        QVERIFY(pane->doDateDisplayLabelsFit());
    }
}

// Each row gives the present format, the longer one a layout would try, and the format left
// afterwards. The present format need not come back: see the second row.
void TestLHFilePreviewViewController::longerFormatThatDoesNotFitFallsBackAtOnce_data()
{
    QTest::addColumn<StylePair>("from");
    QTest::addColumn<StylePair>("longer");
    QTest::addColumn<StylePair>("after");
    QTest::newRow("short date stays without time")
        << StylePair(Style::ShortStyle, Style::NoStyle)
        << StylePair(Style::MediumStyle, Style::ShortStyle)
        << StylePair(Style::ShortStyle, Style::NoStyle);
    // After trying medium the layout goes back to the short date without time, even though the
    // pane has room for the time it showed before.
    QTest::newRow("short date loses its time") << StylePair(Style::ShortStyle, Style::ShortStyle)
                                               << StylePair(Style::MediumStyle, Style::ShortStyle)
                                               << StylePair(Style::ShortStyle, Style::NoStyle);
    QTest::newRow("medium date keeps its time") << StylePair(Style::MediumStyle, Style::ShortStyle)
                                                << StylePair(Style::FullStyle, Style::ShortStyle)
                                                << StylePair(Style::MediumStyle, Style::ShortStyle);
}

// The failed attempt and the fall back happen within one layout, so a format that does not fit is
// never left showing, and the result stays the same from one layout to the next.
void TestLHFilePreviewViewController::longerFormatThatDoesNotFitFallsBackAtOnce()
{
    QFETCH(StylePair, from);
    QFETCH(StylePair, longer);
    QFETCH(StylePair, after);
    const auto pane = makePane(QUrl::fromLocalFile(m_file), 400, 600);
    pane->formatDateInformationLabelsWithDateStyle(Style(from.first), Style(from.second));
    // Halfway between the width the present format needs and the one the longer one needs.
    const qreal fits = widthNeeded(*pane, from);
    // Measured while the present format is still showing, so both widths assume the column as it
    // is placed now.
    const qreal tooNarrow = widthNeeded(*pane, longer);
    // The pane gets the middle of the two widths, so a gap above 20 leaves over 10 pixels on
    // either side and rounding cannot decide the outcome. Needing 500 and 600, for example, gives
    // a pane of 550.
    QVERIFY2(tooNarrow - fits > 20, "the two formats must differ clearly in width");
    pane->view()->resize(int((fits + tooNarrow) / 2), 600);

    // More than one layout, to catch a pane that swaps between the two formats each time it is
    // laid out.
    for (int layout = 0; layout < 3; ++layout) {
        pane->doRelayoutInterfaceWithProposedHeightOfPreviewImage(300);
        QCOMPARE(stylesOf(*pane), after);
        QVERIFY(pane->doDateDisplayLabelsFit());
    }
}

// Recomputes the frames from the top down, each from the one above: preview, title, button,
// creation date, then the captions and the other dates. Label sizes are taken from the widgets,
// since they depend on the font; only the positions are predicted. A change in one formula
// therefore moves everything under it.
void TestLHFilePreviewViewController::layoutFollowsThePartsFrames()
{
    const int W = 400;
    const int V = 700;
    const qreal H = 320;
    const auto pane = makePane(QUrl::fromLocalFile(m_file), W, V);
    pane->doRelayoutInterfaceWithProposedHeightOfPreviewImage(H);

    // Every frame as the Part gives it, y-up, checked to the pixel they are rounded to.
    const auto near = [](const QRectF &actual, const QRectF &expected) {
        // One pixel of slack in each value, as widgets have whole pixels while the formulas give
        // fractions.
        return std::abs(actual.x() - expected.x()) <= 1 &&
            std::abs(actual.y() - expected.y()) <= 1 &&
            std::abs(actual.width() - expected.width()) <= 1 &&
            std::abs(actual.height() - expected.height()) <= 1;
    };
    // A rectangle from its centre, because several of the formulas place centres and not corners.
    const auto centred = [](const QSizeF &size, qreal cx, qreal cy) {
        return QRectF(cx - size.width() / 2, cy - size.height() / 2, size.width(), size.height());
    };
    // Prints the widget with both frames on a mismatch, since QVERIFY by itself would only report
    // that the call was false.
    const auto check = [&](const QWidget *widget, const QRectF &expected) {
        const QRectF actual = frameOf(widget);
        if (!near(actual, expected)) {
            qWarning() << widget << "at" << actual << "expected" << expected;
            return false;
        }
        return true;
    };

    // With these numbers the preview's bottom edge is at 700 - 320 - 10 = 370 and it is 395 wide.
    const QRectF preview(5, V - H - 10, W - 5, H);
    QVERIFY(check(pane->previewView(), preview));
    // In Qt's own terms: 10 below the top, 5 from the left, to the right edge.
    QCOMPARE(pane->previewView()->geometry(), QRect(5, 10, W - 5, int(H)));

    const QSizeF titleSize = pane->titleLabel()->size();
    // The title's centre is one title height under the preview. A title 20 high is centred at 350
    // and reaches up to 360, which leaves a gap of half its height.
    const QRectF title = centred(titleSize, W / 2.0, V - H - 10 - titleSize.height());
    QVERIFY(check(pane->titleLabel(), title));

    const QSizeF buttonSize = pane->openFileButton()->size();
    // Centred on the preview, at 5 + 395 / 2 = 202.5, and not on the pane's middle at 200 like the
    // title. Its top edge lies 3 under the title.
    const QRectF button =
        centred(buttonSize, preview.center().x(), title.y() - (buttonSize.height() / 2 + 3));
    QVERIFY(check(pane->openFileButton(), button));

    const QSizeF captionSize = pane->createdTitleLabel()->size();
    const QSizeF creationSize = pane->creationDateDisplayLabel()->size();
    // The centre is moved right of the middle by the caption's width divided by 1.6, to leave room
    // for the captions: a caption 80 wide puts it at 200 + 50 = 250. Both coordinates of the
    // centre are rounded down before the size is applied.
    const QRectF creation = centred(creationSize, std::floor(W / 2.0 + captionSize.width() / 1.6),
                                    std::floor(button.y() - creationSize.height() / 2));
    // The left edge is rounded down again, and this one value is the x of all three dates.
    const qreal dateX = std::floor(creation.x());
    QVERIFY(check(pane->creationDateDisplayLabel(),
                  QRectF(QPointF(dateX, creation.y()), creationSize)));

    // Ends 5 left of the creation date and shares its bottom edge.
    const QRectF createdCaption(creation.x() - captionSize.width() - 5, creation.y(),
                                captionSize.width(), captionSize.height());
    QVERIFY(check(pane->createdTitleLabel(), createdCaption));
    const QSizeF modifiedSize = pane->modifiedTitleLabel()->size();
    // Centred under the first caption, with its top edge 3 below that caption's bottom.
    const QRectF modifiedCaption = centred(modifiedSize, createdCaption.center().x(),
                                           createdCaption.y() - modifiedSize.height() / 2 - 3);
    QVERIFY(check(pane->modifiedTitleLabel(), modifiedCaption));
    const QSizeF lastSize = pane->lastOpenedTitleLabel()->size();
    // Shifted left by the difference in width, so its right edge meets the first caption's: 100
    // wide against 80, it starts 20 further left.
    const QRectF lastCaption(createdCaption.x() - (lastSize.width() - captionSize.width()),
                             modifiedCaption.y() - lastSize.height() - 3, lastSize.width(),
                             lastSize.height());
    QVERIFY(check(pane->lastOpenedTitleLabel(), lastCaption));
    // The captions' right edges line up.
    QVERIFY(std::abs(frameOf(pane->lastOpenedTitleLabel()).right() -
                     frameOf(pane->createdTitleLabel()).right()) <= 1);

    // A date shares its caption's bottom edge, not its centre, so the heights of the two may
    // differ.
    QVERIFY(check(
        pane->modifiedDateDisplayLabel(),
        QRectF(QPointF(dateX, modifiedCaption.y()), pane->modifiedDateDisplayLabel()->size())));
    QVERIFY(
        check(pane->lastOpenedDateDisplayLabel(),
              QRectF(QPointF(dateX, lastCaption.y()), pane->lastOpenedDateDisplayLabel()->size())));
}

// The heights are chosen to cover panes with little room to grow as well as ones where the preview
// takes many steps.
void TestLHFilePreviewViewController::tallPaneGrowsThePreviewInSteps_data()
{
    QTest::addColumn<int>("height");
    QTest::newRow("short") << 260;
    QTest::newRow("medium") << 600;
    QTest::newRow("tall") << 1000;
    QTest::newRow("very tall") << 2400;
}

// Predicts the preview's height with the same loop on plain numbers, then compares it with what
// relayoutInterface gives. The loop starts from half the pane's height.
void TestLHFilePreviewViewController::tallPaneGrowsThePreviewInSteps()
{
    QFETCH(int, height);
    const auto pane = makePane(QUrl::fromLocalFile(m_file), 400, height);
    // What lies under the preview is as high whatever the preview's height.
    pane->doRelayoutInterfaceWithProposedHeightOfPreviewImage(height / 2.0);
    // From the preview's bottom edge down to the last date's bottom edge. It has to be measured,
    // as it depends on the font.
    const qreal below =
        frameOf(pane->previewView()).y() - frameOf(pane->lastOpenedDateDisplayLabel()).y();

    // The Part's loop, on the numbers: grow by 20 while more than 40 is left under the last
    // date, never to within 20 of the full height.
    qreal expected = height / 2.0;
    // With a height of 600 and 120 below, the preview starts at 300 with 170 left and grows until
    // 440, where 30 is left. With a height of 260 it starts at 130 with nothing left and does not
    // grow.
    while (height - expected - 10 - below > 40 && expected + 20 < height - 20)
        expected += 20;

    pane->relayoutInterface();
    const QRectF preview = frameOf(pane->previewView());
    QVERIFY2(std::abs(preview.height() - expected) <= 1,
             qPrintable(QStringLiteral("%1 != %2").arg(preview.height()).arg(expected)));
    QVERIFY(preview.height() < height - 20);
    const qreal room = frameOf(pane->lastOpenedDateDisplayLabel()).y();
    // Either little room is left, or the preview stopped short of the full height.
    QVERIFY(room <= 41 || expected + 20 >= height - 20);
}

// Here nobody calls a layout method: showing and resizing the view must be enough.
void TestLHFilePreviewViewController::resizingTheShownViewLaysItOut()
{
    const auto pane = makePane(QUrl::fromLocalFile(m_file), 400, 600);
    pane->view()->show();
    QVERIFY(QTest::qWaitForWindowExposed(pane->view()));
    QCOMPARE(pane->previewView()->geometry().topLeft(), QPoint(5, 10));
    QCOMPARE(pane->previewView()->width(), 395);

    pane->view()->resize(150, 800);
    // Retried, because the new size of a shown window may take effect only after events are
    // handled. The expected width is 150 less the left margin of 5.
    QTRY_COMPARE(pane->previewView()->width(), 145);
    // More than half of the new height of 800, so the resize ran the growing layout and not just a
    // single one at half height.
    QVERIFY(frameOf(pane->previewView()).height() > 400);
    // Narrow: the layouts of the resize shortened the dates.
    QVERIFY(stylesOf(*pane) != StylePair(Style::FullStyle, Style::ShortStyle));
}

void TestLHFilePreviewViewController::paneShownBeforeAnyObject()
{
    // As a host does: the pane is on screen, and laid out, before it is told what to show.
    LHFilePreviewViewController pane;
    pane.view()->resize(300, 500);
    pane.view()->show();
    QVERIFY(QTest::qWaitForWindowExposed(pane.view()));
    // Forces a layout at a width where dates would have to be shortened, while there is still no
    // file to take dates from.
    pane.view()->resize(120, 500);
    QTRY_COMPARE(pane.previewView()->width(), 115);
    QCOMPARE(pane.titleLabel()->text(), QStringLiteral("Loading..."));

    pane.setRepresentedObject(QUrl::fromLocalFile(m_file));
    // The object arrives in a view that is already showing, and its title and dates must appear
    // without another resize.
    QCOMPARE(pane.titleLabel()->text(), QStringLiteral("Holiday.jpg"));
    QVERIFY(pane.modifiedDateDisplayLabel()->text().contains(QStringLiteral("2001")));
}

// A renamed file is opened under its new name. A removed one cannot be found again, so the request
// carries the URL it had.
void TestLHFilePreviewViewController::openFollowsTheFile_data()
{
    QTest::addColumn<bool>("asItem");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("opened");
    QTest::newRow("URL, unchanged") << false << ""
                                    << "Holiday.jpg";
    QTest::newRow("URL, renamed") << false << "rename"
                                  << "Beach.jpg";
    QTest::newRow("URL, removed") << false << "remove"
                                  << "Holiday.jpg";
    QTest::newRow("item, renamed") << true << "rename"
                                   << "Beach.jpg";
    QTest::newRow("item, removed") << true << "remove"
                                   << "Holiday.jpg";
}

void TestLHFilePreviewViewController::openFollowsTheFile()
{
    QFETCH(bool, asItem);
    QFETCH(QString, change);
    QFETCH(QString, opened);
    const QUrl url = QUrl::fromLocalFile(m_file);
    const auto pane =
        makePane(asItem ? QVariant::fromValue(LHFileURLImageBrowserItem::itemWithFileURL(url))
                        : QVariant(url));
    RecordingDelegate delegate;
    pane->setDelegate(&delegate);
    // The change is made behind the pane's back, after it was given the file, so it has to find
    // the new name by itself when the button is clicked.
    if (change == QLatin1String("rename"))
        QVERIFY(fixtures::renamePath(m_file, m_dir->path(QStringLiteral("Beach.jpg"))));
    else if (change == QLatin1String("remove"))
        QVERIFY(QFile::remove(m_file));

    int beeps = 0;
    platform::setBeepHandlerForTesting([&] { ++beeps; });
    QTest::mouseClick(pane->openFileButton(), Qt::LeftButton);
    // Comparing the whole list also rules out a second request from one click.
    QCOMPARE(delegate.requests, QList<QUrl> {m_dir->url(opened)});
    QCOMPARE(beeps, 0);
}

// Separates two cases without a file: with nil the action does nothing at all, while an object
// that is no file makes it beep. In neither case is the delegate asked to open anything.
void TestLHFilePreviewViewController::openWithoutAFile()
{
    RecordingDelegate delegate;
    int beeps = 0;
    platform::setBeepHandlerForTesting([&] { ++beeps; });

    // Nothing shown: nothing happens.
    const auto empty = makePane(QVariant());
    empty->setDelegate(&delegate);
    empty->openFileAction();
    QCOMPARE(beeps, 0);

    // Something that is no file: a beep.
    const auto other = makePane(QVariant(42));
    other->setDelegate(&delegate);
    other->openFileAction();
    // The counter carries on from the empty pane's 0, so the one beep belongs to this pane.
    QCOMPARE(beeps, 1);
    QVERIFY(delegate.requests.isEmpty());
}

void TestLHFilePreviewViewController::darkMode_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("dark") << true;
    QTest::newRow("light") << false;
}

// Captions and dates are recoloured differently: captions change both text and background, dates
// only their background.
void TestLHFilePreviewViewController::darkMode()
{
    QFETCH(bool, dark);
    const auto pane = makePane(QUrl::fromLocalFile(m_file));
    QPalette darkPalette;
    // The view has this dark background in both rows, so the light row shows that light labels are
    // white whatever the view's palette says.
    darkPalette.setColor(QPalette::Window, QColor(30, 30, 30));
    pane->view()->setPalette(darkPalette);
    // Taken before any switch; the dates must still have this colour after two of them.
    const QColor dateText = pane->creationDateDisplayLabel()->palette().color(QPalette::WindowText);

    // Set both ways, so that a change from either side recolours.
    pane->setDarkModeEnabled(!dark);
    pane->setDarkModeEnabled(dark);
    QCOMPARE(pane->darkModeEnabled(), dark);
    const QColor background = dark ? QColor(30, 30, 30) : QColor(Qt::white);
    for (QLabel *caption :
         {pane->createdTitleLabel(), pane->modifiedTitleLabel(), pane->lastOpenedTitleLabel()}) {
        // White on dark, gray on light.
        QCOMPARE(caption->palette().color(QPalette::WindowText),
                 dark ? QColor(Qt::white) : QColor(Qt::gray));
        QCOMPARE(caption->palette().color(QPalette::Window), background);
    }
    for (QLabel *date : {pane->creationDateDisplayLabel(), pane->modifiedDateDisplayLabel(),
                         pane->lastOpenedDateDisplayLabel()}) {
        QCOMPARE(date->palette().color(QPalette::Window), background);
        QCOMPARE(date->palette().color(QPalette::WindowText), dateText);
    }
}

// Made dark while out of any window, then shown in a dark host: the labels take the host's
// background, not the light one they had when the appearance changed.
void TestLHFilePreviewViewController::darkLabelsTakeTheBackgroundTheyAreShownOn()
{
    const auto pane = makePane(QUrl::fromLocalFile(m_file));
    // Nothing gives the pane a dark background at this point; it comes only with the host below.
    pane->setDarkModeEnabled(true);
    QWidget host;
    QPalette darkPalette;
    darkPalette.setColor(QPalette::Window, QColor(30, 30, 30));
    // Slightly off white, so that a colour inherited from the host can be told from the pure white
    // the captions are given.
    darkPalette.setColor(QPalette::WindowText, QColor(230, 230, 230));
    host.setPalette(darkPalette);
    // Moving the view into the host changes the palette it inherits. The labels are checked right
    // after, with no further call to setDarkModeEnabled.
    pane->view()->setParent(&host);
    for (QLabel *label : {pane->createdTitleLabel(), pane->modifiedTitleLabel(),
                          pane->lastOpenedTitleLabel(), pane->creationDateDisplayLabel(),
                          pane->modifiedDateDisplayLabel(), pane->lastOpenedDateDisplayLabel()})
        QCOMPARE(label->palette().color(QPalette::Window), QColor(30, 30, 30));
    // The dates take their text colour from the host, while the captions keep their own white.
    QCOMPARE(pane->creationDateDisplayLabel()->palette().color(QPalette::WindowText),
             QColor(230, 230, 230));
    QCOMPARE(pane->createdTitleLabel()->palette().color(QPalette::WindowText), QColor(Qt::white));
    // The host is destroyed before the pane and deletes its child widgets, so the view is taken
    // out first to remain the pane's.
    pane->view()->setParent(nullptr);
}

QTEST_MAIN(TestLHFilePreviewViewController)
#include "tst_lhfilepreviewviewcontroller.moc"
