// A delegate that answers the grid's drag and drop questions as a test sets them, recording
// what the grid asks; helpers that deliver Qt drag events to a grid.
#pragma once

#include "support/DragEvents.h"

#include "GridTestSupport.h"
#include "imagebrowser/LHDraggingInfo.h"
#include "imagebrowser/LHDraggingSession.h"
#include "imagebrowser/LHIBVKView.h"
#include "imagebrowser/LHImageBrowserCollectionViewHeaderView.h"
#include "imagebrowser/LHImageBrowserCollectionViewLayout.h"
#include "imagebrowser/LHImageBrowserCollectionViewScrollView.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QSet>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>

namespace gridtest {

// Lets a test script both sides of drag and drop on an image grid and then check what the grid
// did. DragFixture joins a grid, a DragDataSource and a DragDelegate in a shown window; the grid
// questions those two objects, which answer from public fields read at each call and append what
// they were asked to lists. The `answers...` flags feed the `respondsTo...` queries, so a test can
// make an optional method look absent as well as choose its answer. Drags from elsewhere go
// through `outside()`, while `dragOwnItems` drives the mouse and puts a callback in place of the
// running drag.
inline QUrl urlForItem(qint64 item)
{
    return QUrl::fromLocalFile(QStringLiteral("/nonexistent/qb-drag/item %1").arg(item));
}

// Only the drag side lives here; clicks, key presses and reloads are still logged by TestDelegate
// in `calls` and `paths`.
class DragDelegate : public TestDelegate
{
    Q_OBJECT

public:
    // Drop targeting.
    bool answersCanDropOn = true;
    // Item numbers without sections: 1 allows a drop on item 1 of any section. Empty by default,
    // so no item is a target until a test adds one.
    QSet<qint64> dropTargets;
    bool answersLocal = false;
    platform::DragOperation localOperation = platform::DragOperationMove;
    bool answersOutside = false;
    platform::DragOperation outsideOperation = platform::DragOperationMove;
    // The local and the outside handler both append here and to `masks`, one entry each per call,
    // so equal positions in the two lists belong to the same question.
    QList<qint64> proposedSections;
    QList<platform::DragOperation> masks;
    struct Drop
    {
        platform::IndexPath path;
        LHCollectionViewDropOperation operation;
        QList<QUrl> urls;
    };
    // Holds refused drops too, since each is recorded before the answer is worked out.
    QList<Drop> drops;
    bool acceptsDrops = true;
    // When set, its result is the answer to a drop and `acceptsDrops` is not looked at.
    std::function<bool(const LHDraggingInfo &, const platform::IndexPath &,
                       LHCollectionViewDropOperation)>
        onDrop;
    int localExits = 0;

    // Dragging out.
    bool writesItems = true;
    // Must hold a function, because calling an empty std::function throws. The default ignores the
    // section, so items with the same number in two sections get the same URL.
    std::function<QUrl(const platform::IndexPath &)> urlFor = [](const platform::IndexPath &path) {
        return urlForItem(path.item);
    };
    // While this is false the grid is told that there is no mask method, and changing `mask` alone
    // has no effect. `answersIgnoreModifiers` and `ignoreModifiers` pair up in the same way.
    bool answersMask = false;
    platform::DragOperation mask = platform::DragOperationEvery;
    bool answersIgnoreModifiers = false;
    bool ignoreModifiers = false;

    // Spring loading.
    bool answersCanSpringLoad = false;
    // Counts only once `answersCanSpringLoad` is true. The per-item answer from `springTargets`
    // has a flag of its own, which starts out true.
    bool canSpringLoad = true;
    bool answersSpringOnItem = true;
    QSet<qint64> springTargets;
    QList<platform::IndexPath> springs;
    // Called after the path has joined `springs`, so the callback finds its own spring as the last
    // entry.
    std::function<void(const platform::IndexPath &)> onSpring;
    bool answersUnspring = true;
    struct Unspring
    {
        double total;
        QList<double> intervals;
    };
    QList<Unspring> unsprings;

    // Sections.
    bool writesSections = false;
    // Section numbers that may be dragged. This is asked apart from `writesSections`, so a test of
    // a section drag sets both.
    QSet<qint64> draggableSections;

    bool respondsToCollectionViewCanDropOnItemAtIndexPath() const override
    {
        return answersCanDropOn;
    }
    bool collectionViewCanDropOnItemAtIndexPath(LHImageBrowserCollectionView *,
                                                const platform::IndexPath &path) override
    {
        return dropTargets.contains(path.item);
    }
    bool respondsToCollectionViewEnteredOrUpdatedLocalDragOverProposedSectionIndex() const override
    {
        return answersLocal;
    }
    platform::DragOperation collectionViewEnteredOrUpdatedLocalDragOverProposedSectionIndex(
        LHImageBrowserCollectionView *, const LHDraggingInfo &info, qint64 section) override
    {
        // Question and mask are stored before answering, whatever `localOperation` is, so an
        // operation that refuses the drag still leaves a record.
        proposedSections.append(section);
        masks.append(info.draggingSourceOperationMask());
        return localOperation;
    }
    bool
    respondsToCollectionViewEnteredOrUpdatedOutsideDragOverProposedSectionIndex() const override
    {
        return answersOutside;
    }
    platform::DragOperation collectionViewEnteredOrUpdatedOutsideDragOverProposedSectionIndex(
        LHImageBrowserCollectionView *, const LHDraggingInfo &info, qint64 section) override
    {
        proposedSections.append(section);
        masks.append(info.draggingSourceOperationMask());
        return outsideOperation;
    }
    bool respondsToCollectionViewLocalDragExited() const override { return true; }
    void collectionViewLocalDragExited(LHImageBrowserCollectionView *,
                                       const LHDraggingInfo &) override
    {
        ++localExits;
    }
    bool
    collectionViewAcceptDropIndexPathDropOperation(LHCollectionView *, const LHDraggingInfo &info,
                                                   const platform::IndexPath &path,
                                                   LHCollectionViewDropOperation operation) override
    {
        // A drag without a pasteboard is recorded with an empty URL list, which looks the same as
        // a pasteboard that carries no URLs.
        drops.append(
            {path, operation,
             info.draggingPasteboard() ? info.draggingPasteboard()->urls() : QList<QUrl>()});
        return onDrop ? onDrop(info, path, operation) : acceptsDrops;
    }

    bool respondsToCollectionViewPasteboardWriterForItemAtIndexPath() const override
    {
        return writesItems;
    }
    LHPasteboardWriter
    collectionViewPasteboardWriterForItemAtIndexPath(LHCollectionView *,
                                                     const platform::IndexPath &path) override
    {
        return LHPasteboardWriter::forURL(urlFor(path));
    }
    bool
    respondsToCollectionViewDraggingSessionSourceOperationMaskForDraggingContextProposedDragOperation()
        const override
    {
        return answersMask;
    }
    platform::DragOperation
    collectionViewDraggingSessionSourceOperationMaskForDraggingContextProposedDragOperation(
        LHImageBrowserCollectionView *, LHDraggingSession *, LHDraggingContext,
        platform::DragOperation) override
    {
        // The session, the context and the proposed operation are ignored: one fixed mask answers
        // every question.
        return mask;
    }

    bool respondsToCollectionViewIgnoreModifierKeysForDraggingSession() const override
    {
        return answersIgnoreModifiers;
    }
    bool collectionViewIgnoreModifierKeysForDraggingSession(LHImageBrowserCollectionView *,
                                                            LHDraggingSession *) override
    {
        return ignoreModifiers;
    }

    bool respondsToCollectionViewCanSpringLoadWithDraggingInfo() const override
    {
        return answersCanSpringLoad;
    }
    bool collectionViewCanSpringLoadWithDraggingInfo(LHImageBrowserCollectionView *,
                                                     const LHDraggingInfo &) override
    {
        return canSpringLoad;
    }
    bool respondsToCollectionViewCanSpringLoadOnItemAtIndexPathWithDraggingInfo() const override
    {
        return answersSpringOnItem;
    }
    bool
    collectionViewCanSpringLoadOnItemAtIndexPathWithDraggingInfo(LHImageBrowserCollectionView *,
                                                                 const platform::IndexPath &path,
                                                                 const LHDraggingInfo &) override
    {
        return springTargets.contains(path.item);
    }
    void collectionViewPerformSpringLoadOnItemAtIndexPath(LHImageBrowserCollectionView *,
                                                          const platform::IndexPath &path) override
    {
        springs.append(path);
        if (onSpring)
            onSpring(path);
    }
    bool
    respondsToCollectionViewPerformUnspringIfDesiredWithTotalTimeSprungDurationIntervalsForAllNestedSprings()
        const override
    {
        return answersUnspring;
    }
    void
    collectionViewPerformUnspringIfDesiredWithTotalTimeSprungDurationIntervalsForAllNestedSprings(
        LHImageBrowserCollectionView *, double total, const QList<double> &intervals) override
    {
        unsprings.append({total, intervals});
    }

    bool collectionViewCanDragSectionAtIndexPathWithEvent(LHImageBrowserCollectionView *,
                                                          const platform::IndexPath &path,
                                                          QMouseEvent *) override
    {
        return draggableSections.contains(path.section);
    }
    bool respondsToCollectionViewPasteboardWriterForSectionAtIndexPath() const override
    {
        return writesSections;
    }
    LHPasteboardWriter
    collectionViewPasteboardWriterForSectionAtIndexPath(LHImageBrowserCollectionView *,
                                                        const platform::IndexPath &path) override
    {
        // The section number travels as decimal text, so section 2 is written as the single
        // character "2" and a test can read it back with QByteArray::toLongLong.
        return LHPasteboardWriter::forData(QStringLiteral("application/x-quillbox-test-section"),
                                           QByteArray::number(path.section));
    }
};

// A data source that can describe dragged items for drag images.
class DragDataSource : public TestDataSource
{
    Q_OBJECT

public:
    bool answersDragImageInfo = false;
    // A null title shows no label; `describes` false answers no record.
    bool describes = true;
    QString dragImageTitle = QStringLiteral("Dragged");
    // Gains an entry for each item asked about, including when `describes` is false and no record
    // is returned.
    QList<QUrl> describedURLs;
    bool answersOffscreenInfo = false;
    QList<platform::IndexPath> offscreenPaths;
    // Section headers titled "Section N".
    bool headers = false;

    // Answers null for other kinds of element and while `headers` is off. A new header is made at
    // each request without a parent, and no pointer to it is kept here.
    QWidget *collectionViewViewForSupplementaryElementOfKindAtIndexPath(
        LHCollectionView *, const QString &kind, const platform::IndexPath &path) override
    {
        if (!headers || kind != QLatin1String(LHCollectionElementKindSectionHeader))
            return nullptr;
        auto *header = new LHImageBrowserCollectionViewHeaderView;
        header->setBackgroundColor(Qt::lightGray);
        // Numbers start from zero, so the first section reads "Section 0".
        header->setTitle(QStringLiteral("Section %1").arg(path.section));
        return header;
    }

    bool respondsToCollectionViewProvideDragImageDisplayInfoForDraggingItem() const override
    {
        return answersDragImageInfo;
    }
    std::shared_ptr<LHImageBrowserViewDraggingSourceDragImageInfo>
    collectionViewProvideDragImageDisplayInfoForDraggingItem(LHImageBrowserCollectionView *,
                                                             const LHDraggingItem &item) override
    {
        describedURLs.append(item.item().url);
        if (!describes)
            return nullptr;
        // The image representation is the item's URL, not a picture, unlike the offscreen answer
        // below, which passes a QImage.
        return LHImageBrowserViewDraggingSourceDragImageInfo::
            imageBrowserViewDraggingSourceDragImageInfoWithTitleImageRepresentation(
                dragImageTitle, QVariant::fromValue(item.item().url));
    }
    bool respondsToCollectionViewProvideDragImageDisplayInfoForOffscreenDraggingItemAtIndexPath()
        const override
    {
        return answersOffscreenInfo;
    }
    std::shared_ptr<LHImageBrowserViewDraggingSourceDragImageInfo>
    collectionViewProvideDragImageDisplayInfoForOffscreenDraggingItemAtIndexPath(
        LHImageBrowserCollectionView *, const platform::IndexPath &path) override
    {
        offscreenPaths.append(path);
        QImage image(32, 32, QImage::Format_ARGB32);
        // A new QImage has undefined pixels until it is filled. The single flat colour also lets a
        // test recognise this image in a larger one.
        image.fill(Qt::darkGreen);
        return LHImageBrowserViewDraggingSourceDragImageInfo::
            imageBrowserViewDraggingSourceDragImageInfoWithTitleImageRepresentation(
                QStringLiteral("Off %1").arg(path.item), QVariant::fromValue(image));
    }
};

using fixtures::DragEvents;

// The caller owns the result, which has no parent. The users in these tests keep it in a
// unique_ptr and lend out the raw pointer.
inline QMimeData *fileURLData(const QList<QUrl> &urls)
{
    auto *data = new QMimeData;
    data->setUrls(urls);
    return data;
}

// A grid of `count` image items in a window of 600 by 400, taking drags of file URLs.
struct DragFixture
{
    QWidget window;
    LHImageBrowserCollectionViewScrollView *scrollView = nullptr;
    LHImageBrowserCollectionView *grid = nullptr;
    DragDataSource source;
    DragDelegate delegate;
    // These paths lie in another folder than those of `urlForItem`, so a recorded drop shows
    // whether it carried this payload or the grid's own items.
    std::unique_ptr<QMimeData> outsideData {
        fileURLData({QUrl::fromLocalFile(QStringLiteral("/nonexistent/elsewhere/a.txt")),
                     QUrl::fromLocalFile(QStringLiteral("/nonexistent/elsewhere/b.txt"))})};

    explicit DragFixture(int count)
    {
        scrollView = new LHImageBrowserCollectionViewScrollView(&window);
        grid = new LHImageBrowserCollectionView(scrollView);
        const QImage image(16, 16, QImage::Format_ARGB32);
        // The items all go into section 0, the section that `frameOf`, `columns` and `item` look
        // at.
        for (int i = 0; i < count; ++i)
            source.sections[0].append(
                {TestItem::forImage(image), QStringLiteral("Item %1").arg(i)});
        grid->setDataSource(&source);
        grid->setDelegate(&delegate);
        grid->registerForDraggedTypes({QString::fromLatin1(LHPasteboardTypeFileURL)});
        window.resize(600, 400);
        scrollView->resize(600, 400);
        window.show();
        // A window that is not exposed only gives a warning; the test goes on and may fail later
        // for that reason.
        if (!QTest::qWaitForWindowExposed(&window))
            qWarning("window not exposed");
        // The reload, the pending events and the forced layout come in this order so that item
        // frames can be read as soon as the constructor returns.
        grid->reloadData();
        QCoreApplication::processEvents();
        grid->layoutIfNeeded();
    }
    // The runner is static and outlives the fixture. Clearing it here covers a test that installed
    // its own and returned early, which would otherwise leave a callback with dangling references
    // for the next test.
    ~DragFixture() { LHDraggingSession::setRunnerForTesting({}); }

    // An item without layout attributes gives an empty rectangle, whose centre is (0, 0). A test
    // that presses there would aim at the corner of the viewport, so use only items that exist.
    QRectF frameOf(qint64 item) const
    {
        return grid->layoutAttributesForItemAtIndexPath({0, item}).value_or(QRectF());
    }
    int columns() const { return grid->collectionViewLayout()->numberOfColumnsInSection(0); }
    QMarginsF inset() const { return grid->collectionViewLayout()->sectionInset(); }
    // Each call makes a new DragEvents; keep one in a variable to send a series of events through
    // the same object. The payload remains the fixture's, so the fixture must outlive the result.
    DragEvents outside() const { return {grid->viewport(), outsideData.get()}; }
    LHCollectionViewItem *item(qint64 index) const { return grid->itemAtIndexPath({0, index}); }
    bool ringShown() const { return scrollView->drawFocusRing(); }
    bool lineShown() const { return grid->line()->isVisible(); }

    // Selects `items`, presses on the first and drags; `body` runs while the drag is on.
    // Answers whether the grid began the drag.
    bool dragOwnItems(const platform::IndexPathSet &items, const std::function<void(QDrag &)> &body)
    {
        // Selecting first means that the press lands on an item which is already part of the
        // selection.
        grid->setSelectionIndexPaths(items);
        bool ran = false;
        // Takes the place of the drag's own run, so no real drag loop waits for a user. It
        // captures locals by reference and must be removed before this method returns. The ignore
        // action reports that nobody took the drop.
        LHDraggingSession::setRunnerForTesting([&](LHDraggingSession &, QDrag &drag) {
            ran = true;
            body(drag);
            return Qt::IgnoreAction;
        });
        // The set must not be empty, as the smallest element is dereferenced unchecked. Only the
        // item number is kept, and `frameOf` reads section 0: for {0, 5} and {0, 2} the press goes
        // to item 2.
        const qint64 pressed = std::min_element(items.cbegin(), items.cend())->item;
        const QPoint start = frameOf(pressed).center().toPoint();
        QWidget *viewport = grid->viewport();
        QTest::mousePress(viewport, Qt::LeftButton, {}, start);
        QTest::mouseMove(viewport, start + QPoint(2, 0));
        // The first move of 2 pixels stays under Qt's default start distance of 10; this one
        // passes it whatever the setting. With a distance of 10 the pointer ends 20 pixels right
        // of the press.
        QTest::mouseMove(viewport, start + QPoint(QApplication::startDragDistance() + 10, 0));
        // Balances the press even when no drag began, so the next simulated press starts from a
        // released button.
        QTest::mouseRelease(viewport, Qt::LeftButton, {},
                            start + QPoint(QApplication::startDragDistance() + 10, 0));
        LHDraggingSession::setRunnerForTesting({});
        return ran;
    }
};

} // namespace gridtest
