#include "LHNSBrowserEditingSessionHandlerBaseClassViewController.h"

#include "LHFileSystemBrowser.h"
#include "LHFileSystemBrowserCell.h"

#include "filemanager/model/LHUserDefaults.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

#include <optional>

const char LHFMVKColumnViewFontSizeChanged[] = "LHFMVKColumnViewFontSizeChanged";

namespace {

std::mutex &columnWidthSwitchLock()
{
    static std::mutex lock;
    return lock;
}

// Read once, then kept: later reads do not consult the store again.
std::optional<bool> &cachedColumnWidthSwitch()
{
    static std::optional<bool> value;
    return value;
}

// Whether `folder` is `path` or lies inside it, compared by whole path components.
bool isSameOrInside(const QString &folder, const QString &path)
{
    const QString cleanFolder = QDir::cleanPath(folder);
    const QString cleanPath = QDir::cleanPath(path);
    if (cleanFolder == cleanPath)
        return true;
    const QString prefix = cleanPath.endsWith(u'/') ? cleanPath : cleanPath + u'/';
    return cleanFolder.startsWith(prefix);
}

} // namespace

LHNSBrowserEditingSessionHandlerBaseClassViewController::
    LHNSBrowserEditingSessionHandlerBaseClassViewController(QObject *parent)
    : LHBaseDirectoryDisplayViewController(parent)
{
    m_fontSize = classFontSize();
    m_shouldRestoreColumnWidthsBetweenApplicationLaunches =
        classShouldRestoreColumnWidthsBetweenApplicationLaunches();
}

LHNSBrowserEditingSessionHandlerBaseClassViewController::
    ~LHNSBrowserEditingSessionHandlerBaseClassViewController()
{
    platform::NotificationCenter::defaultCenter().removeObserver(m_fontSizeObserver);
}

quint32 LHNSBrowserEditingSessionHandlerBaseClassViewController::classFontSize()
{
    const qint64 stored =
        LHUserDefaults::standardUserDefaults()->integerForKey(LHFMAKFontSizeToUseForColumnViewKey);
    return stored >= MinimumFontSize && stored <= MaximumFontSize ? quint32(stored)
                                                                  : DefaultFontSize;
}

void LHNSBrowserEditingSessionHandlerBaseClassViewController::setClassFontSize(quint32 size)
{
    if (size < MinimumFontSize || size > MaximumFontSize)
        return;
    LHUserDefaults *defaults = LHUserDefaults::standardUserDefaults();
    if (defaults->integerForKey(LHFMAKFontSizeToUseForColumnViewKey) == qint64(size))
        return;
    defaults->setIntegerForKey(size, LHFMAKFontSizeToUseForColumnViewKey);
    platform::NotificationCenter::defaultCenter().post(
        QLatin1String(LHFMVKColumnViewFontSizeChanged));
}

bool LHNSBrowserEditingSessionHandlerBaseClassViewController::
    classShouldRestoreColumnWidthsBetweenApplicationLaunches()
{
    std::lock_guard guard(columnWidthSwitchLock());
    std::optional<bool> &cached = cachedColumnWidthSwitch();
    if (cached)
        return *cached;
    LHUserDefaults *defaults = LHUserDefaults::standardUserDefaults();
    const QVariant stored = defaults->objectForKey(LHSaveAndRestoreColumnViewColumnWidthsKey);
    const bool isNumber = stored.metaType().id() == QMetaType::Bool ||
        stored.metaType().id() == QMetaType::Int || stored.metaType().id() == QMetaType::LongLong ||
        stored.metaType().id() == QMetaType::Double;
    if (isNumber) {
        cached = stored.toBool();
    } else {
        cached = true;
        defaults->setBoolForKey(true, LHSaveAndRestoreColumnViewColumnWidthsKey);
    }
    return *cached;
}

void LHNSBrowserEditingSessionHandlerBaseClassViewController::
    setClassShouldRestoreColumnWidthsBetweenApplicationLaunches(bool restore)
{
    LHUserDefaults::standardUserDefaults()->setBoolForKey(
        restore, LHSaveAndRestoreColumnViewColumnWidthsKey);
    std::lock_guard guard(columnWidthSwitchLock());
    cachedColumnWidthSwitch() = restore;
}

void LHNSBrowserEditingSessionHandlerBaseClassViewController::resetCachedColumnWidthSwitch()
{
    std::lock_guard guard(columnWidthSwitchLock());
    cachedColumnWidthSwitch().reset();
}

quint32 LHNSBrowserEditingSessionHandlerBaseClassViewController::fontSize() const
{
    std::lock_guard guard(m_lock);
    return m_fontSize;
}

void LHNSBrowserEditingSessionHandlerBaseClassViewController::setFontSize(quint32 size)
{
    std::lock_guard guard(m_lock);
    if (size == m_fontSize)
        return;
    if (!isViewLoaded()) {
        m_fontSize = size;
        return;
    }
    // A row height change would close the open rename editor; the end of the session applies
    // the size.
    if (m_browser && m_browser->inEditingSession())
        return;
    m_fontSize = size;
    if (m_browser)
        m_browser->setRowHeight(int(size) + RowHeightAboveFontSize);
}

void LHNSBrowserEditingSessionHandlerBaseClassViewController::viewDidLoad()
{
    LHBaseDirectoryDisplayViewController::viewDidLoad();
    if (m_browser)
        m_rowDataLoader = LHFileManagerColumnViewRowDataLoader::initWithBrowser(m_browser);
    m_fontSizeObserver = platform::NotificationCenter::defaultCenter().addObserver(
        QLatin1String(LHFMVKColumnViewFontSizeChanged), nullptr,
        [this](const platform::Notification &notification) {
            columnViewFontSizeDidChangeNotification(notification);
        },
        this);
    setFontSize(classFontSize());
    if (m_browser)
        m_browser->setRowHeight(int(fontSize()) + RowHeightAboveFontSize);
}

void LHNSBrowserEditingSessionHandlerBaseClassViewController::
    columnViewFontSizeDidChangeNotification(const platform::Notification &notification)
{
    if (notification.name == QLatin1String(LHFMVKColumnViewFontSizeChanged))
        setFontSize(classFontSize());
}

void LHNSBrowserEditingSessionHandlerBaseClassViewController::browserEditingSessionFinished(
    LHFileSystemBrowserView *)
{
    const quint32 size = classFontSize();
    if (size != fontSize())
        setFontSize(size);
}

bool LHNSBrowserEditingSessionHandlerBaseClassViewController::browserShouldEditItem(
    LHFileSystemBrowserView *, const LHFileURLImageBrowserItemPtr &) const
{
    return true;
}

void LHNSBrowserEditingSessionHandlerBaseClassViewController::browserWillDisplayCell(
    LHFileSystemBrowserView *, LHFileSystemBrowserCell *cell, qint64 row, qint64 column)
{
    if (!cell)
        return;
    cell->setFont(QFont(QApplication::font().family(), int(fontSize())));
    if (m_rowDataLoader)
        m_rowDataLoader->loadImagesForCell(cell, row, column);
}

void LHNSBrowserEditingSessionHandlerBaseClassViewController::informFileTagsChangedForItems(
    const LHFileURLImageBrowserItemArray &items, const QStringList &)
{
    if (m_rowDataLoader)
        m_rowDataLoader->removeCachedFileTagsForItems(items);
}

void LHNSBrowserEditingSessionHandlerBaseClassViewController::
    receivedMetadataChangeEventForItemsAtURLs(const QList<QUrl> &urls, bool, bool)
{
    if (m_rowDataLoader)
        m_rowDataLoader->removeCachedFileTagsForURLs(urls);
}

QList<QUrl> LHNSBrowserEditingSessionHandlerBaseClassViewController::
    doGatherValidatedDropURLsForDropInDirectory(const QUrl &directory,
                                                const QList<QUrl> &proposedURLs) const
{
    QList<QUrl> accepted;
    if (!directory.isLocalFile() || directory.toLocalFile().isEmpty())
        return accepted;
    const QString target = QDir::cleanPath(directory.toLocalFile());
    for (const QUrl &url : proposedURLs) {
        if (!url.isLocalFile())
            continue;
        const QString path = QDir::cleanPath(url.toLocalFile());
        if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
            continue;
        if (QFileInfo(path).path() == target)
            continue;
        // Also refuses the folder itself and any folder that holds the target.
        if (isSameOrInside(target, path))
            continue;
        accepted.append(url);
    }
    return accepted;
}
