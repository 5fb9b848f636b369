// A click in the File Types pane changes where the very next opened file goes: the built-in
// document when its box is on, the file's preferred application when it is off.
#include "../TestDocument.h"

#include "documents/DocumentController.h"
#include "documents/RVWorkspaceExtension.h"
#include "documents/settings/RVSettingsOpenFileTypesViewController.h"

#include "filemanager/model/LHUserDefaults.h"
#include "platform/desktop/Sound.h"
#include "platform/runtime/MainQueue.h"
#include "support/DesktopFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QStandardPaths>
#include <QTest>

namespace {

// Checks that the File Types pane and the routing of opened files share one live setting, with no
// restart between a click and its effect. The fixture provides a desktop with one application for
// text/plain that records its launches, and a document controller provides the built-in side. The
// test opens the same file twice through the workspace, clicking the TXT box before each open, and
// looks at which side received it. A check that something did not happen follows a wait for what
// should have happened.
const QString Editor = QStringLiteral("editor.desktop");

} // namespace

class TestSettingsFileTypesRouting : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void clickRoutesTheNextOpenedFile();

private:
    DesktopFixture m_fixture;
    fixtures::TestFolder m_files;
};

void TestSettingsFileTypesRouting::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_fixture.isValid());
    QVERIFY(m_files.isValid());
    m_fixture.exportEnvironment();
    m_fixture.addApplication(Editor, QStringLiteral("Editor"), {"text/plain"});
    m_fixture.setAssociations({{"text/plain", Editor}}, {});
    // The databases are updated last, so that they include the application and the association set
    // just above.
    QVERIFY(m_fixture.updateDatabases());
    QVERIFY(fixtures::writeFile(m_files.path(QStringLiteral("notes.txt")), "hello\n"));
}

void TestSettingsFileTypesRouting::clickRoutesTheNextOpenedFile()
{
    QBDocumentController controller;
    controller.registerDocumentClass(QStringLiteral("TextDocument"), {"text/plain"},
                                     DocumentController::Role::Editor, [] {
                                         auto *document = new TestDocument;
                                         document->setObjectName(QStringLiteral("TextDocument"));
                                         return document;
                                     });
    // Starts with the box off, so the first click below turns it on and the second turns it off
    // again.
    LHUserDefaults::standardUserDefaults()->setBoolForKey(
        false, QString::fromLatin1(OpenTxtFilesWithBuiltInEditorKey));
    RVSettingsOpenFileTypesViewController pane;
    // Brings the boxes in line with the store; a click toggles what the box shows, so a stale box
    // would send the test the wrong way.
    pane.updateUserInterfaceControlsState();
    const QUrl notes = m_files.url(QStringLiteral("notes.txt"));

    pane.checkboxForFileType(RVSettingsOpenFileTypesViewController::TXT)->click();
    RVWorkspaceExtension::sharedWorkspace()->openURLsWithPreferredAppForEachURL({notes});
    // The document may arrive on a later turn of the event loop, so the count is polled.
    QTRY_COMPARE(controller.documents().size(), 1);
    QCOMPARE(controller.documents().first()->fileURL(), notes);
    QVERIFY(!m_fixture.hasRecorded(Editor));
    // The second half expects an empty list, so the document from the first half has to go.
    for (Document *document : controller.documents())
        document->close();

    pane.checkboxForFileType(RVSettingsOpenFileTypesViewController::TXT)->click();
    RVWorkspaceExtension::sharedWorkspace()->openURLsWithPreferredAppForEachURL({notes});
    // A real process has to start and leave its record, hence the long limit of 20 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(m_fixture.hasRecorded(Editor), 20000);
    bool drained = false;
    // A marker queued behind the work already waiting on the main queue: once it has run, a
    // document opened by that work would be in the list.
    platform::mainQueue().async([&drained] { drained = true; });
    QTRY_VERIFY(drained);
    QVERIFY(controller.documents().isEmpty());
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    TestSettingsFileTypesRouting test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_settingsfiletypesrouting.moc"
