// The context menu's Open With submenu: the applications that open all of the menu's files, the
// default one first. Looking them up can be slow, so it runs in the background whenever the files
// change; the submenu reads "Fetching..." meanwhile and fills in when the answer arrives, even
// while it is open.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include "platform/desktop/Applications.h"
#include "platform/runtime/WeakInterface.h"

#include <QIcon>
#include <QList>
#include <QMenu>
#include <QUrl>

#include <memory>
#include <mutex>
#include <vector>

namespace platform {
class SerialQueue;
}

class LHOpenFileWithApplicationMenu;

// One application of the list: a desktop entry and its 16 x 16 icon.
class LHFILEMANAGERAPPLICATIONKIT_EXPORT ApplicationInformationObject
{
public:
    static constexpr int IconSize = 16;

    ApplicationInformationObject(const platform::ApplicationInfo &appURL, const QIcon &iconImage);
    static std::shared_ptr<ApplicationInformationObject>
    appInfoWithAppURLIconImage(const platform::ApplicationInfo &appURL, const QIcon &iconImage);

    platform::ApplicationInfo appURL() const { return _appURL; }
    QIcon iconImage() const { return _iconImage; }
    // The entry's name; else its desktop id without ".desktop"; never null.
    QString localizedAppName() const { return _localizedAppName; }
    // The name followed by " (default)"; empty when there is no name.
    QString localizedAppNameWithAppendedDefaultApplicationSuffix() const;

private:
    platform::ApplicationInfo _appURL;
    QIcon _iconImage;
    QString _localizedAppName;
};

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHOpenFileWithApplicationMenuTarget
{
public:
    virtual ~LHOpenFileWithApplicationMenuTarget() = default;
    virtual void
    didSelectApplicationURLOpenFileWithApplicationMenu(const platform::ApplicationInfo &appURL,
                                                       LHOpenFileWithApplicationMenu *menu) = 0;
};

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHOpenFileWithApplicationMenu : public QMenu
{
    Q_OBJECT

public:
    // The label of the fetch's queue; each fetch gets a queue of its own.
    static constexpr const char *FetchQueueLabel = "FetchAppsQueue";

    explicit LHOpenFileWithApplicationMenu(const QString &title, QWidget *parent = nullptr);
    explicit LHOpenFileWithApplicationMenu(QWidget *parent = nullptr);
    ~LHOpenFileWithApplicationMenu() override;

    // A new list of files starts a fetch; the same files again do nothing.
    void setFileURLSForContext(const QList<QUrl> &urls);
    QList<QUrl> fileURLSForContext() const;

    QList<std::shared_ptr<ApplicationInformationObject>> availableApplicationsList() const
    {
        return _availableApplicationsList;
    }
    bool fetchingApps() const { return _fetchingApps; }
    bool hasDefaultAppToOpenFiles() const { return _hasDefaultAppToOpenFiles; }
    bool isMenuCurrentlyOpened() const { return _isMenuCurrentlyOpened; }
    void setIsMenuCurrentlyOpened(bool opened) { _isMenuCurrentlyOpened = opened; }
    platform::ApplicationInfo selectedApplicationURL() const;

    LHOpenFileWithApplicationMenuTarget *openFileWithApplicationTarget() const
    {
        return _openFileWithApplicationTarget.get();
    }
    void setOpenFileWithApplicationTarget(LHOpenFileWithApplicationMenuTarget *target)
    {
        _openFileWithApplicationTarget.reset(target);
    }

    // Whether the menu sits in a file menu that is on screen.
    bool hasFileMenuSupermenuShowing() const;

    // The action of every application item.
    void itemAction(QAction *item);

    // Fetches whose answer has not come back yet, dropped ones included.
    qsizetype numberOfRunningFetches() const { return qsizetype(m_fetchQueues.size()); }

    qint64 numberOfItemsInMenu() const;
    // Builds the items from the list, as the menu does each time it is about to show.
    void updateItems();

Q_SIGNALS:
    // A fetch's answer for the present files was taken in (tests wait on it).
    void applicationsListDidChange();

private:
    void startFetch(const QList<QUrl> &urls);
    void fetchDidFinish(const QList<QUrl> &urls, const QList<platform::ApplicationInfo> &apps,
                        bool hasDefault, platform::SerialQueue *queue);
    void rebuildOpenMenu();
    QAction *addApplicationItem(const ApplicationInformationObject &app, const QString &title);

    mutable std::mutex m_lock;
    QList<QUrl> _fileURLSForContext;
    QList<std::shared_ptr<ApplicationInformationObject>> _availableApplicationsList;
    bool _fetchedOnce = false;
    bool _fetchingApps = false;
    bool _hasDefaultAppToOpenFiles = false;
    bool _isMenuCurrentlyOpened = false;
    mutable std::mutex m_selectedLock;
    platform::ApplicationInfo _selectedApplicationURL;
    platform::WeakInterface<LHOpenFileWithApplicationMenuTarget> _openFileWithApplicationTarget;
    // Fetches still running; each queue is let go once its answer is back.
    std::vector<std::unique_ptr<platform::SerialQueue>> m_fetchQueues;
};
