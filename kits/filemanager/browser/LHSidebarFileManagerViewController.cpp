/*
 * Shows a sections controller's sections as an outline and acts as that outline's data source and
 * delegate. The widgets are built on the first call to `view()`, and from then on section notices
 * lead to reloads, which in turn can lead to selection, removal and height notices. Each of these
 * goes to the delegate first and then to the notification center. Row actions share one focused
 * item, set by the context menu or an eject request and read by the action that follows. Two flags
 * silence callbacks while the controller itself changes the selection or a section.
 */
#include "LHSidebarFileManagerViewController.h"

#include "LHSidebarFileManagerViewControllerDragAndDropHandler.h"

#include "filemanager/model/LHFMAKLocalizedString.h"

#include "platform/desktop/Alert.h"
#include "platform/desktop/FileViewer.h"
#include "platform/desktop/Sound.h"
#include "platform/desktop/Volumes.h"
#include "platform/files/Paths.h"
#include "platform/runtime/MainQueue.h"
#include "platform/thumbnails/FileIcons.h"

#include <QApplication>
#include <QEvent>
#include <QPalette>
#include <QStyle>
#include <QVBoxLayout>

namespace {

LHSidebarFileManagerViewController::Unmounter &sidebarUnmounterForTesting()
{
    static LHSidebarFileManagerViewController::Unmounter unmounter;
    return unmounter;
}

// GIO's calls are asynchronous on the main loop already: the main thread never waits for a disk.
void sidebarUnmount(const QUrl &url, std::function<void(const platform::Error &)> completion)
{
    if (const auto &fake = sidebarUnmounterForTesting()) {
        fake(url, std::move(completion));
        return;
    }
    platform::Volumes &volumes = platform::Volumes::shared();
    const QString path = platform::localPathWithoutTrailingSlashes(url);
    const std::optional<platform::VolumeInfo> volume = volumes.volumeForPath(path);
    // Ejecting is chosen only for a volume known to support it. One that is not found, or that
    // cannot be ejected, is unmounted instead.
    if (volume && volume->canEject)
        volumes.eject(path, std::move(completion));
    else
        volumes.unmount(path, std::move(completion));
}

// Gives null for the placeholder row, so the callers that select, configure or open menus need no
// separate test for it.
std::shared_ptr<LHSidebarFileManagerListItem> sidebarListItem(const LHSidebarOutlineItem &item)
{
    if (dynamic_cast<const LHSidebarFileManagerListEmptyPlaceholderItem *>(item.get()))
        return nullptr;
    return std::dynamic_pointer_cast<LHSidebarFileManagerListItem>(item);
}

LHSidebarFileManagerListSectionPtr sidebarSection(const LHSidebarOutlineItem &item)
{
    return std::dynamic_pointer_cast<LHSidebarFileManagerListSection>(item);
}

// Qt menus read a single `&` as a shortcut mark, so `R&D` has to be passed as `R&&D` to show its
// ampersand.
QString sidebarMenuTitleEscaped(const QString &name)
{
    QString escaped = name;
    return escaped.replace(QLatin1Char('&'), QLatin1String("&&"));
}

QPalette sidebarDarkPalette()
{
    // Starts from the default palette, so roles not set below keep their usual colours.
    QPalette palette;
    const QColor window(40, 40, 42);
    const QColor base(30, 30, 32);
    const QColor text(230, 230, 230);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::Button, window);
    palette.setColor(QPalette::PlaceholderText, QColor(150, 150, 155));
    palette.setColor(QPalette::Highlight, QColor(80, 130, 210));
    palette.setColor(QPalette::HighlightedText, Qt::black);
    palette.setColor(QPalette::Mid, QColor(90, 90, 95));
    return palette;
}

} // namespace

LHSidebarFileManagerViewController::LHSidebarFileManagerViewController(
    QObject *parent, LHSidebarFileManagerSectionsController::Ptr sectionsController)
    : QObject(parent)
    , _sectionsController(sectionsController
                              ? std::move(sectionsController)
                              : LHSidebarFileManagerSectionsController::sharedController())
{ }

LHSidebarFileManagerViewController::~LHSidebarFileManagerViewController()
{
    // The callback holds a plain `this`, so it must be gone before the object is.
    platform::NotificationCenter::defaultCenter().removeObserver(m_sectionsObserver);
    // A view with a parent survives this controller, and its outline would go on asking a
    // destroyed data source and delegate for rows.
    if (_outlineView) {
        _outlineView->setOutlineDataSource(nullptr);
        _outlineView->setOutlineDelegate(nullptr);
    }
    // A view that was placed in a window belongs to its parent. One that never got a parent has no
    // other owner and is deleted here.
    if (m_view && !m_view->parent())
        delete m_view;
}

QWidget *LHSidebarFileManagerViewController::view()
{
    // `loadView` sets `m_view` before `viewDidLoad` runs, so a call to `view()` made from there
    // returns the same widget and builds no second one.
    if (!m_view) {
        loadView();
        viewDidLoad();
    }
    return m_view;
}

void LHSidebarFileManagerViewController::loadView()
{
    auto *view = new QWidget;
    view->setObjectName(QStringLiteral("LHSidebarFileManagerViewController"));
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *outline = new LHSidebarFileManagerOutlineView(view);
    outline->setOutlineDataSource(this);
    outline->setOutlineDelegate(this);
    layout->addWidget(outline);
    m_view = view;
    _outlineView = outline;
    // The filter is how the controller learns of the first show, since the view is a plain QWidget
    // with no override of its own.
    view->installEventFilter(this);

    _contextMenu = new QMenu(view);
    _openInNewTabContextMenuItem =
        _contextMenu->addAction(LHFMAK_LocalizedString(QStringLiteral("Open in New Tab")));
    connect(_openInNewTabContextMenuItem, &QAction::triggered, this,
            &LHSidebarFileManagerViewController::openSelectedRowInNewTabMenuItemAction);
    m_openContextMenuItem = _contextMenu->addAction(LHFMAK_LocalizedString(QStringLiteral("Open")));
    connect(m_openContextMenuItem, &QAction::triggered, this,
            &LHSidebarFileManagerViewController::openSelectedRowInFinderMenuItemAction);
    m_showInEnclosingFolderItem =
        _contextMenu->addAction(LHFMAK_LocalizedString(QStringLiteral("Show in Enclosing Folder")));
    connect(m_showInEnclosingFolderItem, &QAction::triggered, this,
            &LHSidebarFileManagerViewController::showSelectedRowInEnclosingFolderMenuItemAction);
    m_getInfoContextMenuItem =
        _contextMenu->addAction(LHFMAK_LocalizedString(QStringLiteral("Get Info")));
    connect(m_getInfoContextMenuItem, &QAction::triggered, this,
            &LHSidebarFileManagerViewController::showSelectedRowGetInfoPanelMenuItemAction);
    _contextMenu->addSeparator();
    // The same action also ejects volumes. `menuForEventSidebarOutlineView` sets its text and
    // visibility for the row that was clicked.
    _removeFromSidebarContextMenuItem =
        _contextMenu->addAction(LHFMAK_LocalizedString(QStringLiteral("Remove from Sidebar")));
    connect(_removeFromSidebarContextMenuItem, &QAction::triggered, this,
            &LHSidebarFileManagerViewController::removeSelectedRowFromSidebarMenuItemAction);
    // Entries are validated each time the menu opens, because the answer depends on the row
    // focused by that click.
    connect(_contextMenu, &QMenu::aboutToShow, this, [this] {
        for (QAction *action : _contextMenu->actions()) {
            if (!action->isSeparator())
                action->setEnabled(validateUserInterfaceItem(action));
        }
    });
    // Kept out of the context menu: it works on the selected row, while the menu's entries work on
    // the row that was clicked.
    m_ejectAction = new QAction(LHFMAK_LocalizedString(QStringLiteral("Eject")), view);
    connect(m_ejectAction, &QAction::triggered, this,
            &LHSidebarFileManagerViewController::ejectSelectedMountedVolume);

    // Comes last because the handler needs the finished outline.
    _dragAndDropHandler =
        std::make_shared<LHSidebarFileManagerViewControllerDragAndDropHandler>(outline, this);
}

void LHSidebarFileManagerViewController::viewDidLoad()
{
    // Rows show theme icons, which need an installed theme before the first row asks for one.
    platform::FileIcons::ensureIconTheme();
    // True means that the first show is still to come. It is set before the reload below, whose
    // callback would otherwise announce a height for a view nobody has seen.
    _firstViewDidAppear = true;
    m_sectionsObserver = platform::NotificationCenter::defaultCenter().addObserver(
        LHSidebarFileManagerSectionsControllerChangedNotification, _sectionsController.get(),
        [this](const platform::Notification &n) { sectionControllerDataChangedNotification(n); },
        this);
    // Rows are loaded before sections are expanded, so that each section has a row to expand.
    _outlineView->reloadData();
    for (const LHSidebarFileManagerListSectionPtr &section : _sectionsController->allSections())
        _outlineView->expandItem(section);
    // Dark mode chosen before the view existed was only stored, so it is applied now.
    if (darkModeEnabled())
        applyDarkMode(true);
}

bool LHSidebarFileManagerViewController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view && event->type() == QEvent::Show)
        viewDidAppear();
    // The show event is only watched, not consumed, and the view handles it as usual.
    return QObject::eventFilter(watched, event);
}

void LHSidebarFileManagerViewController::viewDidAppear()
{
    // Later shows, such as after hiding and showing the window, pass through here without effect.
    if (!_firstViewDidAppear)
        return;
    _firstViewDidAppear = false;
    // Comparing against 0 makes the first real height count as a change. An outline with no rows
    // has height 0 and announces nothing.
    _lastKnownHeight = 0;
    announceHeightIfChanged();
}

// MARK: Dark mode

bool LHSidebarFileManagerViewController::darkModeEnabled() const
{
    std::lock_guard lock(m_darkModeLock);
    return _darkModeEnabled;
}

void LHSidebarFileManagerViewController::setDarkModeEnabled(bool enabled)
{
    {
        // The lock covers only the flag and is released before the widgets change, so code reached
        // from `applyDarkMode` may call `darkModeEnabled()` again.
        std::lock_guard lock(m_darkModeLock);
        if (_darkModeEnabled == enabled)
            return;
        _darkModeEnabled = enabled;
    }
    // Before the view is built, the stored flag is enough, because `viewDidLoad` applies it.
    if (isViewLoaded())
        applyDarkMode(enabled);
}

void LHSidebarFileManagerViewController::applyDarkMode(bool enabled)
{
    if (enabled) {
        m_view->setPalette(sidebarDarkPalette());
        _outlineView->setProperty("appearanceName", QStringLiteral("NSAppearanceNameVibrantDark"));
        _outlineView->setFrameShape(QFrame::NoFrame);
    } else {
        // A default palette carries no colours of its own, so the view takes them from its parent
        // or the application again.
        m_view->setPalette(QPalette());
        _outlineView->setProperty("appearanceName", QVariant());
        _outlineView->setFrameShape(QFrame::StyledPanel);
    }
    m_view->update();
}

// MARK: Shape of the outline

qint64 LHSidebarFileManagerViewController::numberOfChildrenOfItem(LHSidebarFileManagerOutlineView *,
                                                                  const LHSidebarOutlineItem &item)
{
    // A null item stands for the root, whose children are the sections.
    if (!item)
        return _sectionsController->numberOfSections();
    const LHSidebarFileManagerListSectionPtr section = sidebarSection(item);
    if (!section)
        return 0;
    // An empty section that wants a placeholder reports one child instead of none. `childOfItem`
    // tests the same condition, and the two must agree or the outline would ask for a child that
    // is not there. With 3 favorites the answer is 3, and with none it is 1.
    if (section->isEmpty() && section->prefersPlaceholderUserInterfaceItemWhenEmpty())
        return 1;
    return qint64(section->count());
}

LHSidebarOutlineItem
LHSidebarFileManagerViewController::childOfItem(LHSidebarFileManagerOutlineView *, qint64 index,
                                                const LHSidebarOutlineItem &item)
{
    if (!item)
        return _sectionsController->sectionAtIndex(index);
    const LHSidebarFileManagerListSectionPtr section = sidebarSection(item);
    if (!section)
        return nullptr;
    if (section->isEmpty() && section->prefersPlaceholderUserInterfaceItemWhenEmpty()) {
        // Created on first need and then reused, so repeated requests return the same object for
        // the row.
        if (!_emptyPlaceholderItem)
            _emptyPlaceholderItem =
                LHSidebarFavoritesListEmptyPlaceholderItem::emptyPlaceholderItemWithParent(section);
        return _emptyPlaceholderItem;
    }
    return section->childAtIndex(index);
}

bool LHSidebarFileManagerViewController::isItemExpandable(LHSidebarFileManagerOutlineView *,
                                                          const LHSidebarOutlineItem &item)
{
    // An empty section is expandable too, which lets its placeholder be shown.
    return sidebarSection(item) != nullptr;
}

qreal LHSidebarFileManagerViewController::heightOfRowByItem(LHSidebarFileManagerOutlineView *,
                                                            const LHSidebarOutlineItem &item)
{
    // These heights are also summed by `heightOfAllRows`, so a new kind of row has to be added in
    // both places.
    if (sidebarSection(item))
        return SectionRowHeight;
    if (dynamic_cast<const LHSidebarFileManagerListEmptyPlaceholderItem *>(item.get()))
        return PlaceholderRowHeight;
    return ItemRowHeight;
}

bool LHSidebarFileManagerViewController::shouldSelectItem(LHSidebarFileManagerOutlineView *,
                                                          const LHSidebarOutlineItem &item)
{
    // Section headers and the placeholder cannot be selected, nor can a volume that is on its way
    // out.
    if (!sidebarListItem(item))
        return false;
    return item->isSelectable() && !item->isUnmounting();
}

void LHSidebarFileManagerViewController::configureDataCellForItem(LHSidebarFileManagerOutlineView *,
                                                                  LHSidebarOutlineCellView &cell,
                                                                  const LHSidebarOutlineItem &item)
{
    const auto listItem = sidebarListItem(item);
    if (!listItem)
        return;
    cell.setTitle(listItem->title());
    cell.setIcon(listItem->sidebarIcon());
    // The cell comes without a button: a volume being ejected keeps its button, disabled.
    const bool ejectable = listItem->type() == LHSidebarMountedVolumeItemType &&
        listItem->canBeRemovedFromSidebarInContextMenu();
    // The button is attached before the unmounting test, so that the branch below has one to
    // disable.
    if (ejectable)
        cell.attachEjectButton();
    if (listItem->isUnmounting()) {
        // Half opacity marks a volume whose eject is running. If the eject fails, the row is
        // reloaded and takes the path below, back to full opacity.
        cell.setAlphaValue(0.5);
        cell.setEjectButtonEnabled(false);
        return;
    }
    if (ejectable)
        cell.setEjectButtonEnabled(true);
    cell.setAlphaValue(1.0);
}

// MARK: Selection

void LHSidebarFileManagerViewController::outlineViewSelectionDidChange(
    LHSidebarFileManagerOutlineView *)
{
    // The flag is set while this controller changes the selection itself. It then updates
    // `_selectedItem` on its own and decides whether a notice is due.
    if (!_suspendPostingSelectionChangedNotification)
        postSelectionNotice(false, QUrl());
}

void LHSidebarFileManagerViewController::postSelectionNotice(bool removed, const QUrl &removedURL)
{
    bool inMountedVolumes = false;
    const qint64 row = _outlineView ? _outlineView->selectedRow() : -1;
    // Row 0 is the header of the first section and -1 means no row, so neither is a selected item.
    // The first possible one is row 1, as with the first favorite when Favorites is expanded.
    if (row <= 0) {
        _selectedItem.reset();
    } else {
        const auto item = sidebarListItem(_outlineView->itemAtRow(row));
        if (item) {
            // `_selectedItem` is brought up to date before anyone is told, so a listener that asks
            // for it sees the new value.
            _selectedItem = LHFileURLImageBrowserItem::itemWithFileURL(item->fileURL());
            inMountedVolumes = item->type() == LHSidebarMountedVolumeItemType;
        } else {
            _selectedItem.reset();
        }
    }
    QVariantMap userInfo {
        {LHSidebarFilemanagerViewControllerSelectedItemChangedDueToSidebarItemBeingRemovedUserInfoKey,
         removed},
        {LHSidebarFilemanagerViewControllerIsCurrentSelectedItemInMountedVolumesSectionUserInfoKey,
         inMountedVolumes}};
    // The URL goes in only if the caller gave one. A plain change of selection passes an empty URL
    // and so carries no such key.
    if (!removedURL.isEmpty())
        userInfo.insert(LHSidebarFilemanagerViewControllerRemovedSidebarItemURLUserInfoKey,
                        removedURL);
    const platform::Notification notice {
        LHSidebarFilemanagerViewControllerSelectedItemChangedNotification, this, userInfo};
    if (auto *delegate = _delegate.get())
        delegate->sidebarFileManagerViewControllerSelectedItemChanged(notice);
    platform::NotificationCenter::defaultCenter().post(notice.name, this, userInfo);
}

// Tells of a removed row whether or not it was selected. A lost selection is told separately by
// `postSelectionNotice`.
void LHSidebarFileManagerViewController::postRemovedItemNotice(const QUrl &url)
{
    const QVariantMap userInfo {
        {LHSidebarFilemanagerViewControllerRemovedSidebarItemURLUserInfoKey, url}};
    const platform::Notification notice {
        LHSidebarFilemanagerViewControllerRemovedSidebarItemNotification, this, userInfo};
    if (auto *delegate = _delegate.get())
        delegate->sidebarFileManagerViewControllerRemovedItemFromSidebar(notice);
    platform::NotificationCenter::defaultCenter().post(notice.name, this, userInfo);
}

void LHSidebarFileManagerViewController::setSelectedURL(const QUrl &url)
{
    // Builds the view if needed, since the selection lives in the outline.
    view();
    QList<qint64> rows;
    if (const LHSidebarFileManagerListItemPtr item = _sectionsController->itemForURL(url)) {
        const qint64 row = _outlineView->rowForItem(item.get());
        // An item can be in a section and still have no row, which gives -1. The list then stays
        // empty and the selection is cleared, as for an unknown URL.
        if (row != -1)
            rows.append(row);
    }
    // The selection callback stays silent here, so `_selectedItem` has to be set by hand and
    // neither delegate nor observers hear of a selection made by code.
    _suspendPostingSelectionChangedNotification = true;
    _outlineView->selectRowIndexes(rows);
    if (!rows.isEmpty())
        _selectedItem = LHFileURLImageBrowserItem::itemWithFileURL(url);
    else
        _selectedItem.reset();
    _suspendPostingSelectionChangedNotification = false;
}

// MARK: Height

qreal LHSidebarFileManagerViewController::heightOfAllRows() const
{
    if (!_outlineView || _outlineView->numberOfRows() == 0)
        return 0;
    const qint64 sections = _sectionsController->numberOfSections();
    qint64 items = 0;
    bool placeholderShows = false;
    for (qint64 s = 0; s < sections; ++s) {
        const LHSidebarFileManagerListSectionPtr section = _sectionsController->sectionAtIndex(s);
        // A collapsed section adds only its header, which the formula below counts for every
        // section.
        if (!_outlineView->isItemExpanded(section))
            continue;
        if (_sectionsController->isSectionInStateWhereEmptyPlaceholderItemCouldBeExposed(*section))
            placeholderShows = true;
        else
            items += qint64(section->count());
    }
    // One extra item height is added at the end. With 3 favorites and 2 volumes, both sections
    // expanded, the result is 2 section heights, 5 item heights with 5 spacings, and 1 more item
    // height. With Favorites empty and showing its placeholder, it is 2 section heights, 2 item
    // heights with 2 spacings, 1 more item height and the placeholder height.
    qreal height = SectionRowHeight * qreal(sections) + ItemRowHeight * qreal(items) +
        qreal(items) * _outlineView->intercellSpacingHeight() + ItemRowHeight;
    if (placeholderShows)
        height += PlaceholderRowHeight;
    return height;
}

void LHSidebarFileManagerViewController::announceHeightIfChanged()
{
    const qreal height = heightOfAllRows();
    // Reloads that leave the height alone, such as a reordering, are not announced.
    if (height == _lastKnownHeight)
        return;
    // Stored before anyone is told, so a listener that causes another reload at the same height
    // does not set off a second announcement.
    _lastKnownHeight = height;
    const platform::Notification notice {
        LHSidebarFilemanagerViewControllerHeightOfAllRowsChangedNotification, this, {}};
    if (auto *delegate = _delegate.get())
        delegate->sidebarFileManagerViewControllerHeightOfAllRowsChanged(notice);
    platform::NotificationCenter::defaultCenter().post(notice.name, this);
}

void LHSidebarFileManagerViewController::sidebarOutlineViewDidReloadData(
    LHSidebarFileManagerOutlineView *)
{
    // Until the first show, heights are left to `viewDidAppear`.
    if (!_firstViewDidAppear)
        announceHeightIfChanged();
}

void LHSidebarFileManagerViewController::sidebarOutlineViewDidEndUpdates(
    LHSidebarFileManagerOutlineView *)
{
    if (!_firstViewDidAppear)
        announceHeightIfChanged();
}

void LHSidebarFileManagerViewController::outlineViewItemDidExpand(LHSidebarFileManagerOutlineView *,
                                                                  const LHSidebarOutlineItem &)
{
    if (!_firstViewDidAppear)
        announceHeightIfChanged();
    // With nothing selected, the delegate is told that rows have appeared and may react to them.
    if (!_selectedItem) {
        if (auto *delegate = _delegate.get())
            delegate->sidebarFileManagerViewControllerDidExpandItemWithNoSelectedItem(this);
    }
}

void LHSidebarFileManagerViewController::outlineViewItemDidCollapse(
    LHSidebarFileManagerOutlineView *, const LHSidebarOutlineItem &)
{
    if (!_firstViewDidAppear)
        announceHeightIfChanged();
}

// MARK: Shared sections

bool LHSidebarFileManagerViewController::includeMountedVolumesSection()
{
    return LHSidebarFileManagerSectionsController::includeMountedVolumesSection();
}

void LHSidebarFileManagerViewController::setIncludeMountedVolumesSection(bool flag)
{
    // Nothing is reloaded here directly. The stored setting leads to a notice, each sections
    // controller adjusts its list, and the reload follows from that controller's own notice.
    LHSidebarFileManagerSectionsController::setIncludeMountedVolumesSection(flag);
}

void LHSidebarFileManagerViewController::sectionControllerDataChangedNotification(
    const platform::Notification &notification)
{
    // While `removeFocusedItem` runs it does its own reload and sends its own notices, so the echo
    // of its change is dropped here.
    if (_lockReloadDataOnSharedListChangedNotification || !_outlineView)
        return;
    const QVariantMap &info = notification.userInfo;
    const QVariant removed =
        info.value(LHSidebarFileManagerSectionsControllerSectionItemURLRemovedUserInfoKey);
    // A removal needs its own notice, and a second one if the removed item was selected, so it is
    // dealt with before the other cases and returns.
    if (removed.isValid()) {
        const QUrl url = removed.toUrl();
        _outlineView->reloadDataAndAttemptToPreserveSelectedItem();
        postRemovedItemNotice(url);
        if (_selectedItem && _selectedItem->fileURL() == url)
            postSelectionNotice(true, url);
        return;
    }
    if (info.value(
                LHSidebarFileManagerSectionsControllerChangePostedDueToMountedVolumesSectionPrefChangeUserInfoKey)
            .toBool()) {
        // The notice says only that the setting changed. Its present value tells whether Devices
        // has come or gone.
        if (includeMountedVolumesSection()) {
            _outlineView->reloadDataAndAttemptToPreserveSelectedItem();
            // Expanded after the reload, which is what gives the new section its row.
            _outlineView->expandItem(
                _sectionsController->sectionItemOfType(LHSidebarDevicesSectionType));
            if (auto *delegate = _delegate.get())
                delegate->sidebarFileManagerViewControllerTurnedOnIncludeMountedVolumesSection(
                    this);
            return;
        }
        // The selected item and its parent are looked up before the reload, because afterwards a
        // volume's row no longer exists. The shared pointer keeps the item, and so its URL,
        // available for the notice.
        const LHSidebarOutlineItem selected = _outlineView->currentSelectedItemOrNil();
        if (const auto item = sidebarListItem(selected)) {
            const LHSidebarOutlineItem parent = _outlineView->parentForItem(selected);
            const qint64 parentType = parent ? parent->type() : 0;
            _outlineView->reloadDataAndAttemptToPreserveSelectedItem();
            // Only a selection inside Devices was lost by the switch. A selected favorite is still
            // there, so no notice is sent for it.
            if (parentType == LHSidebarDevicesSectionType)
                postSelectionNotice(true, item->fileURL());
        } else {
            _outlineView->reloadDataAndAttemptToPreserveSelectedItem();
        }
        const auto prior =
            info.value(
                    LHSidebarFileManagerSectionsControllerAllVolumeItemsPriorToTurningOffMountedVolumesUserInfoKey)
                .value<LHSidebarFileManagerListItemArray>();
        // A missing key converts to an empty array, so the delegate is called only if there were
        // volumes to lose.
        if (!prior.isEmpty()) {
            QList<QUrl> urls;
            for (const LHSidebarFileManagerListItemPtr &volume : prior)
                urls.append(volume->fileURL());
            if (auto *delegate = _delegate.get())
                delegate
                    ->sidebarFileManagerViewControllerMountedVolumesSectionTurnedOffMountedVolumeURLsPriorToRemoval(
                        this, urls);
        }
        return;
    }
    // For other changes, such as an added item, a reload is enough.
    _outlineView->reloadDataAndAttemptToPreserveSelectedItem();
}

// MARK: Context menu

QMenu *LHSidebarFileManagerViewController::menuForEventSidebarOutlineView(
    const QPoint &position, LHSidebarFileManagerOutlineView *outlineView)
{
    const qint64 row = outlineView->outlineCellRowForPoint(position);
    // A click outside the rows forgets the focused item and shows no menu.
    if (row < 0) {
        _focusedItemForMenuItemAction.reset();
        return nullptr;
    }
    const LHSidebarOutlineItem item = outlineView->itemAtRow(row);
    const auto listItem = sidebarListItem(item);
    if (!listItem)
        return nullptr;
    // The menu's actions get no row of their own, so the clicked item is remembered here for them
    // to read.
    _focusedItemForMenuItemAction = item;
    outlineView->setHighlightRightClickedItem(item);
    if (listItem->canBeRemovedFromSidebarInContextMenu()) {
        _removeFromSidebarContextMenuItem->setVisible(true);
        if (listItem->type() == LHSidebarMountedVolumeItemType) {
            // A volume already being ejected gets no menu, so the focus and highlight set just
            // above are taken back.
            if (listItem->isUnmounting()) {
                outlineView->setHighlightRightClickedItem(nullptr);
                _focusedItemForMenuItemAction.reset();
                return nullptr;
            }
            // The name replaces `%@` after translation, so a translated text must keep that mark.
            // A volume called `R&D` gives `Eject "R&&D"`, which the menu shows with one ampersand.
            _removeFromSidebarContextMenuItem->setText(
                LHFMAK_LocalizedString(QStringLiteral("Eject \"%@\""))
                    .replace(QLatin1String("%@"), sidebarMenuTitleEscaped(listItem->title())));
        } else {
            _removeFromSidebarContextMenuItem->setText(
                LHFMAK_LocalizedString(QStringLiteral("Remove from Sidebar")));
        }
    } else {
        // Items that cannot be removed lose this entry altogether, while the other entries stay.
        _removeFromSidebarContextMenuItem->setVisible(false);
    }
    _openInNewTabContextMenuItem->setVisible(_showsOpenInNewTabContextMenuItem);
    return _contextMenu;
}

void LHSidebarFileManagerViewController::menuDidClose(QMenu *)
{
    if (_outlineView)
        _outlineView->setHighlightRightClickedItem(nullptr);
}

bool LHSidebarFileManagerViewController::validateUserInterfaceItem(QAction *item) const
{
    if (!item)
        return false;
    // The eject action is judged by the selection and needs exactly one selected row. The context
    // menu's entries below are judged by the focused item.
    if (item == m_ejectAction) {
        if (!_outlineView || _outlineView->selectedRowIndexes().size() != 1)
            return false;
        const auto listItem = sidebarListItem(_outlineView->itemAtRow(_outlineView->selectedRow()));
        // A volume whose eject is running is refused, so the action cannot start a second one.
        return listItem && listItem->type() == LHSidebarMountedVolumeItemType &&
            listItem->canBeRemovedFromSidebarInContextMenu() && !listItem->isUnmounting();
    }
    if (item == m_openContextMenuItem || item == m_showInEnclosingFolderItem ||
        item == m_getInfoContextMenuItem) {
        const auto listItem = focusedListItem();
        return listItem && !listItem->fileURL().isEmpty();
    }
    if (item == _removeFromSidebarContextMenuItem) {
        const auto listItem = focusedListItem();
        return listItem && listItem->canBeRemovedFromSidebarInContextMenu();
    }
    return true;
}

std::shared_ptr<LHSidebarFileManagerListItem>
LHSidebarFileManagerViewController::focusedListItem() const
{
    // No placeholder test is needed, because an item is stored as focused only after
    // `sidebarListItem` has accepted it.
    return std::dynamic_pointer_cast<LHSidebarFileManagerListItem>(_focusedItemForMenuItemAction);
}

// MARK: Actions

void LHSidebarFileManagerViewController::openSelectedRowInNewTabMenuItemAction()
{
    const auto item = focusedListItem();
    // The action can be triggered when no row is focused, and an item without a URL has nothing to
    // open.
    if (!item || item->fileURL().isEmpty())
        return;
    if (auto *delegate = _delegate.get())
        delegate->performOpenNewTabActionForDirectoryURLsSidebarFileManagerViewController(
            {item->fileURL()}, this);
    // Forgetting the item keeps a later trigger from acting on a row that was clicked earlier.
    _focusedItemForMenuItemAction.reset();
}

void LHSidebarFileManagerViewController::openSelectedRowInFinderMenuItemAction()
{
    const auto item = focusedListItem();
    if (!item || item->fileURL().isEmpty())
        return;
    // Opens the folder itself, whereas the enclosing-folder action asks the file viewer to show
    // the item in its place.
    platform::FileViewer::showFolders({item->fileURL()});
    _focusedItemForMenuItemAction.reset();
}

void LHSidebarFileManagerViewController::showSelectedRowInEnclosingFolderMenuItemAction()
{
    const auto item = focusedListItem();
    if (!item || item->fileURL().isEmpty())
        return;
    platform::FileViewer::showItems({item->fileURL()});
    _focusedItemForMenuItemAction.reset();
}

void LHSidebarFileManagerViewController::showSelectedRowGetInfoPanelMenuItemAction()
{
    const auto item = focusedListItem();
    if (!item || item->fileURL().isEmpty())
        return;
    platform::FileViewer::showItemProperties({item->fileURL()});
    _focusedItemForMenuItemAction.reset();
}

void LHSidebarFileManagerViewController::removeSelectedRowFromSidebarMenuItemAction()
{
    const auto item = focusedListItem();
    if (!item)
        return;
    // One menu entry serves both cases, and the item's type decides. This matches the text that
    // the menu gave it.
    if (item->type() == LHSidebarMountedVolumeItemType)
        ejectFocusedItem();
    else
        removeFocusedItem();
}

void LHSidebarFileManagerViewController::ejectSelectedMountedVolume()
{
    // With several rows selected it would be unclear which volume is meant, so nothing is ejected.
    if (!_outlineView || _outlineView->selectedRowIndexes().size() != 1)
        return;
    const LHSidebarOutlineItem item = _outlineView->itemAtRow(_outlineView->selectedRow());
    const auto listItem = sidebarListItem(item);
    if (!listItem || listItem->type() != LHSidebarMountedVolumeItemType)
        return;
    // The selected row is made the focused item, so that the action, the row button and the
    // context menu all go through `ejectFocusedItem`.
    _focusedItemForMenuItemAction = item;
    ejectFocusedItem();
}

void LHSidebarFileManagerViewController::ejectMountedVolumeRowViewButtonClicked(qint64 row)
{
    // -1 means that the button belongs to no row.
    if (!_outlineView || row == -1)
        return;
    const LHSidebarOutlineItem item = _outlineView->itemAtRow(row);
    const auto listItem = sidebarListItem(item);
    if (!listItem || listItem->type() != LHSidebarMountedVolumeItemType)
        return;
    _focusedItemForMenuItemAction = item;
    ejectFocusedItem();
}

void LHSidebarFileManagerViewController::setUnmounterForTesting(Unmounter unmounter)
{
    // Passing an empty function brings back the real unmounting.
    sidebarUnmounterForTesting() = std::move(unmounter);
}

void LHSidebarFileManagerViewController::ejectFocusedItem()
{
    // A copy is kept because the member is cleared before the unmount ends, and a failure needs
    // the item to redraw its row.
    const LHSidebarOutlineItem focused = _focusedItemForMenuItemAction;
    const auto item = focusedListItem();
    if (!item || item->type() != LHSidebarMountedVolumeItemType)
        return;
    const QUrl url = item->fileURL();
    // Marked and redrawn before the request starts, so the row is already dimmed and its button
    // disabled while the disk is busy. It also keeps the order right if the completion is called
    // at once, as a test's unmounter may do.
    item->setIsUnmounting(true);
    if (_outlineView)
        _outlineView->reloadItem(focused);
    _focusedItemForMenuItemAction.reset();
    // The unmount may finish after this controller is gone. The guarded pointer then reads as null
    // and the completion does nothing, while the captured items stay alive through their shared
    // pointers.
    QPointer<LHSidebarFileManagerViewController> self(this);
    sidebarUnmount(url, [self, focused, item](const platform::Error &error) {
        if (!self)
            return;
        if (error.isNull()) {
            // A menu opened in the meantime could still refer to the volume, so it is closed along
            // with the highlight.
            if (self->_contextMenu)
                self->_contextMenu->close();
            if (self->_outlineView) {
                self->_outlineView->setHighlightRightClickedItem(nullptr);
                self->_outlineView->reloadDataAndAttemptToPreserveSelectedItem();
            }
            return;
        }
        platform::beep();
        platform::Alert::presentError(error, self->m_view ? self->m_view->window() : nullptr);
        // The mark has to be cleared before the row is reloaded, since the cell is drawn from it.
        // The row then gets back its full opacity and its button, and can be selected again.
        item->setIsUnmounting(false);
        if (self->_outlineView)
            self->_outlineView->reloadItem(focused);
    });
}

void LHSidebarFileManagerViewController::removeFocusedItem()
{
    const LHSidebarOutlineItem focused = _focusedItemForMenuItemAction;
    const auto item = focusedListItem();
    if (!item || !_outlineView)
        return;
    const QUrl url = item->fileURL();
    // If the item to be removed is selected, the selection is cleared first and without a
    // callback. The one notice that follows can then say that a removal caused it, which the
    // callback's own notice would not.
    if (_selectedItem && _selectedItem->fileURL() == url) {
        _selectedItem.reset();
        _suspendPostingSelectionChangedNotification = true;
        _outlineView->selectRowIndexes({});
        _suspendPostingSelectionChangedNotification = false;
        postSelectionNotice(true, url);
    }
    // Removing the item makes its section report a change, which returns through the sections
    // controller. The lock keeps this view from handling that report as well, so it reloads once
    // and posts one removal notice. Other view controllers on the same sections have their own
    // flag and still react.
    _lockReloadDataOnSharedListChangedNotification = true;
    // The item is removed by its parent section, found through the outline. This must come before
    // the reload, which reads the section's new contents.
    if (const auto section = sidebarSection(_outlineView->parentForItem(focused)))
        section->removeSidebarItem(item);
    _outlineView->reloadDataAndAttemptToPreserveSelectedItem();
    _lockReloadDataOnSharedListChangedNotification = false;
    // Sent once the rows are up to date and the lock is off, so a listener sees the outline
    // without the item and may itself change the sections.
    postRemovedItemNotice(url);
    _focusedItemForMenuItemAction.reset();
}

// MARK: Drag and drop, handed to the handler

QMimeData *LHSidebarFileManagerViewController::pasteboardWriterForItem(
    LHSidebarFileManagerOutlineView *outlineView, const LHSidebarOutlineItem &item)
{
    // The handler exists only after the view is loaded. Without it there is no drag data, and the
    // other drag methods do nothing or refuse.
    return _dragAndDropHandler ? _dragAndDropHandler->pasteboardWriterForItem(outlineView, item)
                               : nullptr;
}

void LHSidebarFileManagerViewController::draggingSessionWillBegin(
    LHSidebarFileManagerOutlineView *outlineView, const QList<LHSidebarOutlineItem> &items)
{
    if (_dragAndDropHandler)
        _dragAndDropHandler->draggingSessionWillBegin(outlineView, items);
}

void LHSidebarFileManagerViewController::draggingSessionEnded(
    LHSidebarFileManagerOutlineView *outlineView, Qt::DropAction action)
{
    if (_dragAndDropHandler)
        _dragAndDropHandler->draggingSessionEnded(outlineView, action);
}

platform::DragOperation
LHSidebarFileManagerViewController::validateDrop(LHSidebarFileManagerOutlineView *outlineView,
                                                 const QDropEvent *info, LHSidebarOutlineItem &item,
                                                 qint64 &index)
{
    // The item and index are passed on by reference, which lets the handler move the proposed drop
    // to another place.
    return _dragAndDropHandler ? _dragAndDropHandler->validateDrop(outlineView, info, item, index)
                               : platform::DragOperationNone;
}

bool LHSidebarFileManagerViewController::acceptDrop(LHSidebarFileManagerOutlineView *outlineView,
                                                    const QDropEvent *info,
                                                    const LHSidebarOutlineItem &item, qint64 index)
{
    // Without a handler the drop is refused, in line with `validateDrop`, which then offers no
    // operation.
    return _dragAndDropHandler && _dragAndDropHandler->acceptDrop(outlineView, info, item, index);
}
