// A grid cell: where its title and image go, the copy and hidden-file dimming, tags read from
// the file and never left over from a former file, in-place title editing and drag images.
#include "support/TestFolder.h"

#include "GridTestSupport.h"
#include "imagebrowser/LHIBVKColors.h"
#include "imagebrowser/LHIBVKEditableTextField.h"
#include "imagebrowser/LHImageBrowserCollectionViewCell.h"
#include "imagebrowser/LHImageBrowserCollectionViewLayout.h"
#include "imagebrowser/LHImageBrowserCollectionViewScrollView.h"

#include "platform/runtime/OperationQueue.h"

#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QSemaphore>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <sys/xattr.h>

using namespace gridtest;
using platform::IndexPath;

namespace {

// A one-byte file with the tags, if any; its path, or nothing where it could not be made.
QString taggedFile(const fixtures::TestFolder &dir, const QString &name,
                   const QByteArray &tags = {})
{
    const QString path = dir.path(name);
    if (!dir.file(name, "x"))
        return {};
    if (!tags.isEmpty() &&
        setxattr(fixtures::native(path).constData(), "user.xdg.tags", tags.constData(),
                 size_t(tags.size()), 0) != 0)
        return {};
    return path;
}

// Holds every worker of the cells' metadata queue until released.
class QueueBlocker
{
public:
    QueueBlocker()
    {
        for (int i = 0; i < 6; ++i)
            LHImageBrowserCollectionViewCell::metadataLoaderQueue().addOperation([this] {
                m_started.release();
                m_release.acquire();
            });
        m_started.acquire(6);
    }
    ~QueueBlocker() { release(); }
    void release()
    {
        if (!m_released)
            m_release.release(6);
        m_released = true;
    }

private:
    QSemaphore m_started;
    QSemaphore m_release;
    bool m_released = false;
};

struct GridFixture
{
    QWidget window;
    LHImageBrowserCollectionViewScrollView *scrollView = nullptr;
    LHImageBrowserCollectionView *grid = nullptr;
    TestDataSource source;

    explicit GridFixture(const QStringList &titles)
    {
        scrollView = new LHImageBrowserCollectionViewScrollView(&window);
        grid = new LHImageBrowserCollectionView(scrollView);
        const QImage image(16, 16, QImage::Format_ARGB32);
        for (const QString &title : titles)
            source.sections[0].append({TestItem::forImage(image), title});
        grid->setDataSource(&source);
        window.resize(600, 400);
        scrollView->resize(600, 400);
        window.show();
        if (!QTest::qWaitForWindowActive(&window))
            qWarning("window not active");
        grid->reloadData();
        QCoreApplication::processEvents();
        grid->layoutIfNeeded();
    }
    LHImageBrowserCollectionViewCell *cell(qint64 item) const
    {
        return qobject_cast<LHImageBrowserCollectionViewCell *>(grid->itemAtIndexPath({0, item}));
    }
    // The centre of a cell's title, in the grid's viewport.
    QPoint titleCentre(qint64 item) const
    {
        const LHImageBrowserCollectionViewCell *c = cell(item);
        return (c->titleLabel()->frame().center() + c->frame().topLeft()).toPoint() -
            QPoint(grid->horizontalScrollBar()->value(), grid->verticalScrollBar()->value());
    }
};

// Returns once the double-click interval has passed: a timer started now for longer than it
// fires after any timer the grid started for that interval before.
bool cellDoubleClickIntervalPassed()
{
    QTimer later;
    later.setSingleShot(true);
    QSignalSpy fired(&later, &QTimer::timeout);
    later.start(QApplication::doubleClickInterval() + 50);
    return fired.wait(QApplication::doubleClickInterval() + 5000);
}

} // namespace

class TestCell : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        useTestFont();
    }
    void titlePlacement_data();
    void titlePlacement();
    void tagsMakeTheTitleAtLeastSeventeenHigh();
    void narrowCellGetsAnImageAsHighAsItsContainer();
    void copyProgressDimsUntilComplete();
    void itemsThatDoNotAnswerShowNoCopyOrTags();
    void fileTagsAndHiddenDimmingComeFromTheFile();
    void reusedCellShowsNoStaleTags();
    void clickOnASelectedTitleEdits();
    void preselection_data();
    void preselection();
    void cancelRestoresTheTitle();
    void editThatCannotTakeFocusLeavesTheGridIdle();
    void clickedEditThatCannotTakeFocusLeavesTheGridIdle();
    void dragImagesForAMissingCell();
    void containerBackgroundIsTheRoundedFill_data();
    void containerBackgroundIsTheRoundedFill();
};

void TestCell::titlePlacement_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("lines");
    QTest::newRow("one line") << QStringLiteral("Notes.txt") << 1;
    QTest::newRow("two lines") << QStringLiteral("Minutes of the annual general meeting.odt") << 2;
}

void TestCell::titlePlacement()
{
    QFETCH(QString, title);
    QFETCH(int, lines);
    LHImageBrowserCollectionViewCell cell;
    cell.setTitle(title);
    cell.setFrame(QRectF(0, 0, 120, 140));
    const qreal H = 140;
    const qreal L = cell.titleLabel()->heightOfSingleLine();
    const QRectF label = cell.titleLabel()->frame();
    QCOMPARE(label.height(), lines * L);
    // Bottom-up, a one-line title sits on the upper text line (y = L), two lines start at 0;
    // either way the title's top is two lines above the cell's bottom.
    QCOMPARE(label.top(), H - 2 * L);
    QCOMPARE(label.left(), std::floor(60 - label.width() / 2));
    // The container keeps the same lower edge: two lines and a gap of 4 above the bottom.
    const QRectF container = cell.imageViewContainerView()->frame;
    QCOMPARE(container.bottom(), H - (2 * L + 4));
    QCOMPARE(container.top(), 0.0);
    QCOMPARE(container.width(), 108.0);
    QCOMPARE(container.left(), 6.0);
    // The image: 0.8 of the container's width, centred in it.
    const QRectF image = cell.imageFrameInCell();
    QCOMPARE(image.width(), std::floor(0.8 * 108));
    QCOMPARE(image.height(), image.width());
    QVERIFY(container.contains(image));
    // The progress bar is centred on the image with its top at the image's centre.
    const QRectF indicator = cell.activityIndicator()->frame;
    QCOMPARE(indicator.top(), std::ceil(image.center().y()));
    QVERIFY(std::abs(indicator.center().x() - image.center().x()) <= 1);
}

void TestCell::tagsMakeTheTitleAtLeastSeventeenHigh()
{
    auto item = TestItem::forImage(QImage(8, 8, QImage::Format_ARGB32));
    item->answersTags = true;
    item->tags = {QStringLiteral("Red"), QStringLiteral("Green")};
    LHImageBrowserCollectionViewCell cell;
    cell.setTitle(QStringLiteral("A.txt"));
    cell.setFrame(QRectF(0, 0, 120, 140));
    QVERIFY(cell.titleLabel()->frame().height() < 17);
    cell.setRepresentedObject(item);
    QCOMPARE(cell.titleLabel()->finderTagNames(), item->tags);
    QCOMPARE(cell.titleLabel()->frame().height(), 17.0);
}

void TestCell::narrowCellGetsAnImageAsHighAsItsContainer()
{
    LHImageBrowserCollectionViewCell cell;
    cell.setTitle(QStringLiteral("Wide"));
    cell.setFrame(QRectF(0, 0, 200, 70));
    const QRectF container = cell.imageViewContainerView()->frame;
    QVERIFY(0.8 * container.width() > container.height());
    QCOMPARE(cell.imageFrameInCell().height(), container.height());
    QCOMPARE(cell.imageFrameInCell().width(), container.height());
}

void TestCell::copyProgressDimsUntilComplete()
{
    auto item = TestItem::forURL(QUrl::fromLocalFile(QStringLiteral("/nonexistent/Copy.bin")));
    item->answersCopying = true;
    item->copying = true;
    item->progress = 0.3;
    LHImageBrowserCollectionViewCell cell;
    cell.setTitle(QStringLiteral("Copy.bin"));
    cell.setFrame(QRectF(0, 0, 120, 140));
    cell.setRepresentedObject(item);
    QVERIFY(!cell.activityIndicator()->hidden);
    QCOMPARE(cell.activityIndicator()->value, 0.3);
    QCOMPARE(cell.imageViewContainerView()->alphaValue, 0.4);
    QCOMPARE(cell.titleLabel()->alphaValue(), 0.4);

    item->setProgress(0.99);
    QCOMPARE(cell.activityIndicator()->value, 0.99);
    QVERIFY(!cell.activityIndicator()->hidden);
    QCOMPARE(cell.titleLabel()->alphaValue(), 0.4);

    item->setProgress(1.0);
    QVERIFY(cell.activityIndicator()->hidden);
    QCOMPARE(cell.imageViewContainerView()->alphaValue, 1.0);
    QCOMPARE(cell.titleLabel()->alphaValue(), 1.0);

    // Reuse drops the binding: later changes of the old item reach nothing.
    cell.prepareForReuse();
    QVERIFY(!cell.boundObjectForProgress());
    item->setProgress(0.5);
    QCOMPARE(cell.activityIndicator()->value, 0.0);
}

void TestCell::itemsThatDoNotAnswerShowNoCopyOrTags()
{
    auto item = TestItem::forImage(QImage(8, 8, QImage::Format_ARGB32));
    item->copying = true;
    item->tags = {QStringLiteral("Red")};
    LHImageBrowserCollectionViewCell cell;
    cell.setFrame(QRectF(0, 0, 120, 140));
    cell.setRepresentedObject(item);
    QVERIFY(cell.activityIndicator()->hidden);
    QVERIFY(cell.titleLabel()->finderTagNames().isEmpty());
    QCOMPARE(cell.titleLabel()->alphaValue(), 1.0);
}

void TestCell::fileTagsAndHiddenDimmingComeFromTheFile()
{
    fixtures::TestFolder dir;
    const QString tagged = taggedFile(dir, QStringLiteral(".Budget.ods"), "Red,Work");
    if (tagged.isEmpty())
        QSKIP("The temporary folder's file system keeps no user extended attributes");
    // The URL item's own tag names are not used: the file's are.
    auto item = TestItem::forURL(QUrl::fromLocalFile(tagged));
    item->answersTags = true;
    item->tags = {QStringLiteral("Blue")};
    LHImageBrowserCollectionViewCell cell;
    cell.setTitle(QStringLiteral(".Budget.ods"));
    cell.setFrame(QRectF(0, 0, 120, 140));
    cell.setRepresentedObject(item);
    QTRY_COMPARE(cell.titleLabel()->finderTagNames(),
                 (QStringList {QStringLiteral("Red"), QStringLiteral("Work")}));
    QCOMPARE(cell.imageView()->alphaValue, 0.6);

    // A file listed in its folder's .hidden file is dimmed too; a plain one is not.
    const QString listed = taggedFile(dir, QStringLiteral("listed.txt"));
    const QString plain = taggedFile(dir, QStringLiteral("plain.txt"));
    QFile hidden(dir.path(QStringLiteral(".hidden")));
    QVERIFY(hidden.open(QIODevice::WriteOnly));
    hidden.write("other\nlisted.txt\n");
    hidden.close();
    cell.setRepresentedObject(TestItem::forURL(QUrl::fromLocalFile(listed)));
    QTRY_VERIFY(cell.titleLabel()->finderTagNames().isEmpty());
    QTRY_COMPARE(cell.imageView()->alphaValue, 0.6);
    cell.setRepresentedObject(TestItem::forURL(QUrl::fromLocalFile(plain)));
    QTRY_COMPARE(cell.imageView()->alphaValue, 1.0);
}

void TestCell::reusedCellShowsNoStaleTags()
{
    fixtures::TestFolder dir;
    const QString first = taggedFile(dir, QStringLiteral(".first.txt"), "Red");
    const QString second = taggedFile(dir, QStringLiteral("second.txt"), "Green");
    if (first.isEmpty() || second.isEmpty())
        QSKIP("The temporary folder's file system keeps no user extended attributes");
    LHImageBrowserCollectionViewCell cell;
    cell.setFrame(QRectF(0, 0, 120, 140));

    // The first file's read has not run when the cell is reused: it is cancelled.
    {
        QueueBlocker blocker;
        cell.setRepresentedObject(TestItem::forURL(QUrl::fromLocalFile(first)));
        const auto firstRead = cell.runningBlockOperation();
        QVERIFY(firstRead);
        cell.prepareForReuse();
        cell.setRepresentedObject(TestItem::forURL(QUrl::fromLocalFile(second)));
        QVERIFY(firstRead->isCancelled());
        blocker.release();
        QTRY_COMPARE(cell.titleLabel()->finderTagNames(), QStringList {QStringLiteral("Green")});
        QCOMPARE(cell.imageView()->alphaValue, 1.0);
    }

    // The first file's read has finished but not yet been applied: its result is dropped.
    cell.prepareForReuse();
    cell.setRepresentedObject(TestItem::forURL(QUrl::fromLocalFile(first)));
    LHImageBrowserCollectionViewCell::metadataLoaderQueue().waitUntilAllOperationsAreFinished();
    cell.prepareForReuse();
    QVERIFY(cell.titleLabel()->finderTagNames().isEmpty());
    cell.setRepresentedObject(TestItem::forURL(QUrl::fromLocalFile(second)));
    QCOMPARE(cell.titleLabel()->finderTagNames(), QStringList());
    QTRY_COMPARE(cell.titleLabel()->finderTagNames(), QStringList {QStringLiteral("Green")});
    QCoreApplication::processEvents();
    QCOMPARE(cell.titleLabel()->finderTagNames(), QStringList {QStringLiteral("Green")});
    QCOMPARE(cell.imageView()->alphaValue, 1.0);
}

void TestCell::clickOnASelectedTitleEdits()
{
    GridFixture fixture({QStringLiteral("Report.pdf"), QStringLiteral("Other.txt")});
    LHImageBrowserCollectionView *grid = fixture.grid;
    QWidget *viewport = grid->viewport();

    // A double click on the title of an unselected item is an ordinary double click.
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, fixture.titleCentre(0));
    QVERIFY(!grid->inEditingSession());
    grid->deselectAll();

    // The first click only selects.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, fixture.titleCentre(0));
    QCOMPARE(grid->selectionIndexPaths(), platform::IndexPathSet {IndexPath(0, 0)});
    QVERIFY(!grid->inEditingSession());
    QVERIFY(fixture.cell(0)->titleLabel()->selectedState());

    // With Shift the click is a selection click.
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ShiftModifier, fixture.titleCentre(0));
    QVERIFY(!grid->inEditingSession());

    // Both clicks of a double click on the selected title (the second one reaches the grid as a
    // double click) edit nothing, then or later.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, fixture.titleCentre(0));
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, fixture.titleCentre(0));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, fixture.titleCentre(0));
    QVERIFY(!grid->inEditingSession());
    QVERIFY(cellDoubleClickIntervalPassed());
    QVERIFY(!grid->inEditingSession());
    QVERIFY(fixture.source.calls.isEmpty());

    // A click on the selected title starts editing where the data source allows it, once the
    // double-click interval passed without a second click.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, fixture.titleCentre(0));
    QTRY_VERIFY(grid->inEditingSession());
    LHImageBrowserCollectionViewCell *cell = fixture.cell(0);
    QVERIFY(cell->isEditingTitle());
    QVERIFY(cell->titleLabel()->isHidden());
    LHIBVKEditableTextField *field = cell->editableTextField();
    QVERIFY(field && field->isVisible() && field->hasFocus());
    QCOMPARE(field->selectedText(), QStringLiteral("Report"));
    QVERIFY(!fixture.scrollView->scrollingEnabled());

    // Return commits.
    field->setText(QStringLiteral("Summary.pdf"));
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(fixture.source.calls,
             (QStringList {QStringLiteral("shouldBegin"), QStringLiteral("commit"),
                           QStringLiteral("finished")}));
    QCOMPARE(fixture.source.lastCommittedTitle, QStringLiteral("Summary.pdf"));
    QCOMPARE(cell->titleLabel()->text(), QStringLiteral("Summary.pdf"));
    QVERIFY(!cell->titleLabel()->isHidden());
    QVERIFY(!grid->inEditingSession());
    QVERIFY(fixture.scrollView->scrollingEnabled());
    QVERIFY(grid->hasFocus());

    // A data source that does not answer the question refuses edits by click.
    fixture.source.answersShouldBegin = false;
    QTest::mouseClick(viewport, Qt::LeftButton, {}, fixture.titleCentre(0));
    QVERIFY(cellDoubleClickIntervalPassed());
    QVERIFY(!grid->inEditingSession());
}

void TestCell::preselection_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("selected");
    QTest::newRow("known extension") << "Report.pdf"
                                     << "Report";
    QTest::newRow("last extension only") << "Archive.tar.gz"
                                         << "Archive.tar";
    QTest::newRow("no period") << "README"
                               << "README";
    QTest::newRow("unknown extension") << "notes.qqqzz"
                                       << "notes.qqqzz";
    QTest::newRow("trailing period") << "draft."
                                     << "draft";
    QTest::newRow("hidden file") << ".bashrc"
                                 << ".bashrc";
}

void TestCell::preselection()
{
    QFETCH(QString, name);
    QFETCH(QString, selected);
    GridFixture fixture({name});
    QVERIFY(fixture.grid->startTitleEditingSessionForItemAtIndexPath({0, 0}));
    QCOMPARE(fixture.cell(0)->editableTextField()->selectedText(), selected);
    QCOMPARE(fixture.cell(0)->editableTextField()->selectionStart(), 0);
}

void TestCell::cancelRestoresTheTitle()
{
    GridFixture fixture({QStringLiteral("Report.pdf")});
    LHImageBrowserCollectionView *grid = fixture.grid;
    QVERIFY(grid->startTitleEditingSessionForItemAtIndexPath({0, 0}));
    LHIBVKEditableTextField *field = fixture.cell(0)->editableTextField();
    field->setText(QStringLiteral("Something else.pdf"));
    QTest::keyClick(field, Qt::Key_Escape);
    // The edit ends through the normal commit, with the unchanged title.
    QCOMPARE(fixture.source.calls,
             (QStringList {QStringLiteral("shouldBegin"), QStringLiteral("commit"),
                           QStringLiteral("finished")}));
    QCOMPARE(fixture.source.lastCommittedTitle, QStringLiteral("Report.pdf"));
    QCOMPARE(fixture.cell(0)->titleLabel()->text(), QStringLiteral("Report.pdf"));
    QVERIFY(!fixture.cell(0)->isEditingTitle());
    QVERIFY(!grid->inEditingSession());

    // A secondary click on the grid during an edit cancels it the same way.
    fixture.source.calls.clear();
    QVERIFY(grid->startTitleEditingSessionForItemAtIndexPath({0, 0}));
    fixture.cell(0)->editableTextField()->setText(QStringLiteral("Changed.pdf"));
    QTest::mouseClick(grid->viewport(), Qt::RightButton, {}, QPoint(590, 390));
    QCOMPARE(fixture.source.lastCommittedTitle, QStringLiteral("Report.pdf"));
    QVERIFY(!grid->inEditingSession());
}

void TestCell::editThatCannotTakeFocusLeavesTheGridIdle()
{
    GridFixture fixture({QStringLiteral("Report.pdf"), QStringLiteral("Other.txt")});
    LHImageBrowserCollectionView *grid = fixture.grid;
    grid->setSelectionIndexPaths({IndexPath(0, 0)});
    // The window goes away: the edit field cannot take the keyboard.
    fixture.window.hide();
    QVERIFY(!grid->startTitleEditingSessionForItemAtIndexPath({0, 0}));
    QVERIFY(!grid->inEditingSession());
    QVERIFY(!grid->editingItem());
    QVERIFY(fixture.scrollView->scrollingEnabled());
    QVERIFY(!fixture.cell(0)->isEditingTitle());
    QVERIFY(!fixture.cell(0)->titleLabel()->isHidden());

    // The grid still works: keys move the selection and a later edit starts.
    fixture.window.show();
    QVERIFY(QTest::qWaitForWindowActive(&fixture.window));
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Right);
    QCOMPARE(grid->selectionIndexPaths(), platform::IndexPathSet {IndexPath(0, 1)});
    QVERIFY(grid->startTitleEditingSessionForItemAtIndexPath({0, 1}));
    QVERIFY(grid->inEditingSession());
}

void TestCell::clickedEditThatCannotTakeFocusLeavesTheGridIdle()
{
    GridFixture fixture({QStringLiteral("Report.pdf")});
    LHImageBrowserCollectionView *grid = fixture.grid;
    // A first edit makes the cell's field; it is then switched off and cannot take the keyboard.
    QVERIFY(grid->startTitleEditingSessionForItemAtIndexPath({0, 0}));
    QTest::keyClick(fixture.cell(0)->editableTextField(), Qt::Key_Escape);
    fixture.cell(0)->editableTextField()->setEnabled(false);
    fixture.source.calls.clear();

    grid->setSelectionIndexPaths({IndexPath(0, 0)});
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, fixture.titleCentre(0));
    QTRY_COMPARE(fixture.source.calls, QStringList {QStringLiteral("shouldBegin")});
    QVERIFY(!fixture.cell(0)->isEditingTitle());
    QVERIFY(!grid->inEditingSession());
    QVERIFY(!grid->editingItem());
    QVERIFY(fixture.scrollView->scrollingEnabled());
}

void TestCell::dragImagesForAMissingCell()
{
    QImage picture(64, 64, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    QList<LHDraggingImageComponent> components =
        createDraggingImageComponentsForMissingDraggingCellOfSizeAndImageRepresentation(
            QSizeF(120, 140), QVariant::fromValue(picture), QStringLiteral("Picture.png"));
    QCOMPARE(components.size(), 2);
    QCOMPARE(components[0].key, QString::fromLatin1(LHDraggingImageComponentIconKey));
    QCOMPARE(components[0].frame.width(), components[0].frame.height());
    QCOMPARE(components[0].contents.pixelColor(components[0].contents.rect().center()),
             QColor(Qt::red));
    QCOMPARE(components[1].key, QString::fromLatin1(LHDraggingImageComponentLabelKey));
    // The label is drawn in the selected colours.
    const QImage label = components[1].contents;
    QCOMPARE(label.pixelColor(label.width() / 2, 1).rgb(),
             lhibvk::alternateSelectedControlColor().rgb());

    // Without a title only the icon shows.
    components = createDraggingImageComponentsForMissingDraggingCellOfSizeAndImageRepresentation(
        QSizeF(120, 140), QVariant::fromValue(picture), QString());
    const QImage empty = components[1].contents;
    bool anyPainted = false;
    for (int y = 0; y < empty.height(); ++y)
        for (int x = 0; x < empty.width(); ++x)
            anyPainted = anyPainted || empty.pixelColor(x, y).alpha() > 0;
    QVERIFY(!anyPainted);
    QVERIFY(!components[0].contents.isNull());
}

QTEST_MAIN(TestCell)
void TestCell::containerBackgroundIsTheRoundedFill_data()
{
    QTest::addColumn<QPointF>("cellOrigin");
    QTest::addColumn<qreal>("pixelRatio");
    QTest::addColumn<qreal>("alpha");
    QTest::addColumn<QColor>("color");
    // How far a colour channel may be off: a translucent box drawn from an image is rounded
    // once more (the image's colours are stored premultiplied), a step at most.
    QTest::addColumn<int>("tolerance");
    QTest::newRow("on whole pixels") << QPointF(3, 5) << 1.0 << 1.0 << QColor(0, 99, 225) << 0;
    QTest::newRow("twice the pixels") << QPointF(3, 5) << 2.0 << 1.0 << QColor(0, 99, 225) << 0;
    QTest::newRow("translucent colour, dimmed")
        << QPointF(3, 5) << 1.0 << 0.5 << QColor(128, 128, 128, 90) << 1;
    QTest::newRow("between pixels") << QPointF(3.5, 5.25) << 1.0 << 1.0 << QColor(0, 99, 225) << 0;
    QTest::newRow("a second size, between pixels at twice")
        << QPointF(2.25, 1) << 2.0 << 1.0 << QColor(200, 30, 90) << 0;
}

// The selection's rounded box looks as the antialiased path filled in its place, whether
// the cell stands on whole pixels (drawn from a kept image) or not (filled), twice over so that
// the second draw comes from what the first one kept.
void TestCell::containerBackgroundIsTheRoundedFill()
{
    QFETCH(QPointF, cellOrigin);
    QFETCH(qreal, pixelRatio);
    QFETCH(qreal, alpha);
    QFETCH(QColor, color);
    QFETCH(int, tolerance);
    LHBaseImageBrowserCollectionViewCell cell(false);
    cell.connectImageViewContainerView();
    cell.setFrame(QRectF(cellOrigin, QSizeF(120, 140)));
    LHBaseImageBrowserCollectionViewCell::ContainerView *container = cell.imageViewContainerView();
    container->frame = QRectF(6, 4, 108, 100);
    container->backgroundColor = color;
    container->alphaValue = alpha;

    const auto blank = [&] {
        QImage image(QSize(140, 160) * pixelRatio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(pixelRatio);
        image.fill(Qt::white);
        return image;
    };
    QImage expected = blank();
    {
        QPainter painter(&expected);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(alpha);
        QPainterPath path;
        path.addRoundedRect(container->frame.translated(cellOrigin),
                            LHBaseImageBrowserCollectionViewCell::ContainerCornerRadius,
                            LHBaseImageBrowserCollectionViewCell::ContainerCornerRadius);
        painter.fillPath(path, color);
    }
    for (int pass = 0; pass < 2; ++pass) {
        QImage drawn = blank();
        {
            QPainter painter(&drawn);
            cell.paint(&painter);
        }
        QCOMPARE(drawn.size(), expected.size());
        int worst = 0;
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x) {
                const QRgb a = drawn.pixel(x, y);
                const QRgb b = expected.pixel(x, y);
                worst = std::max({worst, std::abs(qRed(a) - qRed(b)),
                                  std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
            }
        }
        QVERIFY2(worst <= tolerance, qPrintable(QStringLiteral("off by %1").arg(worst)));
    }
}

#include "tst_cell.moc"
