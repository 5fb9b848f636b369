// Items, a data source and a delegate for the icon grid tests, recording what the grid asks.
#pragma once

#include "imagebrowser/LHImageBrowserCollectionView.h"
#include "imagebrowser/LHImageBrowserCollectionViewCell.h"
#include "imagebrowser/LHImageBrowserItem.h"

#include "platform/runtime/NotificationCenter.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

namespace gridtest {

// Stable text metrics: the tests measure with DejaVu Sans.
inline void useTestFont()
{
    // Qt silently picks a substitute when this family is not installed, and measured widths then
    // differ.
    QFont font(QStringLiteral("DejaVu Sans"));
    // A size in pixels does not depend on the screen's resolution, as a size in points would.
    font.setPixelSize(13);
    QGuiApplication::setFont(font);
}

// Answers the grid from plain fields. Whether an optional question is answered and what the answer
// is are separate fields, so a test can tell "not supported" from "supported, but false" or from
// an empty tag list.
class TestItem : public LHImageBrowserItem
{
public:
    // Must match what `object` holds. The default suits a URL, which is why `forURL` leaves it
    // alone and `forImage` replaces it.
    QString style = QString::fromLatin1(LHImageBrowserNSURLRepresentationStyle);
    QVariant object;
    bool answersCopying = false;
    bool copying = false;
    // Assigning this directly tells nobody, which suits setup before a grid shows the item. Use
    // `setProgress` once observers should hear of the change.
    double progress = 0;
    bool answersTags = false;
    QStringList tags;

    static std::shared_ptr<TestItem> forURL(const QUrl &url)
    {
        auto item = std::make_shared<TestItem>();
        item->object = QVariant::fromValue(url);
        return item;
    }
    static std::shared_ptr<TestItem> forImage(const QImage &image)
    {
        auto item = std::make_shared<TestItem>();
        item->style = QString::fromLatin1(LHImageBrowserNSImageRepresentationStyle);
        item->object = QVariant::fromValue(image);
        return item;
    }

    QString imageRepresentationStyle() const override { return style; }
    QVariant imageRepresentationObject() const override { return object; }
    bool respondsToIsItemCurrentlyBeingCopied() const override { return answersCopying; }
    bool isItemCurrentlyBeingCopied() const override { return copying; }
    double currentCopyOperationProgressValue() const override { return progress; }
    bool respondsToFileTagNames() const override { return answersTags; }
    QStringList fileTagNames() const override { return tags; }

    void setProgress(double value)
    {
        // Stored before the notification goes out, so an observer that reads the progress in
        // response gets the new value. The value is kept as given, without clamping.
        progress = value;
        platform::NotificationCenter::defaultCenter().post(
            QString::fromLatin1(LHImageBrowserItemCopyOperationProgressValueDidChangeNotification),
            this);
    }
};

// The title sits beside the item because the data source, not the item, hands it to the cell. A
// changed title reaches a cell at the next request for that cell.
struct Entry
{
    std::shared_ptr<LHImageBrowserItem> item;
    QString title;
};

// Serves the grid from `sections` and records the title editing conversation in `calls`. Editing
// `sections` notifies nobody, so a test must have the grid reload afterwards.
class TestDataSource : public QObject, public LHImageBrowserCollectionViewDataSource
{
    Q_OBJECT

public:
    // Starts with one empty section, not with none, so that `sections[0]` can be appended to at
    // once.
    QList<QList<Entry>> sections {{}};
    bool answersShouldBegin = true;
    bool shouldBegin = true;
    bool answersCommit = true;
    bool acceptCommit = true;
    // Runs during an accepted commit, as a host renaming the file would.
    std::function<void(const platform::IndexPath &, const QString &)> onCommit;
    QStringList calls;
    QString lastCommittedTitle;
    // Counts every request for a cell, repeated ones included, so a test can compare it before and
    // after an action to see whether the grid asked again.
    int itemRequests = 0;
    QString appearance;

    qint64 numberOfSectionsInCollectionView(LHCollectionView *) override { return sections.size(); }
    qint64 collectionViewNumberOfItemsInSection(LHCollectionView *, qint64 section) override
    {
        // A section out of range counts as empty, because `value` returns a default list there.
        // The cell request below indexes without such a check and needs a path that exists.
        return sections.value(section).size();
    }
    LHCollectionViewItem *
    collectionViewItemForRepresentedObjectAtIndexPath(LHCollectionView *view,
                                                      const platform::IndexPath &path) override
    {
        ++itemRequests;
        // The cast is unchecked, so this data source may serve only an image browser grid.
        auto *grid = static_cast<LHImageBrowserCollectionView *>(view);
        const Entry &entry = sections[path.section][path.item];
        LHImageBrowserCollectionViewCell *cell =
            grid->makeCellAtIndexPathRepresentedObjectForCell(path, entry.item);
        cell->setTitle(entry.title);
        cell->setAppearance(appearance);
        return cell;
    }
    bool respondsToCollectionViewShouldBeginEditingTitleForItemAtIndexPath() const override
    {
        return answersShouldBegin;
    }
    bool
    collectionViewShouldBeginEditingTitleForItemAtIndexPath(LHImageBrowserCollectionView *,
                                                            const platform::IndexPath &) override
    {
        calls.append(QStringLiteral("shouldBegin"));
        return shouldBegin;
    }
    bool respondsToCollectionViewCommitEditingTitleForItemAtIndexPath() const override
    {
        return answersCommit;
    }
    bool
    collectionViewCommitEditingTitleForItemAtIndexPath(LHImageBrowserCollectionView *,
                                                       const QString &title,
                                                       const platform::IndexPath &path) override
    {
        // The call and the title are recorded even if the commit is refused, and before `onCommit`
        // runs, so the callback can already read both.
        calls.append(QStringLiteral("commit"));
        lastCommittedTitle = title;
        if (acceptCommit && onCommit)
            onCommit(path, title);
        return acceptCommit;
    }
    void collectionViewTitleEditingSessionFinished(LHImageBrowserCollectionView *) override
    {
        calls.append(QStringLiteral("finished"));
    }
};

// Logs what the grid reports, in order. Only double clicks and right clicks on items add to
// `paths`, so its positions do not follow those of `calls`: a background click followed by a
// double click leaves two calls and one path.
class TestDelegate : public QObject, public LHImageBrowserCollectionViewDelegate
{
    Q_OBJECT

public:
    bool answersItemRightClick = true;
    bool answersBackgroundRightClick = true;
    bool swallow = false;
    QStringList calls;
    QList<platform::IndexPath> paths;

    void collectionViewDidDoubleClickOnItemAtIndexPath(LHImageBrowserCollectionView *,
                                                       const platform::IndexPath &path) override
    {
        calls.append(QStringLiteral("doubleClick"));
        paths.append(path);
    }
    bool respondsToCollectionViewDidRightClickOnItemAtIndexPathWithEvent() const override
    {
        return answersItemRightClick;
    }
    void collectionViewDidRightClickOnItemAtIndexPathWithEvent(LHImageBrowserCollectionView *grid,
                                                               const platform::IndexPath &path,
                                                               QMouseEvent *) override
    {
        calls.append(QStringLiteral("rightClickItem"));
        paths.append(path);
        // Taken during the call, so a test can see whether the grid had already changed the
        // selection when it reported the click.
        selectionWhenTold = grid->selectionIndexPaths();
    }
    bool respondsToCollectionViewDidRightClickOnBackgroundWithEvent() const override
    {
        return answersBackgroundRightClick;
    }
    void collectionViewDidRightClickOnBackgroundWithEvent(LHImageBrowserCollectionView *,
                                                          QMouseEvent *) override
    {
        calls.append(QStringLiteral("rightClickBackground"));
    }
    void collectionViewDidReloadData(LHImageBrowserCollectionView *) override
    {
        calls.append(QStringLiteral("reloaded"));
    }
    bool swallowCollectionViewKeyDownEvent(LHImageBrowserCollectionView *, QKeyEvent *) override
    {
        // Logged for each key press the grid asks about, whichever answer `swallow` gives.
        calls.append(QStringLiteral("swallow?"));
        return swallow;
    }

    // Belongs to the latest right click on an item; background clicks leave it unchanged.
    platform::IndexPathSet selectionWhenTold;
};

} // namespace gridtest
