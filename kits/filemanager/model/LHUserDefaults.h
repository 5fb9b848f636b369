// The settings store of the whole product: every setting in one in-memory dictionary, saved as a
// binary property list of its own, in the background when the application resigns active and
// synchronously when it quits or a caller asks. A main-thread object; reads never touch the disk.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"
#include "platform/runtime/Error.h"

#include <QByteArray>
#include <QLatin1String>
#include <QList>
#include <QMetaObject>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

namespace platform {
class OperationQueue;
}

// The default suite, and the name of the folder that holds the settings file whatever the suite.
inline constexpr QLatin1String LHUserDefaultsStandardDomainName("LHUserDefaults");
// Posted on the default notification centre, with the store as object, after every change.
inline constexpr QLatin1String
    LHUserDefaultsDidChangeNotification("LHUserDefaultsDidChangeNotification");

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHUserDefaults : public QObject
{
    Q_OBJECT

public:
    enum class ApplicationEvent { DidResignActive, WillTerminate };

    // The shared store of the process, made on first use and kept until the process ends.
    static LHUserDefaults *standardUserDefaults();

    // A null suite name gives LHUserDefaultsStandardDomainName. Reads the suite's file, if any.
    // A file that was read but holds no settings is moved aside; one that cannot be opened (no
    // permission, not a plain file) is left alone, and the store refuses to save over it.
    explicit LHUserDefaults(const QString &suiteName = QString(), QObject *parent = nullptr);
    ~LHUserDefaults() override;

    // The settings file of a suite, in the container directory; empty when there is none.
    static QUrl urlForDefaultsPropertyListFileWithSuiteName(const QString &suiteName);
    // The folder for the settings files (created here, each time); empty when it cannot be had.
    static QUrl saveUserDefaultContainerDirectory();

    QVariant objectForKey(const QString &key) const;
    // An invalid QVariant removes the key. A value that a property list cannot hold is refused
    // with a warning, since it could never be saved.
    void setObjectForKey(const QVariant &value, const QString &key);
    void removeObjectForKey(const QString &key);
    // Stores each value whose key is absent; keys already present keep their values.
    void registerDefaults(const QVariantMap &defaults);

    // Typed getters: std::nullopt, an empty URL, 0 or false when the key is absent or holds a
    // value of another kind (strings and numbers convert as the settings have always done).
    std::optional<QString> stringForKey(const QString &key) const;
    std::optional<QVariantList> arrayForKey(const QString &key) const;
    std::optional<QVariantMap> dictionaryForKey(const QString &key) const;
    std::optional<QByteArray> dataForKey(const QString &key) const;
    std::optional<QStringList> stringArrayForKey(const QString &key) const;
    qint64 integerForKey(const QString &key) const;
    float floatForKey(const QString &key) const;
    double doubleForKey(const QString &key) const;
    bool boolForKey(const QString &key) const;
    QUrl URLForKey(const QString &key) const;

    void setIntegerForKey(qint64 value, const QString &key);
    void setFloatForKey(float value, const QString &key);
    void setDoubleForKey(double value, const QString &key);
    void setBoolForKey(bool value, const QString &key);
    // Kept as a keyed archive of the URL; an empty URL removes the key.
    void setURLForKey(const QUrl &url, const QString &key);

    // Resolves the bookmark data under `key`. When it is stale and `autoUpdateStaleBookmark` is
    // set, fresh data replaces it and the store is saved before the URL is returned.
    QUrl URLForSecurityScopedBookmarkDataForKey(const QString &key, bool autoUpdateStaleBookmark,
                                                platform::Error *error);

    // Saves now and waits: true when nothing was dirty or the file was written.
    bool synchronize();
    // Saves on the save queue; `completion` runs there after the write (at once, with true, when
    // nothing is dirty). A save asked for while one runs is folded into one more save after it.
    void saveInBackgroundCompletion(std::function<void(bool success)> completion);

    void registerForAppDidResignActiveAndAppWillTerminateNotifications();
    void unRegisterForAppDidResignActiveAndAppWillTerminateNotifications();
    void appDidResignActiveOrWillTerminateEvent(ApplicationEvent event);

    bool automaticallySynchornizeWhenAppResignsActive() const;
    void setAutomaticallySynchornizeWhenAppResignsActive(bool flag);

    bool defaultDirty() const { return _defaultDirty; }
    void setDefaultDirty(bool dirty) { _defaultDirty = dirty; }
    bool hasRunningSyncOp() const { return _hasRunningSyncOp; }
    void setHasRunningSyncOp(bool running) { _hasRunningSyncOp = running; }
    bool needToRerunSyncOp() const { return _needToRerunSyncOp; }
    void setNeedToRerunSyncOp(bool rerun) { _needToRerunSyncOp = rerun; }

    QUrl saveURL() const;
    void setSaveURL(const QUrl &url);
    // Where the settings file went when it was found damaged as the store was made; empty when
    // it was not. The program tells the user, who would otherwise only see every setting reset.
    QUrl settingsFileKeptAsideURL() const { return m_keptAsideURL; }
    QString suiteName() const;

    // For tests: runs on the save queue right before each write.
    void setWillWriteHookForTesting(std::function<void()> hook);

private:
    void markChanged();
    void finishSave(quint64 snapshotChangeCount);
    void failSave();
    void onApplicationStateChanged(Qt::ApplicationState state);

    QVariantMap _backingDict;
    bool _automaticallySynchornizeWhenAppResignsActive = false;
    bool _defaultDirty = false;
    bool _hasRunningSyncOp = false;
    bool _needToRerunSyncOp = false;
    mutable QMutex _propertyMutex;
    QUrl _saveURL;
    QString _suiteName;

    // Changes so far; a save compares it with its snapshot's to know whether it saved them all.
    quint64 _changeCount = 0;
    // Completions handed in while a save ran; they are answered by the save folded after it.
    QList<std::function<void(bool)>> _pendingCompletions;
    Qt::ApplicationState _lastApplicationState = Qt::ApplicationInactive;
    QList<QMetaObject::Connection> _applicationConnections;
    std::function<void()> _willWriteHook;
    // The settings file could not be read at start: saving would replace what it holds.
    bool m_readOnly = false;
    QUrl m_keptAsideURL;

    // Last, so that it goes first: its destructor waits for a write in progress.
    std::unique_ptr<platform::OperationQueue> _syncDataOpertionQueue;
};
