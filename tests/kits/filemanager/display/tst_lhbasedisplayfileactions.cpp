// The file actions of the common folder-view controller on real folders and the in-process
// clipboard: the enabling table, documents made from the clipboard, the extension and move-error
// dialogs, and deleting at once where there is no trash.
#include "PaneHost.h"
#include "support/FolderFixtures.h"
#include "support/TmpfsMount.h"
#include "support/Wait.h"

#include "filemanager/display/LHBaseDirectoryDisplayViewController.h"
#include "filemanager/model/LHDirectoryTree.h"
#include "filemanager/model/UrlExtras.h"
#include "filemanager/operations/FileManagerUtilities.h"
#include "filemanager/operations/LHFileManagementUndoActionCopy.h"
#include "filemanager/operations/LHFileManagementUndoManager.h"

#include "platform/desktop/Alert.h"
#include "platform/desktop/Sound.h"
#include "platform/desktop/UndoMenuValidation.h"
#include "platform/files/PrivateTemporaryFolder.h"
#include "platform/runtime/Error.h"
#include "platform/text/RichTextCodec.h"

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include <sys/mount.h>

namespace {

// A folder view whose state is set by hand. The base controller asks its subclass about selection,
// renaming and target folder; here the answers come from public fields, so a test sets a field,
// calls an action or a validation, and looks at the outcome without real items selected on screen.
class Controller : public LHBaseDirectoryDisplayViewController
{
public:
    bool selection = false;
    // Counts only while selection is true. With selection false numberOfSelectedItems() reports 0
    // whatever stands here, so the two overrides can't contradict each other.
    quint64 selectedCount = 1;
    bool editing = false;
    // Makes directoryToPasteFilesIn() return an empty URL; otherwise the base class answers with
    // its own choice of folder.
    bool noTarget = false;
    QWidget *mainControlView() const override { return viewIfLoaded(); }
    bool hasSelectedItems() const override { return selection; }
    quint64 numberOfSelectedItems() const override { return selection ? selectedCount : 0; }
    bool inEditingSession() const override { return editing; }
    QUrl directoryToPasteFilesIn() const override
    {
        return noTarget ? QUrl() : LHBaseDirectoryDisplayViewController::directoryToPasteFilesIn();
    }
};

// The order matters to anyone reading a failure of validation(), which prints the value as a
// number: 0 is files, 1 text, 2 a picture.
enum class Clip { Files, Text, Picture, FilesAndText };

// Replaces the whole clipboard with one kind of content. someFile is used only by the two kinds
// that carry files, so the picture test can pass an empty string.
void setClipboard(Clip clip, const QString &someFile)
{
    // The clipboard takes ownership in setMimeData() below, so the object is made anew on each
    // call and must be neither deleted nor reused here.
    auto *data = new QMimeData;
    // FilesAndText passes both this test and the next one, which puts the URL list and the text
    // into the same mime object, as formats of one copy.
    if (clip == Clip::Files || clip == Clip::FilesAndText)
        data->setUrls({QUrl::fromLocalFile(someFile)});
    if (clip == Clip::Text || clip == Clip::FilesAndText)
        data->setText(QStringLiteral("some text"));
    // The picture is offered as encoded PNG bytes under its mime type, with neither text nor URLs
    // beside it.
    if (clip == Clip::Picture) {
        QImage image(3, 3, QImage::Format_RGB32);
        image.fill(Qt::green);
        QByteArray png;
        // The buffer writes straight into png, so the bytes are there as soon as save() returns.
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        data->setData(QStringLiteral("image/png"), png);
    }
    QGuiApplication::clipboard()->setMimeData(data);
}

// Names of the items in a folder, in a fixed order so that lists can be compared. Hidden files are
// left out, since the filter doesn't ask for them.
QStringList entries(const QString &path)
{
    QStringList names = QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

// The capability each guarded action needs, all switched on by the fixture.
struct Requirement
{
    // A false field means that the action doesn't care, not that the state must be false. The rows
    // name only the fields they need, and designated initializers must keep the order in which the
    // fields are declared.
    bool selection = false;
    bool writable = false;
    bool files = false; // files on the clipboard
    bool clipboardText = false; // something but files first on the clipboard
    bool rootURL = false;
};

} // namespace

Q_DECLARE_METATYPE(Clip)

class TestLHBaseDisplayFileActions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls initTestCase() once, then init() and cleanup() around each test, and around
    // each data row of a test. Every row therefore gets its own folder, host, controller and tree,
    // while the home folder and the beep and alert handlers serve the whole run.
    void initTestCase();
    void init();
    void cleanup();

    // A slot ending in _data fills the table for the slot of the same name, which then runs once
    // per row.
    void validation_data();
    void validation();
    void everythingDisabledWhileRenaming();
    void filesBesideTextDisableClipboardDocuments();

    void servicesRequestorUpToAThousandItems();

    void documentFromClipboardText_data();
    void documentFromClipboardText();
    void richTextFromClipboardKeepsAttributes();
    void richTextDirectoryFromClipboard();
    void pictureAloneMakesNoDocument();
    void noTargetFolderBeeps();

    void extensionDialog_data();
    void extensionDialog();

    void moveErrorPrompts_data();
    void moveErrorPrompts();
    void readOnlyVolumeCopyIsUndoableHere();
    void failedReplaceAnswersStopped();
    void replaceOfTheFolderHoldingTheItemIsRefusedAndTold();

    void deletingFolderAndItsFileRemovesFileFirst();
    void deletingWithOneFailureReportsIt();

private:
    // Lives as long as the test object and holds the per-test folders, so nothing is written to
    // the real home.
    QTemporaryDir m_home;
    std::unique_ptr<QTemporaryDir> m_root;
    // The widget that holds the controller's view. Tests read undo history through its manager.
    std::unique_ptr<Host> m_host;
    std::unique_ptr<Controller> m_controller;
    LHDirectoryTree::Ptr m_tree;
    int m_beeps = 0;
    // Copies of the alerts raised since init(), in the order they came. Within one test they add
    // up, which is why some checks look at the first and others at the last.
    QList<platform::Alert> m_alerts;
    // The answers given to the next alerts, in order; the first button when none is left.
    QList<int> m_answers;
};

void TestLHBaseDisplayFileActions::initTestCase()
{
    // A failure here stops the run before any test, so no file action can touch the real home
    // folder.
    QVERIFY(fixtures::useAsHome(m_home));
    platform::PrivateTemporaryFolder::setRootPathForTesting(m_home.filePath(QStringLiteral("tmp")));
    // Beeps are counted instead of played, so tests can tell a refusal that sounds from one that
    // is silent.
    platform::setBeepHandlerForTesting([this] { ++m_beeps; });
    // Answers alerts without showing a dialog. The alert is recorded first and answered at once,
    // so the calling code goes on inside the same call. With m_answers holding just the second
    // button, the first alert gets the second button and a following one gets the first.
    platform::Alert::setResponder([this](const platform::Alert &alert) {
        m_alerts.append(alert);
        return m_answers.isEmpty() ? int(platform::Alert::FirstButtonReturn)
                                   : m_answers.takeFirst();
    });
}

void TestLHBaseDisplayFileActions::init()
{
    // QTemporaryDir replaces the X characters with a random part, so no two tests share a folder.
    m_root = std::make_unique<QTemporaryDir>(m_home.filePath(QStringLiteral("pane-XXXXXX")));
    QVERIFY(m_root->isValid());
    m_host = std::make_unique<Host>();
    m_controller = std::make_unique<Controller>();
    // The host owns the layout, and adding the view makes it a child widget of the host. That
    // decides the order of destruction in cleanup().
    auto *layout = new QVBoxLayout(m_host.get());
    layout->addWidget(m_controller->view());
    // The path has no trailing slash of its own; it is added so that the URL reads as a folder.
    m_tree = LHDirectoryTree::initWithRootURL(
        URLByAppendingTrailingSlash(QUrl::fromLocalFile(m_root->path())));
    m_controller->setFileTree(m_tree);
    m_controller->setIsActiveViewController(true);
    // Steps registered by this pane should carry this token; readOnlyVolumeCopyIsUndoableHere()
    // reads it back from the undo history.
    m_controller->setFilemanagerViewControllerContextToken(QStringLiteral("pane-token"));
    // A hidden pane refuses Undo.
    m_host->show();
    // show() only asks for the window; the test must not start until the window system has really
    // exposed it.
    QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
    // Reset last, so that a beep or alert during the setup above doesn't count towards the test.
    m_beeps = 0;
    m_alerts.clear();
    m_answers.clear();
}

void TestLHBaseDisplayFileActions::cleanup()
{
    // The watch ends while the folder still exists; the folder itself is removed only when m_root
    // is reset below.
    m_tree->invalidateFolderWatch();
    // The controller goes before the host. The other way round the host would delete the view, its
    // child, while the controller was still alive.
    m_controller.reset();
    m_host.reset();
    m_tree.reset();
    m_root.reset();
    // The clipboard belongs to the whole process, so what is left on it would reach the next test.
    QGuiApplication::clipboard()->clear();
}

// One row per action, giving the conditions that must hold for it to be enabled. An action added
// to the controller's validation needs a row here with its own conditions.
void TestLHBaseDisplayFileActions::validation_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("selection");
    QTest::addColumn<bool>("writable");
    QTest::addColumn<bool>("files");
    QTest::addColumn<bool>("clipboardText");
    QTest::addColumn<bool>("rootURL");
    // The action name is both the row's title and its first value, so a failure names the action.
    const auto row = [](const char *action, Requirement r) {
        QTest::newRow(action) << QString::fromLatin1(action) << r.selection << r.writable << r.files
                              << r.clipboardText << r.rootURL;
    };
    row("openDocument:", {.selection = true});
    row("copy:", {.selection = true});
    // Both conditions must hold: with files on the clipboard but a folder that can't be written,
    // pasting stays disabled.
    row("paste:", {.writable = true, .files = true});
    row("moveFilesOnPasteboardToCurrentDirectory:", {.writable = true, .files = true});
    row("performPasteFilesOperation:", {.writable = true, .files = true});
    row("moveSelectedItemsToTrash:", {.selection = true, .writable = true});
    row("makeAliasFilesForSelectedItems:", {.selection = true, .writable = true});
    row("createNewUntitledDirectory:", {.writable = true});
    row("quicklookTouchbarItemAction:", {.selection = true});
    // Needs only a root folder, which the fixture always provides, so it is expected to be enabled
    // in every combination.
    row("getInfoForCurrentState:", {.rootURL = true});
    row("compressSelectedFiles:", {.selection = true, .writable = true});
    row("createNewTXTDocument:", {.writable = true});
    row("createNewRTFDocument:", {.writable = true});
    row("createNewRTFDDocument:", {.writable = true});
    row("createNewMarkdownDocument:", {.writable = true});
    // Needs something other than files on the clipboard, not text as such: a picture enables it
    // too, although pictureAloneMakesNoDocument() shows that nothing is then made.
    row("createNewTXTDocumentFromClipboardContents:", {.writable = true, .clipboardText = true});
    row("createNewMarkdownDocumentFromClipboardContents:",
        {.writable = true, .clipboardText = true});
    row("createNewRTFDocumentFromClipboardContents:", {.writable = true, .clipboardText = true});
    row("createNewRTFDirectoryDocumentFromClipboardContents:",
        {.writable = true, .clipboardText = true});
    row("duplicateSelectedItems:", {.selection = true, .writable = true});
    row("copySelectedItemsToClipboard:", {.selection = true});
    row("copySelectedItemsAsFilePathsToClipboard:", {.selection = true});
    row("renameSelectedItems:", {.selection = true, .writable = true});
    row("createNewDirectoryWithSelection:", {.selection = true, .writable = true});
    // A name without conditions stands for any action the controller doesn't know, and is expected
    // to be enabled throughout.
    row("someOtherAction:", {});
}

// Tries each action in 2 x 2 x 3 = 12 states: folder writable or not, selection or not, and files,
// text or a picture on the clipboard.
void TestLHBaseDisplayFileActions::validation()
{
    QFETCH(QString, action);
    QFETCH(bool, selection);
    QFETCH(bool, writable);
    QFETCH(bool, files);
    QFETCH(bool, clipboardText);
    QFETCH(bool, rootURL);
    Q_UNUSED(rootURL) // the fixture always has a root folder
    Controller &c = *m_controller;
    // The formula below knows nothing of these switches, so they are all turned on; then only the
    // folder, the selection and the clipboard decide.
    c.setCanTrashFiles(true);
    c.setCanCreateAliasFiles(true);
    c.setCanCreateDirectories(true);
    c.setCanShowQuicklookPreviewPanel(true);
    c.setCanCompressFiles(true);
    c.setCanCreateTextFiles(true);
    c.setCanDuplicateSelectedFiles(true);
    c.setCanRenameFiles(true);
    c.setCanCreateDirectoriesWithSelection(true);
    const QString someFile = m_root->filePath(QStringLiteral("on clipboard"));
    // The temporary QFile creates an empty file and closes it at the end of the statement, so the
    // URL on the clipboard names a real item.
    QVERIFY(QFile(someFile).open(QIODevice::WriteOnly));

    for (const bool isWritable : {true, false}) {
        for (const bool hasSelection : {true, false}) {
            for (const Clip clip : {Clip::Files, Clip::Text, Clip::Picture}) {
                // Writability is set on the tree, so the test doesn't depend on permission bits,
                // which wouldn't hold back a run as root.
                m_tree->setIsRootURLWritable(isWritable);
                c.selection = hasSelection;
                setClipboard(clip, someFile);
                // Each bracket reads "not needed, or fulfilled". For "paste:" it is true only in a
                // writable folder with files on the clipboard, with or without a selection: 2
                // states of 12. For a document from the clipboard, text and picture both count,
                // which makes 4 of 12.
                const bool expected = (!selection || hasSelection) && (!writable || isWritable) &&
                    (!files || clip == Clip::Files) && (!clipboardText || clip != Clip::Files);
                QVERIFY2(c.validateActionNamed(action) == expected,
                         qPrintable(QStringLiteral("writable %1, selection %2, clipboard %3")
                                        .arg(isWritable)
                                        .arg(hasSelection)
                                        .arg(int(clip))));
            }
        }
    }
    // The same answer through a menu item naming the action.
    QAction item;
    // Compared in the state the loops leave behind: not writable, no selection, a picture on the
    // clipboard. For "copy:" both answers are then false, for "someOtherAction:" both are true.
    item.setProperty("action", action);
    QCOMPARE(c.validateMenuItem(&item), c.validateActionNamed(action));
}

void TestLHBaseDisplayFileActions::everythingDisabledWhileRenaming()
{
    m_controller->setCanCreateDirectories(true);
    m_controller->selection = true;
    m_tree->setIsRootURLWritable(true);
    // Shown to be enabled first, so that the refusals further down can only come from the editing
    // flag.
    QVERIFY(m_controller->validateActionNamed(QStringLiteral("someOtherAction:")));
    QVERIFY(m_controller->validateActionNamed(QStringLiteral("createNewUntitledDirectory:")));
    m_controller->editing = true;
    // The list includes actions without any condition on selection or folder, so the check for
    // renaming must come before all others, including the default answer for unknown names.
    for (const char *action : {"someOtherAction:", "createNewUntitledDirectory:", "openDocument:",
                               "getInfoForCurrentState:"})
        QVERIFY2(!m_controller->validateActionNamed(QLatin1String(action)), action);
}

void TestLHBaseDisplayFileActions::filesBesideTextDisableClipboardDocuments()
{
    m_controller->setCanCreateTextFiles(true);
    m_tree->setIsRootURLWritable(true);
    const QString someFile = m_root->filePath(QStringLiteral("f"));
    QVERIFY(QFile(someFile).open(QIODevice::WriteOnly));
    // Files win over text lying beside them. Below, the same action is allowed again when the text
    // is alone, with nothing else changed.
    setClipboard(Clip::FilesAndText, someFile);
    QVERIFY(!m_controller->validateActionNamed(
        QStringLiteral("createNewTXTDocumentFromClipboardContents:")));
    setClipboard(Clip::Text, someFile);
    QVERIFY(m_controller->validateActionNamed(
        QStringLiteral("createNewTXTDocumentFromClipboardContents:")));
}

// The controller offers itself for a file list going out and nothing coming back, and only for 1
// to 1000 selected items.
void TestLHBaseDisplayFileActions::servicesRequestorUpToAThousandItems()
{
    m_controller->setCanShowServicesFromContextMenu(true);
    QVERIFY(m_controller->canShowServicesFromContextMenu());
    const QString files = QStringLiteral("text/uri-list");
    m_controller->selection = true;
    // The limit is inclusive: 1000 is accepted here and 1001 refused below.
    m_controller->selectedCount = 1000;
    QCOMPARE(m_controller->validRequestorForSendTypeReturnType(files, QString()),
             m_controller.get());
    // Asking for text in return is refused although the files alone were accepted, as is sending
    // anything but a file list in the next check.
    QVERIFY(
        !m_controller->validRequestorForSendTypeReturnType(files, QStringLiteral("text/plain")));
    QVERIFY(!m_controller->validRequestorForSendTypeReturnType(QStringLiteral("text/plain"),
                                                               QString()));
    m_controller->selectedCount = 1001;
    QVERIFY(!m_controller->validRequestorForSendTypeReturnType(files, QString()));
    // selectedCount is still 1001, but the override now reports 0, so this refusal comes from the
    // empty selection and not from the limit.
    m_controller->selection = false;
    QVERIFY(!m_controller->validRequestorForSendTypeReturnType(files, QString()));
}

void TestLHBaseDisplayFileActions::documentFromClipboardText_data()
{
    QTest::addColumn<bool>("markdown");
    QTest::addColumn<QString>("name");
    // The name is taken from the text: the line break becomes a hyphen, the colon stays, and the
    // result is cut after 24 characters, in the middle of "budget". Only the extension differs
    // between the two rows.
    QTest::newRow("text") << false << QStringLiteral("Meeting notes-Agenda: bu.txt");
    QTest::newRow("markdown") << true << QStringLiteral("Meeting notes-Agenda: bu.md");
}

void TestLHBaseDisplayFileActions::documentFromClipboardText()
{
    QFETCH(bool, markdown);
    QFETCH(QString, name);
    const QString text = QStringLiteral("Meeting notes\nAgenda: budget and travel plans");
    QGuiApplication::clipboard()->setText(text);
    if (markdown)
        m_controller->createNewMarkdownDocumentFromClipboardContents(nullptr);
    else
        m_controller->createNewTXTDocumentFromClipboardContents(nullptr);
    const QString path = m_root->filePath(name);
    // The file may appear after the action has returned, so the test polls for it instead of
    // looking once.
    QVERIFY(fixtures::waitUntil([&] { return QFile::exists(path); }));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The shortening concerns the name alone; the contents keep the whole text with its line
    // break.
    QCOMPARE(QString::fromUtf8(file.readAll()), text);
    // Undoable in this pane.
    QVERIFY(fixtures::waitUntil([&] { return m_host->manager.canUndo(); }));
}

void TestLHBaseDisplayFileActions::richTextFromClipboardKeepsAttributes()
{
    auto *data = new QMimeData;
    // A single space after a control word such as \b belongs to the word and isn't text. That is
    // why two spaces follow \b0: the first ends it, the second separates "Bold" from "and".
    data->setData(
        QStringLiteral("text/rtf"),
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Helvetica;}}Plain \\b Bold\\b0  and \\i Slanted\\i0}");
    // The plain form matches the text of the RTF, so the expected file name doesn't depend on
    // which of the two it is taken from. At 22 characters it isn't cut.
    data->setText(QStringLiteral("Plain Bold and Slanted"));
    QGuiApplication::clipboard()->setMimeData(data);
    m_controller->createNewRTFDocumentFromClipboardContents(nullptr);
    const QString path = m_root->filePath(QStringLiteral("Plain Bold and Slanted.rtf"));
    QVERIFY(fixtures::waitUntil([&] { return QFile::exists(path); }));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QTextDocument back;
    // Read back through the codec and not compared byte by byte, so the file may be written
    // differently as long as the attributes survive.
    QVERIFY(platform::readRTF(file.readAll(), &back).ok);
    QCOMPARE(back.toPlainText(), QStringLiteral("Plain Bold and Slanted"));
    QTextCursor cursor(&back);
    // charFormat() describes the character before the cursor. Counting from 0, "Bold" covers 6 to
    // 9, so position 8 asks about its "o"; position 17 falls in "Slanted" (15 to 21) and position
    // 3 in "Plain".
    cursor.setPosition(8); // inside "Bold"
    QVERIFY(cursor.charFormat().fontWeight() >= QFont::Bold);
    QVERIFY(!cursor.charFormat().fontItalic());
    cursor.setPosition(17); // inside "Slanted"
    QVERIFY(cursor.charFormat().fontItalic());
    QVERIFY(cursor.charFormat().fontWeight() < QFont::Bold);
    cursor.setPosition(3); // inside "Plain"
    QVERIFY(cursor.charFormat().fontWeight() < QFont::Bold);
}

void TestLHBaseDisplayFileActions::richTextDirectoryFromClipboard()
{
    QGuiApplication::clipboard()->setText(QStringLiteral("As a folder"));
    m_controller->createNewRTFDirectoryDocumentFromClipboardContents(nullptr);
    // The document is a folder with the RTF file inside it. Plain text on the clipboard is enough
    // to make one.
    const QString path = m_root->filePath(QStringLiteral("As a folder.rtfd/TXT.rtf"));
    QVERIFY(fixtures::waitUntil([&] { return QFile::exists(path); }));
}

void TestLHBaseDisplayFileActions::pictureAloneMakesNoDocument()
{
    setClipboard(Clip::Picture, QString());
    m_controller->createNewTXTDocumentFromClipboardContents(nullptr);
    m_controller->createNewRTFDocumentFromClipboardContents(nullptr);
    // A text saved afterwards arrives alone: the picture made nothing before it.
    QGuiApplication::clipboard()->setText(QStringLiteral("marker"));
    m_controller->createNewTXTDocumentFromClipboardContents(nullptr);
    // Waits for any entry, not for the marker by name, so that a document wrongly made from the
    // picture would end the wait and fail the comparison.
    QVERIFY(fixtures::waitUntil([&] { return !entries(m_root->path()).isEmpty(); }));
    QCOMPARE(entries(m_root->path()), QStringList {QStringLiteral("marker.txt")});
    // A picture is passed over silently, unlike a missing target folder, which beeps.
    QCOMPARE(m_beeps, 0);
}

void TestLHBaseDisplayFileActions::noTargetFolderBeeps()
{
    // There is usable text on the clipboard, so the missing folder is the only reason left to
    // refuse.
    QGuiApplication::clipboard()->setText(QStringLiteral("text"));
    m_controller->noTarget = true;
    m_controller->createNewTXTDocumentFromClipboardContents(nullptr);
    m_controller->createNewRTFDirectoryDocumentFromClipboardContents(nullptr);
    m_controller->createNewDirectoryWithFileURLs({QUrl::fromLocalFile(m_root->path())});
    // Three refused actions, three beeps: the plain document, the rich text folder and the new
    // folder for given files.
    QCOMPARE(m_beeps, 3);
}

// An empty old extension selects the question about adding, any other the question about changing.
// The first button always leaves the name as it was, so useNew is true only in rows that answer
// with the second.
void TestLHBaseDisplayFileActions::extensionDialog_data()
{
    QTest::addColumn<QString>("oldExtension");
    QTest::addColumn<QString>("newExtension");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<bool>("useNew");
    const QString add = QStringLiteral("Are you sure you want to add a file extension?");
    const QString change = QStringLiteral("Are you sure you want to change the file extension?");
    QTest::newRow("add, declined")
        << QString() << QStringLiteral("txt") << int(platform::Alert::FirstButtonReturn) << add
        << QStringList {QStringLiteral("Don't Add"), QStringLiteral("Add .txt")} << false;
    QTest::newRow("add, accepted")
        << QString() << QStringLiteral("txt") << int(platform::Alert::SecondButtonReturn) << add
        << QStringList {QStringLiteral("Don't Add"), QStringLiteral("Add .txt")} << true;
    QTest::newRow("change, kept") << QStringLiteral("md") << QStringLiteral("txt")
                                  << int(platform::Alert::FirstButtonReturn) << change
                                  << QStringList {QStringLiteral("Keep \".md\""),
                                                  QStringLiteral("Use \".txt\"")}
                                  << false;
    QTest::newRow("change, used") << QStringLiteral("md") << QStringLiteral("txt")
                                  << int(platform::Alert::SecondButtonReturn) << change
                                  << QStringList {QStringLiteral("Keep \".md\""),
                                                  QStringLiteral("Use \".txt\"")}
                                  << true;
    // "&" would mark a mnemonic and vanish from the title.
    QTest::newRow("ampersand escaped")
        << QStringLiteral("a&b") << QStringLiteral("c&d")
        << int(platform::Alert::SecondButtonReturn) << change
        << QStringList {QStringLiteral("Keep \".a&&b\""), QStringLiteral("Use \".c&&d\"")} << true;
}

void TestLHBaseDisplayFileActions::extensionDialog()
{
    QFETCH(QString, oldExtension);
    QFETCH(QString, newExtension);
    QFETCH(int, answer);
    QFETCH(QString, message);
    QFETCH(QStringList, buttons);
    QFETCH(bool, useNew);
    m_answers = {answer};
    // Starts empty, so a callback that never ran can't be mistaken for the answer false. The check
    // follows at once, so the callback must have run before the call returned.
    std::optional<bool> result;
    m_controller->showFileExtensionChangeWarningDialogWithOldExtension(
        oldExtension, newExtension, [&result](bool use) { result = use; });
    QCOMPARE(result, std::optional<bool>(useNew));
    QCOMPARE(m_alerts.size(), 1);
    QCOMPARE(m_alerts.first().messageText(), message);
    QCOMPARE(m_alerts.first().buttonTitles(), buttons);
    QCOMPARE(m_alerts.first().informativeText(),
             QStringLiteral(
                 "If you make this change, your document may open in a different application."));
    QVERIFY(m_alerts.first().isFloating());
    QCOMPARE(m_beeps, 1);
}

void TestLHBaseDisplayFileActions::moveErrorPrompts_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("answer");
    // The type must match the QFETCH in the test exactly, hence qint64(2) and not a plain 2 in the
    // rows.
    QTest::addColumn<qint64>("result");
    QTest::addColumn<QString>("message");
    // The results seen in this table are 2 when the user stops or cancels and 0 when nothing was
    // decided. The copy in readOnlyVolumeCopyIsUndoableHere() answers 3.
    QTest::newRow("257: told, stopped") << 257 << int(platform::Alert::FirstButtonReturn)
                                        << qint64(2) << QStringLiteral("File Permissions Error");
    QTest::newRow("513: cancelled") << 513 << int(platform::Alert::FirstButtonReturn) << qint64(2)
                                    << QStringLiteral("File Permissions Error");
    // Closing the alert without choosing a button isn't the same as cancelling: the same code
    // gives 0 here and 2 in the row above.
    QTest::newRow("513: closed") << 513 << int(platform::Alert::Aborted) << qint64(0)
                                 << QStringLiteral("File Permissions Error");
    QTest::newRow("642: cancelled") << 642 << int(platform::Alert::FirstButtonReturn) << qint64(2)
                                    << QStringLiteral("File Permissions Error");
    QTest::newRow("516: stopped") << 516 << int(platform::Alert::FirstButtonReturn) << qint64(2)
                                  << QStringLiteral("A file named item.txt already exists in this "
                                                    "location. Do you want to replace it with the "
                                                    "newer file you are moving?");
    // A code without a prompt of its own ends in a general alert that names item and target and
    // shows the error's own description.
    QTest::newRow("other code: alert, nothing done")
        << 4 << int(platform::Alert::FirstButtonReturn) << qint64(0)
        << QStringLiteral("“item.txt” could not be moved to “target”.");
}

void TestLHBaseDisplayFileActions::moveErrorPrompts()
{
    QFETCH(int, code);
    QFETCH(int, answer);
    QFETCH(qint64, result);
    QFETCH(QString, message);
    const QString source = m_root->filePath(QStringLiteral("item.txt"));
    QVERIFY(QFile(source).open(QIODevice::WriteOnly));
    QVERIFY(QDir(m_root->path()).mkdir(QStringLiteral("target")));
    m_answers = {answer};
    // The error is made by hand; no move has been tried. Its description is a fixed phrase, so the
    // test can tell where it turns up in the alert.
    const platform::Error error(QLatin1String(platform::CocoaErrorDomain), code,
                                QStringLiteral("The reason."));
    // The second URL is the folder to move into, not the final path of the file.
    QCOMPARE(m_controller->handleErrorWhenMovingFileFromURL(
                 QUrl::fromLocalFile(source),
                 QUrl::fromLocalFile(m_root->filePath(QStringLiteral("target"))), error),
             result);
    QCOMPARE(m_alerts.size(), 1);
    QCOMPARE(m_alerts.first().messageText(), message);
    if (code == 257 || code == 513)
        QVERIFY(m_alerts.first().informativeText().startsWith(
            QLatin1String("The system has denied you from moving item.txt into the target")));
    // The system's own reason follows where the folder it names may lie inside the item.
    if (code == 513)
        QVERIFY(m_alerts.first().informativeText().endsWith(QLatin1String("\n\nThe reason.")));
    if (code == 4)
        QCOMPARE(m_alerts.first().informativeText(), QStringLiteral("The reason."));
    // The prompt must sound at least once; the exact number is left open here.
    QVERIFY(m_beeps >= 1);
    QVERIFY(QFile::exists(source)); // nothing was moved
}

void TestLHBaseDisplayFileActions::readOnlyVolumeCopyIsUndoableHere()
{
    const QString source = m_root->filePath(QStringLiteral("item.txt"));
    {
        // The inner block closes the file, so its contents are on disk before the copy starts.
        QFile file(source);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("contents");
    }
    QVERIFY(QDir(m_root->path()).mkdir(QStringLiteral("target")));
    // The second button accepts the offer to copy instead of move.
    m_answers = {int(platform::Alert::SecondButtonReturn)};
    // Only the error says that the volume is read only. The folder is an ordinary one, so the copy
    // can really be made.
    const platform::Error error(QLatin1String(platform::CocoaErrorDomain),
                                platform::FileWriteVolumeReadOnlyError);
    QCOMPARE(m_controller->handleErrorWhenMovingFileFromURL(
                 QUrl::fromLocalFile(source),
                 QUrl::fromLocalFile(m_root->filePath(QStringLiteral("target"))), error),
             qint64(3));
    QVERIFY(m_alerts.first().informativeText().startsWith(QLatin1String(
        "Failed to move item.txt to target because the file is on a read only volume.")));
    const QString copy = m_root->filePath(QStringLiteral("target/item.txt"));
    QVERIFY(fixtures::waitUntil([&] { return QFile::exists(copy); }));
    // Since it is a copy, the original must still be there once the new file exists.
    QVERIFY(QFile::exists(source));
    // The copy is this pane's step: in its undo history, with its token.
    QCOMPARE(m_host->manager.undoStackLocal().size(), 1);
    // The cast gives null for any other kind of action, so the check below also proves that the
    // step is recorded as a copy.
    const auto step = std::dynamic_pointer_cast<LHFileManagementUndoActionCopyFilesGroup>(
        m_host->manager.undoStackLocal().last()->undoAction());
    QVERIFY(step);
    QCOMPARE(step->contextToken(), QStringLiteral("pane-token"));
}

void TestLHBaseDisplayFileActions::failedReplaceAnswersStopped()
{
    const QString source = m_root->filePath(QStringLiteral("item.txt"));
    QVERIFY(QFile(source).open(QIODevice::WriteOnly));
    QVERIFY(QDir(m_root->path()).mkpath(QStringLiteral("target")));
    // A file of the same name already waits in the target, so accepting starts a real replacement.
    QVERIFY(QFile(m_root->filePath(QStringLiteral("target/item.txt"))).open(QIODevice::WriteOnly));
    // Makes the last step of the replacement report failure, which couldn't be brought about
    // reliably with real files.
    lhfmak_setReplaceFinalStepHookForTesting([](const QString &) { return false; });
    m_answers = {int(platform::Alert::SecondButtonReturn)};
    const platform::Error error(QLatin1String(platform::CocoaErrorDomain),
                                platform::FileWriteFileExistsError);
    const qint64 result = m_controller->handleErrorWhenMovingFileFromURL(
        QUrl::fromLocalFile(source),
        QUrl::fromLocalFile(m_root->filePath(QStringLiteral("target"))), error);
    // Taken out before the first check: a failing QCOMPARE leaves the function at once, and the
    // hook would then break replacements in later tests. The result is kept in a variable for the
    // same reason.
    lhfmak_setReplaceFinalStepHookForTesting({});
    // A replacement that failed answers like one the user stopped, so the caller doesn't take the
    // item for moved.
    QCOMPARE(result, qint64(2));
    QVERIFY(QFile::exists(source));
}

void TestLHBaseDisplayFileActions::replaceOfTheFolderHoldingTheItemIsRefusedAndTold()
{
    // x/x dropped on the folder that holds x: replacing would trash x with the user's notes.
    QVERIFY(QDir(m_root->path()).mkpath(QStringLiteral("x/x")));
    QVERIFY(QFile(m_root->filePath(QStringLiteral("x/notes.txt"))).open(QIODevice::WriteOnly));
    m_answers = {int(platform::Alert::SecondButtonReturn)};
    const platform::Error error(QLatin1String(platform::CocoaErrorDomain),
                                platform::FileWriteFileExistsError);
    // Must be announced before the call that logs it. Qt Test also fails the test if the warning
    // doesn't come, so this is a check as well.
    QTest::ignoreMessage(QtWarningMsg, "“x” can't replace the folder that holds it.");
    const qint64 result = m_controller->handleErrorWhenMovingFileFromURL(
        QUrl::fromLocalFile(m_root->filePath(QStringLiteral("x/x"))),
        QUrl::fromLocalFile(m_root->path()), error);
    QCOMPARE(result, qint64(2));
    // The first alert asks about replacing and gets the second button; the second one tells of the
    // refusal and, with no answers left, gets the first.
    QCOMPARE(m_alerts.size(), 2);
    QCOMPARE(m_alerts.last().informativeText(),
             QStringLiteral("“x” can't replace the folder that holds it."));
    QVERIFY(QFile::exists(m_root->filePath(QStringLiteral("x/notes.txt"))));
    QVERIFY(QFileInfo(m_root->filePath(QStringLiteral("x/x"))).isDir());
}

void TestLHBaseDisplayFileActions::deletingFolderAndItsFileRemovesFileFirst()
{
    QVERIFY(QDir(m_root->path()).mkdir(QStringLiteral("folder")));
    const QString inner = m_root->filePath(QStringLiteral("folder/inner file"));
    QVERIFY(QFile(inner).open(QIODevice::WriteOnly));
    const QUrl folderURL = QUrl::fromLocalFile(m_root->filePath(QStringLiteral("folder")));
    const QUrl innerURL = QUrl::fromLocalFile(inner);
    m_answers = {int(platform::Alert::SecondButtonReturn)};
    QList<QUrl> deleted;
    int completions = 0;
    // The folder is passed before the file it contains, the harder order: removing the folder
    // first would take the file along and leave its own removal with nothing to delete.
    m_controller->handleMoveToTrashUnsupportedFeatureErrorForFileAtURLs(
        {folderURL, innerURL}, [&](const QList<QUrl> &urls) {
            deleted = urls;
            ++completions;
        });
    // The callback runs exactly once and before the call returns, as the alert is answered at
    // once.
    QCOMPARE(completions, 1);
    // The list tells the order of removal, inner file before folder, and not the order in which
    // the items were passed.
    QCOMPARE(deleted, (QList<QUrl> {innerURL, folderURL}));
    QCOMPARE(m_alerts.size(), 1);
    QCOMPARE(m_alerts.first().messageText(),
             QStringLiteral("Are you sure you want to delete the 2 selected items?"));
    QCOMPARE(m_alerts.first().alertStyle(), platform::Alert::Style::Critical);
    QVERIFY(!QFile::exists(folderURL.toLocalFile()));

    // Cancelled: nothing goes.
    const QString kept = m_root->filePath(QStringLiteral("kept"));
    QVERIFY(QFile(kept).open(QIODevice::WriteOnly));
    m_answers = {int(platform::Alert::FirstButtonReturn)};
    m_controller->handleMoveToTrashUnsupportedFeatureErrorForFileAtURLs(
        {QUrl::fromLocalFile(kept)}, [&](const QList<QUrl> &urls) { deleted = urls; });
    // deleted still held the two URLs from above, so an empty list proves that cancelling also
    // calls back, with nothing in it.
    QVERIFY(deleted.isEmpty());
    QVERIFY(QFile::exists(kept));
    // A single item is named in the question; several are only counted.
    QCOMPARE(m_alerts.last().messageText(),
             QStringLiteral("Are you sure you want to delete \"kept\"?"));
}

void TestLHBaseDisplayFileActions::deletingWithOneFailureReportsIt()
{
    // A read-only mount stops even root from deleting, which permission bits wouldn't do, and
    // mounting needs root anyway.
    TmpfsMount volume("size=1m,mode=1777");
    if (!volume.isMounted())
        QSKIP("needs root to mount a tmpfs");
    const QString stuck = volume.path() + QStringLiteral("/stuck file");
    // Has to be created before the remount below, after which the volume takes no new files.
    QVERIFY(QFile(stuck).open(QIODevice::WriteOnly));
    QVERIFY(::mount("tmpfs", QFile::encodeName(volume.path()).constData(), "tmpfs",
                    MS_REMOUNT | MS_RDONLY, nullptr) == 0);
    const QString one = m_root->filePath(QStringLiteral("one"));
    const QString two = m_root->filePath(QStringLiteral("a longer name two"));
    QVERIFY(QFile(one).open(QIODevice::WriteOnly));
    QVERIFY(QFile(two).open(QIODevice::WriteOnly));
    m_answers = {int(platform::Alert::SecondButtonReturn)};
    QList<QUrl> deleted;
    // The item that can't be removed stands in the middle, so the test shows that the work goes on
    // after a failure.
    m_controller->handleMoveToTrashUnsupportedFeatureErrorForFileAtURLs(
        {QUrl::fromLocalFile(one), QUrl::fromLocalFile(stuck), QUrl::fromLocalFile(two)},
        [&](const QList<QUrl> &urls) { deleted = urls; });
    // Only the items really removed are reported back. Their order isn't checked here.
    QCOMPARE(deleted.size(), 2);
    QVERIFY(deleted.contains(QUrl::fromLocalFile(one)));
    QVERIFY(deleted.contains(QUrl::fromLocalFile(two)));
    QVERIFY(!QFile::exists(one) && !QFile::exists(two));
    QVERIFY(QFile::exists(stuck));
    // One question before deleting and one report for the single failure.
    QCOMPARE(m_alerts.size(), 2);
    const platform::Alert &report = m_alerts.last();
    QCOMPARE(report.messageText(),
             QStringLiteral("Encountered error when attempting to remove the file:"));
    // Only the beginning is compared, because the reason that follows is worded by the system.
    QVERIFY2(report.informativeText().startsWith(stuck + QStringLiteral("\nReason: ")),
             qPrintable(report.informativeText()));
    QVERIFY(m_beeps >= 1);
}

// Supplies main() with the application object that the widgets and the clipboard need. The
// generated file is included below because a class with Q_OBJECT is defined in a source file and
// not in a header.
QTEST_MAIN(TestLHBaseDisplayFileActions)
#include "tst_lhbasedisplayfileactions.moc"
