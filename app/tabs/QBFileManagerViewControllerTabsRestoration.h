// The saved list of open tabs: counts its changes, saves it in the settings store (in the
// background when asked) and restores it at launch, one tab every 200 ms. Its static members own
// the default folder for new tabs.
#pragma once

#include "tabs/QBDirectoryTabItemRestoration.h"

#include "platform/runtime/Error.h"
#include "platform/runtime/NotificationCenter.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QUrl>

#include <memory>

class QBFileManagerViewControllerTabsRestoration;

inline constexpr const char *QBTabsRestorationKey = "QBTabsRestorationKey";
inline constexpr const char *ShouldRestoreTabsOnAppLaunchPreferenceChangedNotification =
    "ShouldRestoreTabsOnAppLaunchPreferenceChangedNotification";
inline constexpr const char *QBShouldRestoreTabsOnAppLaunchPreference =
    "QBShouldRestoreTabsOnAppLaunchPreference";

class QBFileManagerViewControllerTabsRestorationDelegate
{
public:
    virtual ~QBFileManagerViewControllerTabsRestorationDelegate() = default;
    virtual void tabsRestorationWillBeginRestoringTabInformation(
        QBFileManagerViewControllerTabsRestoration *restoration) = 0;
    virtual void tabsRestorationDidFinishRestoringTabInformation(
        QBFileManagerViewControllerTabsRestoration *restoration) = 0;
    virtual void
    tabsRestorationDidRestoreItem(QBFileManagerViewControllerTabsRestoration *restoration,
                                  const std::shared_ptr<QBDirectoryTabItemRestoration> &item) = 0;
};

class QBFileManagerViewControllerTabsRestoration : public QObject,
                                                   public QBDirectoryTabItemRestorationDelegate
{
    Q_OBJECT

public:
    using Item = std::shared_ptr<QBDirectoryTabItemRestoration>;

    // Time before each restored tab, so the window stays responsive while panes are built.
    static constexpr double RestoredTabInterval = 0.2;

    explicit QBFileManagerViewControllerTabsRestoration(
        const QString &persistentKey = QString::fromLatin1(QBTabsRestorationKey),
        QObject *parent = nullptr);
    ~QBFileManagerViewControllerTabsRestoration() override;

    bool isRestoringTabInformation() const { return m_isRestoringTabInformation; }
    bool hasRestoredTabInformation() const { return m_hasRestoredTabInformation; }
    bool hasCalledRestoredTabDataMethod() const { return m_hasCalledRestoredTabDataMethod; }
    bool shouldRestoreTabsBetweenAppLaunches() const
    {
        return m_shouldRestoreTabsBetweenAppLaunches;
    }
    void setShouldRestoreTabsBetweenAppLaunches(bool flag)
    {
        m_shouldRestoreTabsBetweenAppLaunches = flag;
    }

    QBFileManagerViewControllerTabsRestorationDelegate *delegate() const { return m_delegate; }
    void setDelegate(QBFileManagerViewControllerTabsRestorationDelegate *d) { m_delegate = d; }

    quint64 changeCount() const { return m_changeCount; }
    void setChangeCount(quint64 count) { m_changeCount = count; }
    quint64 lastSavedChangeCount() const { return m_lastSavedChangeCount; }
    QString saveKey() const { return m_saveKey; }
    const QList<Item> &tabRestoreInformation() const { return m_tabRestoreInformation; }
    qsizetype numberOfRestorationtabItems() const { return m_tabRestoreInformation.size(); }

    void restoreTabDataInBackground();
    void updateTabInformationInBackground(bool inBackground);

    Item restorationTabItemForTabAtIndex(qsizetype index) const;
    void addRestorationTabItem(const Item &item);
    void insertRestorationTabItemAtIndex(const Item &item, qsizetype index);
    void removeRestorationTabItemAtIndex(qsizetype index);
    void removeRestorationTabItem(const Item &item);

    void directoryTabItemRestorationDirectoryURLDidChangeFromToDirectoryURL(
        QBDirectoryTabItemRestoration *item, const QUrl &oldURL, const QUrl &newURL) override;

    QString description() const;

    // The saved form of a list of folders, as made at every save; folders without bookmark data
    // are left out. Safe on any thread.
    static QByteArray archivedDataForDirectoryURLs(const QList<QUrl> &urls);

    // The default folder for new tabs (main thread only).
    static QUrl getDefaultRootDirectoryURLForNewTabsWithError(platform::Error *error);
    static QUrl defaultRootDirectoryURLForNewTabs();
    static bool setDefaultRootDirectoryURLForNewTabsError(const QUrl &url, platform::Error *error);
    static void setDefaultRootDirectoryURLForNewTabs(const QUrl &url);
    static QUrl defaultQuillboxContainerDirectory();
    static bool doesDefaultDirectoryForNewTabsExistAtPath();
    static QUrl attemptToRecoverDefaultRootDirectoryURLForNewTabsFromFileReferenceURLOrNil();
    // Forgets the cached default folder, so the next use reads the store again (tests, restarts).
    static void resetDefaultRootDirectoryCacheForTesting();

private:
    void _doUpdateChangeCount();
    void _restoreTabsOnAppLaunchPreferenceChangedNotification(const platform::Notification &n);
    void migrateLegacySettings();
    void finishRestoring();
    void deliverRestoredItems(QList<Item> items);

    bool m_isRestoringTabInformation = false;
    bool m_hasRestoredTabInformation = false;
    bool m_hasCalledRestoredTabDataMethod = false;
    bool m_shouldRestoreTabsBetweenAppLaunches = false;
    // A save must not replace the saved record before its bytes were examined (and, when
    // damaged, kept aside).
    bool m_savedRecordExamined = true;
    QBFileManagerViewControllerTabsRestorationDelegate *m_delegate = nullptr;
    QList<Item> m_tabRestoreInformation;
    quint64 m_changeCount = 0;
    quint64 m_lastSavedChangeCount = 0;
    QString m_saveKey;
    platform::ObserverToken m_preferenceObserver;
};
