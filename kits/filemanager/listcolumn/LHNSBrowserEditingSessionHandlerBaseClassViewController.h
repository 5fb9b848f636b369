// The column view controller's middle layer: what the browser's cells need. It owns the row data
// loader that fills each cell, applies the column font size (a product setting, rows 6 points
// taller than the font, deferred while a rename is open), keeps the column-width restore switch,
// forgets cached tags when they change elsewhere, and filters the URLs dropped onto a folder.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include "LHFileManagerColumnViewRowDataLoader.h"
#include "LHFileSystemBrowser.h"

#include "filemanager/display/LHBaseDirectoryDisplayViewController.h"

#include "platform/runtime/NotificationCenter.h"

#include <QPointer>

#include <memory>
#include <mutex>

class LHFileSystemBrowserView;
class LHFileSystemBrowserCell;

// Posted (object null, no user information) when the column font size setting changed.
LHFILEMANAGERAPPLICATIONKIT_EXPORT extern const char LHFMVKColumnViewFontSizeChanged[];
inline constexpr QLatin1String
    LHFMAKFontSizeToUseForColumnViewKey("LHFMAKFontSizeToUseForColumnView");
inline constexpr QLatin1String
    LHSaveAndRestoreColumnViewColumnWidthsKey("SaveAndRestoreColumnViewColumnWidths");

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHNSBrowserEditingSessionHandlerBaseClassViewController
    : public LHBaseDirectoryDisplayViewController
{
    Q_OBJECT

public:
    static constexpr quint32 MinimumFontSize = 10;
    static constexpr quint32 MaximumFontSize = 16;
    static constexpr quint32 DefaultFontSize = 13;
    static constexpr int RowHeightAboveFontSize = 6;

    explicit LHNSBrowserEditingSessionHandlerBaseClassViewController(QObject *parent = nullptr);
    ~LHNSBrowserEditingSessionHandlerBaseClassViewController() override;

    // The column browser this controller serves; set before the view loads.
    LHFileSystemBrowserView *browser() const { return m_browser; }
    void setBrowser(LHFileSystemBrowserView *browser) { m_browser = browser; }

    // ---- class settings ----
    static quint32 classFontSize();
    // Ignores sizes outside 10…16 and the stored size; otherwise stores it and posts
    // LHFMVKColumnViewFontSizeChanged.
    static void setClassFontSize(quint32 size);
    static bool classShouldRestoreColumnWidthsBetweenApplicationLaunches();
    static void setClassShouldRestoreColumnWidthsBetweenApplicationLaunches(bool restore);
    // Forgets the cached switch, as a new launch would (tests).
    static void resetCachedColumnWidthSwitch();

    // ---- this controller's copies ----
    quint32 fontSize() const;
    void setFontSize(quint32 size);
    bool shouldRestoreColumnWidthsBetweenApplicationLaunches() const
    {
        return m_shouldRestoreColumnWidthsBetweenApplicationLaunches;
    }
    void setShouldRestoreColumnWidthsBetweenApplicationLaunches(bool restore)
    {
        m_shouldRestoreColumnWidthsBetweenApplicationLaunches = restore;
    }
    std::shared_ptr<LHFileManagerColumnViewRowDataLoader> rowDataLoader() const
    {
        return m_rowDataLoader;
    }

    // ---- browser delegate calls, passed on by the tree ----
    bool browserShouldEditItem(LHFileSystemBrowserView *browser,
                               const LHFileURLImageBrowserItemPtr &item) const;
    void browserWillDisplayCell(LHFileSystemBrowserView *browser, LHFileSystemBrowserCell *cell,
                                qint64 row, qint64 column);
    void browserEditingSessionFinished(LHFileSystemBrowserView *browser);

    // ---- notices from the pane and the tree ----
    void informFileTagsChangedForItems(const LHFileURLImageBrowserItemArray &items,
                                       const QStringList &tags) override;
    void
    receivedMetadataChangeEventForItemsAtURLs(const QList<QUrl> &urls, bool rootLevel,
                                              bool hadOtherTypesOfChangesRequiringReload) override;

    // The URLs that may be dropped into `directory`: existing, not already in it, not the
    // folder itself and not a folder that contains it.
    QList<QUrl> doGatherValidatedDropURLsForDropInDirectory(const QUrl &directory,
                                                            const QList<QUrl> &proposedURLs) const;

protected:
    void viewDidLoad() override;

private:
    void columnViewFontSizeDidChangeNotification(const platform::Notification &notification);
    void applyFontSizeLocked(quint32 size);

    QPointer<LHFileSystemBrowserView> m_browser;
    std::shared_ptr<LHFileManagerColumnViewRowDataLoader> m_rowDataLoader;
    mutable std::recursive_mutex m_lock;
    quint32 m_fontSize = DefaultFontSize;
    bool m_shouldRestoreColumnWidthsBetweenApplicationLaunches = true;
    platform::ObserverToken m_fontSizeObserver;
};
