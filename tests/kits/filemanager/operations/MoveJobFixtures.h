// Shared by the tests that drive the move window with real files and an undo manager: the test's
// own home, a fresh folder and undo manager per test, and the alerts asked.
#pragma once

#include "CopyJobFixtures.h"

#include "filemanager/operations/LHFileManagementUndoManager.h"
#include "filemanager/operations/LHMovesFilesInBackgroundProgressWindowController.h"
#include "platform/desktop/Alert.h"
#include "platform/desktop/Sound.h"
#include "support/Wait.h"

#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <functional>
#include <memory>

namespace movefixtures {

// A base for such a test class; its initTestCase, init and cleanup call the set-ups below.
class MoveWindowFixture
{
protected:
    using Window = LHMovesFilesInBackgroundProgressWindowController;

    static Window *window() { return Window::sharedMovesFilesProgressWindowController(); }
    static bool waitForNoRows()
    {
        return fixtures::waitUntil(
            [] { return window()->moveFilesProgressViewControllers().isEmpty(); });
    }
    QString path(const QString &relative) const { return m_dir->filePath(relative); }
    // The folder `relative` names in the test's folder; the test's folder itself when empty.
    QUrl folder(const QString &relative = {}) const
    {
        return copyfixtures::folderUrl(relative.isEmpty() ? m_dir->path() : path(relative));
    }

    // Once per program: the private home, no beeps, every alert recorded as "message|informative"
    // and answered by `answer`, or with its first button.
    void setUpProgram(std::function<int(const platform::Alert &)> answer = {})
    {
        QVERIFY(m_home.isValid());
        copyfixtures::usePrivateHome(m_home);
        platform::setBeepHandlerForTesting([] {});
        platform::Alert::setResponder(
            [this, answer = std::move(answer)](const platform::Alert &alert) {
                m_alerts << alert.messageText() + QLatin1Char('|') + alert.informativeText();
                return answer ? answer(alert) : int(platform::Alert::FirstButtonReturn);
            });
    }
    // Before each test: a fresh folder and undo manager, no alerts.
    void setUpTest()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_undo = std::make_unique<LHFileManagementUndoManager>();
        m_alerts.clear();
    }
    // After each test: its jobs finish before its folder goes.
    void tearDownTest()
    {
        QVERIFY(waitForNoRows());
        m_undo.reset();
        m_dir.reset();
    }

    QTemporaryDir m_home;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<LHFileManagementUndoManager> m_undo;
    QStringList m_alerts;
};

} // namespace movefixtures
