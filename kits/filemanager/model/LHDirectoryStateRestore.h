// How a folder was last shown: its manual order, the icon view's zoom, item size and scroll
// position, the arrange policy, the view type, the list view's widths and hidden columns, and the
// column view's widths. One record per folder, kept in a state file of its own that the folder
// names in an extended attribute (see LHDirectoryStateRestoreDatabase). Main thread, except for a
// record that a scan reads and keeps for itself.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include "LHColumnBrowserViewWidthRestore.h"

#include "platform/archives/KeyedArchive.h"
#include "platform/files/FileIdentity.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <concepts>
#include <functional>
#include <memory>
#include <optional>

class LHDirectoryStateRestore;
using LHDirectoryStateRestorePtr = std::shared_ptr<LHDirectoryStateRestore>;

// The list view's seven column widths, in points; all zero means that none are saved.
struct LHDirectoryTreeListViewColumnWidths
{
    double fileNameColumnWidth = 0;
    double dateModifiedColumnWidth = 0;
    double fileSizeColumnWidth = 0;
    double fileKindColumnWidth = 0;
    double dateCreatedColumnWidth = 0;
    double dateLastOpenedColumnWidth = 0;
    double dateAddedColumnWidth = 0;

    bool operator==(const LHDirectoryTreeListViewColumnWidths &other) const = default;
};

// "{w,w,w,w,w,w,w}" in structure order, and back. Reading accepts four to seven values (four are
// what was written before the last three columns existed, which then get their usual widths); a
// width that is not a finite positive number counts as unsaved.
LHFILEMANAGERAPPLICATIONKIT_EXPORT QString
NSStringFromLHDirectoryTreeListViewColumnWidths(const LHDirectoryTreeListViewColumnWidths &widths);
LHFILEMANAGERAPPLICATIONKIT_EXPORT LHDirectoryTreeListViewColumnWidths
LHDirectoryTreeListViewColumnWidthsFromNSString(const QString &string);

// Objects a manual order can be made of: each leads to its file URL by the key path it names
// ("fileURL" for file items). File URLs are their own ("self") and are taken as they are.
template<class T>
concept LHDirectoryStateRestorableFileClass = requires(const T &object)
{
    {
        T::objectKeyPathForFileURL()
        } -> std::convertible_to<QString>;
    {
        object.fileURL()
        } -> std::convertible_to<QUrl>;
};

// A folder's file reference: the folder's URL and the item it was when the reference was taken.
// Its path form is that URL while the same item is still there.
class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHDirectoryStateRestoreFileReference
{
public:
    LHDirectoryStateRestoreFileReference() = default;
    // Null when nothing is at the URL's path.
    static LHDirectoryStateRestoreFileReference fileReferenceURLForURL(const QUrl &url);

    bool isNull() const { return !m_identity.isValid(); }
    QUrl url() const { return m_url; }
    // Empty when the item is gone or another item took its path.
    QUrl filePathURL() const;

    bool operator==(const LHDirectoryStateRestoreFileReference &other) const = default;

private:
    QUrl m_url;
    platform::FileIdentity m_identity;
};

// The decoder of state files. It says whether the manual order and the bookmark, the large parts
// of a record, are wanted; a plain keyed unarchiver always decodes them.
class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHDirectoryStateRestoreKeyedUnarchiver
    : public platform::KeyedUnarchiver
{
public:
    explicit LHDirectoryStateRestoreKeyedUnarchiver(const QByteArray &data);

    bool loadStateRestorePathsInMemory() const { return _loadStateRestorePathsInMemory; }
    void setLoadStateRestorePathsInMemory(bool load) { _loadStateRestorePathsInMemory = load; }

    // The record under `key`, decoded with this unarchiver's choice; null when there is none.
    LHDirectoryStateRestorePtr decodeStateRestoreForKey(const QString &key) const;

private:
    bool _loadStateRestorePathsInMemory = false;
};

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHDirectoryStateRestore
    : public std::enable_shared_from_this<LHDirectoryStateRestore>
{
public:
    // Limits of what a record keeps, so that a state file stays small for huge folders.
    static constexpr qsizetype MaxOrderedFilePaths = 20000;
    static constexpr qsizetype MaxColumnViewWidths = 300;

    // A new record's values.
    static constexpr double DefaultZoomValue = 0.1;
    static constexpr double DefaultItemSizeInIconView = 124;
    static constexpr qint64 NoArrangeFilesPolicy = -1;
    static constexpr qint64 NoDefaultViewType = -1;

    // Item sizes read from a state file are held to this range, in points.
    static constexpr double MinItemSizeInIconView = 80;
    static constexpr double MaxItemSizeInIconView = 8192;

    // The key of the record in its state file.
    static constexpr const char *RootObjectKey = "FilePathsOrderRestoreHintKey";

    // Use the class methods below; a record is always held by a shared pointer.
    LHDirectoryStateRestore();

    // The folder's record, read through the database; never null.
    static LHDirectoryStateRestorePtr stateRestoreFileInDirectory(const QUrl &directory,
                                                                  bool unarchiveOrderedFilePaths);
    // A record with a new record's values, for the folder.
    static LHDirectoryStateRestorePtr createNewStateRestoreFileForDirectory(const QUrl &directory);
    // The record archived in `data`; null when the data is null or does not decode.
    static LHDirectoryStateRestorePtr stateRestoreFromData(const QByteArray &data,
                                                           bool unarchiveOrderedFilePaths);
    static QByteArray
    archivedDataRepresentationOfStateRestore(const LHDirectoryStateRestore &record);
    static bool supportsSecureCoding() { return true; }

    // Whether opening a folder restores its saved view type. Read from the settings store once.
    static bool shouldRestoreViewTypeWhenDirectoryChanges();
    static void setShouldRestoreViewTypeWhenDirectoryChanges(bool restore);

    // Records the values and saves the record when needed: in the background on the state files'
    // write queue, or at once (the save at quit). `order` is the folder's items in display order.
    void updateStateOrder(const QList<QUrl> &order, const QUrl &parentDirectory,
                          const QRectF &documentVisibleRect, double zoomValue,
                          const QSizeF &itemSizeInIconView, qint64 arrangeFilesByPolicy,
                          qint64 defaultViewType, bool inBackground = true);
    template<LHDirectoryStateRestorableFileClass Item>
    void updateStateOrder(const QList<std::shared_ptr<Item>> &order, const QUrl &parentDirectory,
                          const QRectF &documentVisibleRect, double zoomValue,
                          const QSizeF &itemSizeInIconView, qint64 arrangeFilesByPolicy,
                          qint64 defaultViewType, bool inBackground = true)
    {
        // A big folder's names are made where the record is archived, off the main thread in
        // a background save: the items' URLs never change, and the list is a shared copy.
        updateStateOrderWithNames(
            [order] {
                return orderedFilePathsForURLs(
                    order.size(), [&order](qsizetype i) { return order.at(i)->fileURL(); });
            },
            !order.isEmpty(), parentDirectory, documentVisibleRect, zoomValue, itemSizeInIconView,
            arrangeFilesByPolicy, defaultViewType, inBackground);
    }

    // Compares the values with the stored ones, marks the record dirty once when one that is
    // saved differs, then stores them all.
    void _doMarkDirtyIfNecessarySettingZoomValue(double zoomValue, const QSizeF &itemSizeInIconView,
                                                 qint64 arrangeFilesPolicy,
                                                 const QRectF &documentVisibleRect,
                                                 qint64 defaultViewType);
    void markRestorableStateDirty();
    bool isDirty() const { return _lastSavedChangeCount != _changeCount; }

    // `fileURLs` in the saved manual order; names without a saved place keep their order after
    // the others.
    QList<QUrl> sortedFilesBasedOnCurrentStateOrderForFileURLS(const QList<QUrl> &fileURLs) const;

    // The saved width of the column showing `columnURL`; 0 when there is none.
    double persistedColumnViewWidthForRestorableColumnAtURL(const QUrl &columnURL) const;
    void persistColumnViewWidthForRestorableColumnViewWidthObject(
        const LHColumnBrowserViewWidthRestore &width);

    // Whether the record's bookmark leads to `directory`.
    bool validatesBookmarkAgainstDirectory(const QUrl &directory) const;

    // A new record with this one's saved values and fresh counts.
    LHDirectoryStateRestorePtr copy() const;
    QString description() const;

    // Holders through the shared in-memory cache.
    bool beginContentAccess();
    void endContentAccess();
    void discardContentIfPossible() { }
    bool isContentDiscarded() const { return _discardableContentReferenceCount <= 0; }

    bool dearchivedItemSizeInIconViewValue() const { return _dearchivedItemSizeInIconViewValue; }
    bool hideDateModifiedListViewColumn() const { return _hideDateModifiedListViewColumn; }
    void setHideDateModifiedListViewColumn(bool hide) { _hideDateModifiedListViewColumn = hide; }
    bool hideDateCreatedListViewColumn() const { return _hideDateCreatedListViewColumn; }
    void setHideDateCreatedListViewColumn(bool hide) { _hideDateCreatedListViewColumn = hide; }
    bool hideDateLastOpenedListViewColumn() const { return _hideDateLastOpenedListViewColumn; }
    void setHideDateLastOpenedListViewColumn(bool hide)
    {
        _hideDateLastOpenedListViewColumn = hide;
    }
    bool hideFileSizeListViewColumn() const { return _hideFileSizeListViewColumn; }
    void setHideFileSizeListViewColumn(bool hide) { _hideFileSizeListViewColumn = hide; }
    bool hideFileKindListViewColumn() const { return _hideFileKindListViewColumn; }
    void setHideFileKindListViewColumn(bool hide) { _hideFileKindListViewColumn = hide; }
    bool hideDateAddedListViewColumn() const { return _hideDateAddedListViewColumn; }
    void setHideDateAddedListViewColumn(bool hide) { _hideDateAddedListViewColumn = hide; }
    bool isVolumeMount() const { return _isVolumeMount; }
    // Where the folder's volume was mounted when the record was saved; empty for the start-up
    // volume.
    QString volumeMountPoint() const { return _volumeMountPoint; }

    qint64 defaultViewType() const { return _defaultViewType; }
    void setDefaultViewType(qint64 viewType) { _defaultViewType = viewType; }
    std::optional<QRectF> documentVisibleRectValue() const { return _documentVisibleRectValue; }
    void setDocumentVisibleRectValue(const std::optional<QRectF> &rect)
    {
        _documentVisibleRectValue = rect;
    }
    double zoomValue() const { return _zoomValue; }
    void setZoomValue(double zoom) { _zoomValue = zoom; }
    qint64 arrangeFilesPolicy() const { return _arrangeFilesPolicy; }
    void setArrangeFilesPolicy(qint64 policy) { _arrangeFilesPolicy = policy; }
    // The file names in display order; empty when no manual order is kept.
    QStringList filePathsOrdered() const
    {
        resolveFilePathsOrdered();
        return _filePathsOrdered;
    }
    void setFilePathsOrdered(const QStringList &names)
    {
        _pendingFilePathsOrdered.reset();
        _filePathsOrdered = names;
    }
    // The most recently changed first.
    QList<LHColumnBrowserViewWidthRestore> columnWidthsToPersist() const
    {
        return _columnWidthsToPersist;
    }
    quint64 changeCount() const { return _changeCount; }
    void setChangeCount(quint64 count) { _changeCount = count; }
    quint64 lastSavedChangeCount() const { return _lastSavedChangeCount; }
    void setLastSavedChangeCount(quint64 count) { _lastSavedChangeCount = count; }
    qint64 discardableContentReferenceCount() const { return _discardableContentReferenceCount; }
    QByteArray bookmarkData() const { return _bookmarkData; }
    void setBookmarkData(const QByteArray &data) { _bookmarkData = data; }
    LHDirectoryStateRestoreFileReference fileReferenceURLForParentDirectory() const
    {
        return _fileReferenceURLForParentDirectory;
    }
    void setFileReferenceURLForParentDirectory(const LHDirectoryStateRestoreFileReference &ref)
    {
        _fileReferenceURLForParentDirectory = ref;
    }
    QDateTime lastSaveDate() const { return _lastSaveDate; }
    QSizeF itemSizeInIconView() const { return _itemSizeInIconView; }
    void setItemSizeInIconView(const QSizeF &size) { _itemSizeInIconView = size; }
    LHDirectoryTreeListViewColumnWidths listViewColumnWidths() const
    {
        return _listViewColumnWidths;
    }
    void setListViewColumnWidths(const LHDirectoryTreeListViewColumnWidths &widths)
    {
        _listViewColumnWidths = widths;
    }

    static QString archiveClassName();
    void encodeWithCoder(platform::KeyedArchiver &coder) const;
    // A plain keyed unarchiver decodes everything; see LHDirectoryStateRestoreKeyedUnarchiver.
    static std::optional<LHDirectoryStateRestore>
    initWithCoder(const platform::KeyedUnarchiver &coder);

    LHDirectoryStateRestore(const LHDirectoryStateRestore &) = default;
    LHDirectoryStateRestore &operator=(const LHDirectoryStateRestore &) = default;

    // As initWithCoder, decoding the order and the bookmark only when `loadPaths` is set.
    static std::optional<LHDirectoryStateRestore>
    initWithCoderLoadingPaths(const platform::KeyedUnarchiver &coder, bool loadPaths);

private:
    // Names of an order still to be made; shared by the record and the copies taken of it, and
    // made once by whichever needs them first, on any thread.
    struct PendingFilePathsOrdered;

    void saveToURL(const QUrl &saveURL, bool inBackground);
    void updateStateOrderWithNames(std::function<QStringList()> orderedNames, bool hasOrder,
                                   const QUrl &parentDirectory, const QRectF &documentVisibleRect,
                                   double zoomValue, const QSizeF &itemSizeInIconView,
                                   qint64 arrangeFilesByPolicy, qint64 defaultViewType,
                                   bool inBackground);
    // The saved names of the first `count` URLs in order: each name once, at most
    // MaxOrderedFilePaths of them.
    static QStringList orderedFilePathsForURLs(qsizetype count,
                                               const std::function<QUrl(qsizetype)> &urlAt);
    // Takes the made names in place of the pending ones.
    void resolveFilePathsOrdered() const;

    bool _dearchivedItemSizeInIconViewValue = false;
    bool _hideDateModifiedListViewColumn = false;
    bool _hideDateCreatedListViewColumn = true;
    bool _hideDateLastOpenedListViewColumn = true;
    bool _hideFileSizeListViewColumn = false;
    bool _hideFileKindListViewColumn = false;
    bool _hideDateAddedListViewColumn = false;
    bool _isVolumeMount = false;
    qint64 _defaultViewType = NoDefaultViewType;
    std::optional<QRectF> _documentVisibleRectValue = QRectF();
    double _zoomValue = DefaultZoomValue;
    qint64 _arrangeFilesPolicy = NoArrangeFilesPolicy;
    mutable QStringList _filePathsOrdered;
    mutable std::shared_ptr<PendingFilePathsOrdered> _pendingFilePathsOrdered;
    QList<LHColumnBrowserViewWidthRestore> _columnWidthsToPersist;
    quint64 _changeCount = 0;
    quint64 _lastSavedChangeCount = 0;
    qint64 _discardableContentReferenceCount = 0;
    QByteArray _bookmarkData;
    LHDirectoryStateRestoreFileReference _fileReferenceURLForParentDirectory;
    QDateTime _lastSaveDate;
    QSizeF _itemSizeInIconView {DefaultItemSizeInIconView, DefaultItemSizeInIconView};
    LHDirectoryTreeListViewColumnWidths _listViewColumnWidths;
    QString _volumeMountPoint;
};
