// Shared by the copy row and copy window tests: a private home (so the Trash is the test's own),
// files with chosen contents, and a gate that holds a running copy on its copying thread until
// the test opens it, so that "a job still running" is a state the test controls.
#pragma once

#include "filemanager/operations/LHCopyFilesProgressViewController.h"
#include "platform/desktop/Alert.h"
#include "platform/desktop/Sound.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace copyfixtures {

// A test's own home: HOME and XDG_DATA_HOME point into a temporary folder, so that everything
// trashed lands in a Trash the test can look into and that goes with it.
inline void usePrivateHome(const QTemporaryDir &home)
{
    QStandardPaths::setTestModeEnabled(true);
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + QLatin1String("/data")));
    QDir().mkpath(home.path() + QLatin1String("/data"));
}

inline QString writeFile(const QString &path, const QByteArray &contents)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    file.write(contents);
    return path;
}

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline QUrl url(const QString &path)
{
    return QUrl::fromLocalFile(path);
}

inline QUrl folderUrl(const QString &path)
{
    return QUrl::fromLocalFile(path + QLatin1Char('/'));
}

// Holds the copies it is given on their copying thread, after their first chunk, until opened.
// Opening is final; a gate left closed opens by itself after a long time so a failing test
// cannot hang the copying threads for ever.
class CopyGate
{
public:
    CopyGate()
        : m_state(std::make_shared<State>())
    { }
    ~CopyGate() { open(); }
    CopyGate(const CopyGate &) = delete;
    CopyGate &operator=(const CopyGate &) = delete;

    void hold(LHFileManager *fileManager)
    {
        fileManager->setCopyProgressHookForTesting([state = m_state](qint64) {
            std::unique_lock lock(state->mutex);
            ++state->held;
            state->cv.wait_for(lock, std::chrono::minutes(2), [&] { return state->open; });
        });
    }
    void open()
    {
        {
            std::lock_guard lock(m_state->mutex);
            m_state->open = true;
        }
        m_state->cv.notify_all();
    }
    // How many chunk reports reached the gate.
    int held() const
    {
        std::lock_guard lock(m_state->mutex);
        return m_state->held;
    }

private:
    struct State
    {
        std::mutex mutex;
        std::condition_variable cv;
        bool open = false;
        int held = 0;
    };
    std::shared_ptr<State> m_state;
};

} // namespace copyfixtures
