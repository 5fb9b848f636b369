// One restorable tab: the folder it shows, kept as bookmark data in the saved tab list, and
// following the current folder of the pane it is bound to.
#pragma once

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <memory>
#include <mutex>

class QBDirectoryTabItemRestoration;

inline constexpr const char *QBDirectoryTabItemRestorationBookmarkKey =
    "QBDirectoryTabItemRestorationBookmark";
inline constexpr const char *QBDirectoryTabItemRestorationClassName =
    "QBDirectoryTabItemRestoration";
// The older settings: the second folder (removed once migrated) and the first one (kept, it is
// the default folder for new tabs).
inline constexpr const char *QBLegacySecondaryDirectoryBookmarkKey = "QuillboxBookmarkKey";
inline constexpr const char *QBDefaultLocalFolderPathKey = "DefaultLocalFolderPathKey";

class QBDirectoryTabItemRestorationDelegate
{
public:
    virtual ~QBDirectoryTabItemRestorationDelegate() = default;
    virtual void directoryTabItemRestorationDirectoryURLDidChangeFromToDirectoryURL(
        QBDirectoryTabItemRestoration *item, const QUrl &oldURL, const QUrl &newURL) = 0;
};

class QBDirectoryTabItemRestoration : public QObject
{
    Q_OBJECT

public:
    explicit QBDirectoryTabItemRestoration(const QUrl &directoryURL, bool wasRestore = false,
                                           QObject *parent = nullptr);
    ~QBDirectoryTabItemRestoration() override;

    // An item made from saved bookmark data: resolved now; an unresolvable bookmark leaves the
    // folder empty, and such an item is skipped when restoring.
    static std::shared_ptr<QBDirectoryTabItemRestoration>
    initWithBookmarkData(const QByteArray &bookmarkData);

    bool wasRestored() const { return m_wasRestored; }
    // Read by the save queue while the main thread may change it.
    QUrl directoryURL() const;
    void setDirectoryURL(const QUrl &url);
    QUrl urlFromBookmarkOnInitWithCoder() const { return m_urlFromBookmarkOnInitWithCoder; }

    QObject *boundFileManagerViewController() const { return m_boundPane; }
    // Follows the pane's "currentDirectoryURL" property through its notify signal; binds once.
    void bindDirectoryURLToViewController(QObject *pane);

    QBDirectoryTabItemRestorationDelegate *delegate() const { return m_delegate; }
    void setDelegate(QBDirectoryTabItemRestorationDelegate *delegate) { m_delegate = delegate; }

    QString description() const;

    static std::shared_ptr<QBDirectoryTabItemRestoration>
    tabItemByMigratingLegacySecondaryDirectory();
    static std::shared_ptr<QBDirectoryTabItemRestoration>
    tabItemByMigratingLegacyPrimaryDirectory();
    static QList<std::shared_ptr<QBDirectoryTabItemRestoration>>
    tabItemsArrayByMigratingLegacyPrimaryAndSecondaryDirectoryValues();

private Q_SLOTS:
    void boundPaneCurrentDirectoryURLChanged();

private:
    bool m_wasRestored = false;
    mutable std::mutex m_urlLock;
    QUrl m_directoryURL;
    QUrl m_urlFromBookmarkOnInitWithCoder;
    QPointer<QObject> m_boundPane;
    bool m_isBound = false;
    QBDirectoryTabItemRestorationDelegate *m_delegate = nullptr;
};
