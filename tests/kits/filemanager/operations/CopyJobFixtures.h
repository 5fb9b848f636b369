// Shared by the copy and move row and window tests: a private home (so the Trash is the test's
// own), files with chosen contents, gates that hold a running copy or move on its thread until the
// test opens them, so that "a job still running" is a state the test controls, and the check of a
// progress window's size under a window manager.
#pragma once

#include "ContentFiles.h"

#include "filemanager/operations/LHCopyFilesProgressViewController.h"
#include "filemanager/operations/LHMovesFilesInBackgroundProgressViewController.h"
#include "platform/desktop/Alert.h"
#include "platform/desktop/Sound.h"
#include "support/Wait.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWidget>

#include <chrono>
#include <condition_variable>
#include <functional>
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

using operationfixtures::writeFile;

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

// What the gates below share: a thread that reaches it waits until it is opened. Opening is
// final; a gate left closed opens by itself after a long time so a failing test cannot hang the
// job threads for ever.
class Gate
{
public:
    Gate()
        : m_state(std::make_shared<State>())
    { }
    ~Gate() { open(); }
    Gate(const Gate &) = delete;
    Gate &operator=(const Gate &) = delete;

    void open()
    {
        {
            std::lock_guard lock(m_state->mutex);
            m_state->open = true;
        }
        m_state->cv.notify_all();
    }
    // How many times a thread reached the gate.
    int held() const
    {
        std::lock_guard lock(m_state->mutex);
        return m_state->held;
    }

protected:
    struct State
    {
        std::mutex mutex;
        std::condition_variable cv;
        bool open = false;
        int held = 0;

        void wait()
        {
            std::unique_lock lock(mutex);
            ++held;
            cv.wait_for(lock, std::chrono::minutes(2), [&] { return open; });
        }
    };
    std::shared_ptr<State> m_state;
};

// Holds the copies it is given on their copying thread, after their first chunk, until opened.
class CopyGate : public Gate
{
public:
    // Holds the copy as it starts, before its first byte.
    void hold(LHFileManager *fileManager)
    {
        fileManager->setCopyProgressHookForTesting([state = m_state](qint64) { state->wait(); });
    }
    // Holds the copy once it has copied at least `bytes`, so that it shows progress.
    void holdAfter(LHFileManager *fileManager, qint64 bytes)
    {
        fileManager->setCopyProgressHookForTesting([state = m_state, bytes](qint64 done) {
            if (done >= bytes)
                state->wait();
        });
    }
};

// Holds every move job on its queue before each item `holds` picks, until opened, and records
// every item the jobs reach, held or not. One at a time: it owns the process-wide hook while it
// lives.
class MoveGate : public Gate
{
public:
    explicit MoveGate(std::function<bool(const QUrl &item)> holds)
    {
        LHMovesFilesInBackgroundProgressViewController::setTestHookBeforeItem(
            [state = m_state, log = m_log, holds = std::move(holds)](const QUrl &item) {
                {
                    std::lock_guard lock(log->mutex);
                    log->reached.append(item);
                }
                if (holds(item))
                    state->wait();
            });
    }
    explicit MoveGate(const QString &itemName)
        : MoveGate([itemName](const QUrl &item) { return item.fileName() == itemName; })
    { }
    ~MoveGate()
    {
        open();
        LHMovesFilesInBackgroundProgressViewController::setTestHookBeforeItem(nullptr);
    }

    // For `holds`: hold every item, or none (to record the order only).
    static bool everyItem(const QUrl &) { return true; }
    static bool noItem(const QUrl &) { return false; }

    // The items the jobs reached, in order.
    QList<QUrl> reached() const
    {
        std::lock_guard lock(m_log->mutex);
        return m_log->reached;
    }

private:
    struct Log
    {
        std::mutex mutex;
        QList<QUrl> reached;
    };
    std::shared_ptr<Log> m_log = std::make_shared<Log>();
};

// A progress window under a real window manager once it shows: framed, as tall as `rows` rows
// plus the frame, 472 points wide, titled `title`, a tool window. Check QTest::currentTestFailed()
// after it.
inline void verifyProgressWindowShownWithRows(QWidget *window, int rows, const QString &title)
{
    QVERIFY(fixtures::waitUntil([&] { return window->isVisible(); }));
    QVERIFY(QTest::qWaitForWindowExposed(window));

    const auto chrome = [&] {
        return window->frameGeometry().height() - window->geometry().height();
    };
    // The window manager frames the window after it shows; the height then counts the frame.
    QVERIFY(fixtures::waitUntil([&] { return chrome() > 0; }));
    QVERIFY2(fixtures::waitUntil(
                 [&] { return window->frameGeometry().height() == chrome() + rows * 69 + 5; }),
             qPrintable(QStringLiteral("frame %1, chrome %2")
                            .arg(window->frameGeometry().height())
                            .arg(chrome())));
    QCOMPARE(window->width(), 472);
    QCOMPARE(window->windowTitle(), title);
    QVERIFY(window->windowFlags().testFlag(Qt::Tool));
}

} // namespace copyfixtures
