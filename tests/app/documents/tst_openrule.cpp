// Where opened files go: the built-in document the settings choose for a kind, else the file's
// preferred application, with links followed, this program never handed its own files while
// another application can take them, and only installed desktop entries started.
#include "TestDocument.h"

#include "documents/DocumentController.h"
#include "documents/RVFilePreviewWindowController.h"
#include "documents/RVWorkspaceExtension.h"

#include "filemanager/model/LHUserDefaults.h"

#include "platform/desktop/Alert.h"
#include "platform/desktop/Sound.h"
#include "platform/runtime/MainQueue.h"

#include "support/DesktopFixture.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

namespace {

// Desktop ids of the applications that initTestCase() adds. Recordings are looked up by the same
// ids, so an expectation such as "editor.desktop=notes.md" has to spell them exactly.
const QString Editor = QStringLiteral("editor.desktop");
const QString Paint = QStringLiteral("paint.desktop");
const QString Viewer = QStringLiteral("viewer.desktop");
const QString Tool = QStringLiteral("tool.desktop");
// Added without MIME types and named in no association, so that no routed file lands here;
// passFence() is what launches it.
const QString Fence = QStringLiteral("fence.desktop");
// Taken from the platform layer rather than spelled out, so that the fixture's entry for this
// program has the id that layer goes by.
const QString Own = QString::fromLatin1(platform::OwnDesktopId);

// Every kind's setting, so that each row starts from all off.
const char *const AllSettings[] = {
    OpenRTFFilesWithBuiltInEditorKey,      OpenRTFDFilesWithBuiltInEditorKey,
    OpenTxtFilesWithBuiltInEditorKey,      OpenPDFFilesWithBuiltInEditorKey,
    OpenPNGFilesWithBuiltInEditorKey,      OpenJPEGFilesWithBuiltInEditorKey,
    OpenBMPFilesWithBuiltInEditorKey,      OpenJPEG2000FilesWithBuiltInEditorKey,
    OpenTIFFFilesWithBuiltInEditorKey,     OpenPSDFilesWithBuiltInEditorKey,
    OpenMOVFilesWithBuiltInEditorKey,      OpenMP4FilesWithBuiltInEditorKey,
    OpenMP3FilesWithBuiltInEditorKey,      OpenWAVFilesWithBuiltInEditorKey,
    OpenCAFFilesWithBuiltInEditorKey,      OpenAIFFilesWithBuiltInEditorKey,
    OpenM4AFilesWithBuiltInEditorKey,      OpenSVGFilesWithBuiltInEditorKey,
    OpenMarkdownFilesWithBuiltInEditorKey, OpenAVIFilesWithBuiltInEditorKey,
};

} // namespace

// Drives the shared RVWorkspaceExtension with real files, desktop entries and associations made
// once in initTestCase(), while init() gives each row a new controller, the listed settings off
// and no old recordings. A routed file shows up in one of two places: as a document in
// m_controller, or as a recording in the fixture's "out" folder left by the started program. Both
// come later than the call, so the tests wait for what they expect and then use passFence() before
// they check that nothing else came.
class TestOpenRule : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void routing_data();
    void routing();
    void oddNameReachesTheApplicationAsOneArgument();
    void builtInOpenHappensAfterTheCallReturns();
    void kindWithoutDocumentClassBeepsAndShowsTheControllerError();
    void builtInEditorAvailabilityIgnoresTheSettings_data();
    void builtInEditorAvailabilityIgnoresTheSettings();
    void previewWindowOpenButtonFollowsTheRule();
    void eachFactIsLookedUpOncePerFile_data();
    void eachFactIsLookedUpOncePerFile();
    void routesByTheFactsLookedUp();

private:
    // `name` may lead into a subfolder, as in "Downloads/evil.desktop".
    QString file(const QString &name) const { return m_files.path(name); }
    // Launches an application of its own and waits for it: a launch the rule made by mistake
    // has then had its time too.
    void passFence();
    // Desktop ids whose program has recorded a start.
    QStringList recordedApplications() const;
    // One "Class=file name" entry for each open document, in the order the controller lists them,
    // which the comparisons therefore check too.
    QStringList openedDocuments() const;

    DesktopFixture m_fixture;
    fixtures::TestFolder m_files;
    // Made in init() and destroyed in cleanup(), so that documents opened by one row are not
    // counted in the next.
    std::unique_ptr<QBDocumentController> m_controller;
    // Filled, like m_alerts, by handlers that init() installs. They capture `this`, and cleanup()
    // takes them out again.
    int m_beeps = 0;
    QStringList m_alerts;
};

void TestOpenRule::initTestCase()
{
    // Qt then uses test locations for the writable settings and data folders, which keeps the run
    // away from the user's own.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_fixture.isValid());
    QVERIFY(m_files.isValid());
    // Exported before the first lookup or launch, so that those see the fixture's environment.
    m_fixture.exportEnvironment();

    // SVG, HTML, RTF and Markdown share one application with plain text. A row whose built-in kind
    // is off therefore expects the Editor, and a row where the text setting wrongly took the file
    // would show a text document instead.
    const QStringList editorTypes {"text/plain", "text/markdown", "application/rtf", "text/html",
                                   "image/svg+xml"};
    m_fixture.addApplication(Editor, QStringLiteral("Editor"), editorTypes);
    m_fixture.addApplication(Paint, QStringLiteral("Paint"), {"image/png"});
    m_fixture.addApplication(Viewer, QStringLiteral("Viewer"), {"image/gif"});
    // GIF is shared with Viewer while WebP is this program's alone. Those are the two cases of a
    // file whose preferred application is this program: one has somebody else to go to, the other
    // has not.
    m_fixture.addApplication(Own, QStringLiteral("Quillbox"), {"image/gif", "image/webp"});
    // Without types it is no candidate for a file, but it can still be started by opening its own
    // desktop entry.
    m_fixture.addApplication(Tool, QStringLiteral("Tool"), {});
    m_fixture.addApplication(Fence, QStringLiteral("Fence"), {});
    std::map<QString, QString> defaults {
        {"image/png", Paint}, {"image/gif", Own}, {"image/webp", Own}};
    for (const QString &type : editorTypes)
        defaults[type] = Editor;
    // This program stands ahead of Viewer in the GIF list, so a rule that took the first name
    // would hand the file back to itself.
    m_fixture.setAssociations(defaults, {{"image/gif", {Own, Viewer}}});
    // Comes after the entries and associations are written, so that the databases take them in.
    QVERIFY(m_fixture.updateDatabases());

    // The content is plain text whatever the name says. The kind expected for movie.avi, a media
    // document, can thus come from its name and not from its bytes.
    for (const char *name : {"notes.md", "notes.txt", "page.svg", "page.html", "movie.avi",
                             "picture.gif", "picture.webp", "paper.pdf"})
        QVERIFY(fixtures::writeFile(file(QString::fromLatin1(name)), "hello\n"));
    QVERIFY(fixtures::writeFile(file(QStringLiteral("letter.rtf")), "{\\rtf1 hello}"));
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QVERIFY(image.save(file(QStringLiteral("picture.png"))));
    // The link's name has no extension and so says nothing of a PNG. The routing row expects the
    // document to carry the target's name, picture.png.
    QVERIFY(QFile::link(file(QStringLiteral("picture.png")), file(QStringLiteral("picture link"))));
    // No gone.png is written here, so this link dangles from the start.
    QVERIFY(QFile::link(file(QStringLiteral("gone.png")), file(QStringLiteral("broken.png"))));
    // Each of the two links names the other. The first is made before its target exists, which a
    // symbolic link permits.
    QVERIFY(QFile::link(file(QStringLiteral("loop b.txt")), file(QStringLiteral("loop a.txt"))));
    QVERIFY(QFile::link(file(QStringLiteral("loop a.txt")), file(QStringLiteral("loop b.txt"))));

    // Application files outside the application folders, as a download leaves them.
    QVERIFY(m_files.folder(QStringLiteral("Downloads")));
    // Were this entry started, it would run the fixture's recorder on the output file for
    // evil.desktop.
    QVERIFY(fixtures::writeFile(
        file(QStringLiteral("Downloads/evil.desktop")),
        ("[Desktop Entry]\nType=Application\nName=Evil\nExec=" + m_fixture.recorder() + " " +
         m_fixture.outputFile(QStringLiteral("evil.desktop")) + "\n")
            .toUtf8()));
    // The script is executable and would do no more than create its output file: `:` is the
    // shell's empty command and the redirection makes the file.
    QVERIFY(DesktopFixture::writeExecutable(
        file(QStringLiteral("Downloads/evil.AppImage")),
        ("#!/bin/sh\n: > '" + m_fixture.outputFile(QStringLiteral("evil.AppImage")) + "'\n")
            .toUtf8()));
}

void TestOpenRule::init()
{
    m_controller = std::make_unique<QBDocumentController>();
    // PDF and GIF get no class here. The failing PDF test and the GIF row of the availability test
    // rely on that.
    for (const auto &[name, types] : std::initializer_list<std::pair<const char *, QStringList>> {
             {"TextDocument", {"text/plain"}},
             {"MarkdownDocument", {"text/markdown"}},
             {"ImageDocument", {"image/png"}},
             {"MediaPlayerDocument", {"video/x-msvideo"}},
         }) {
        const QString className = QString::fromLatin1(name);
        // The factory captures className by value because it is called when a file opens, after
        // this loop's variable is gone.
        m_controller->registerDocumentClass(className, types, DocumentController::Role::Editor,
                                            [className] {
                                                auto *document = new TestDocument;
                                                // The object name carries the class into
                                                // openedDocuments(), since the documents themselves
                                                // are all of one C++ type, TestDocument.
                                                document->setObjectName(className);
                                                return document;
                                            });
    }
    // The settings object is shared by the whole process, so a key turned on by one row would
    // still be on in the next.
    LHUserDefaults *defaults = LHUserDefaults::standardUserDefaults();
    for (const char *key : AllSettings)
        defaults->setBoolForKey(false, QString::fromLatin1(key));
    m_beeps = 0;
    m_alerts.clear();
    platform::setBeepHandlerForTesting([this] { ++m_beeps; });
    // Alerts are answered with their first button at once, so the tests run without a click.
    // Message and informative text are joined by " / ", which is why an expectation without
    // informative text ends in " / ".
    platform::Alert::setResponder([this](const platform::Alert &alert) {
        m_alerts.append(alert.messageText() + QLatin1String(" / ") + alert.informativeText());
        return int(platform::Alert::FirstButtonReturn);
    });
    // Recordings outlive the row that caused them. Left here, an old one would make hasRecorded()
    // answer yes before the new launch has happened.
    for (const QString &id : QDir(m_fixture.path(QStringLiteral("out"))).entryList(QDir::Files))
        QFile::remove(m_fixture.path(QStringLiteral("out/") + id));
}

void TestOpenRule::cleanup()
{
    // Nothing of this test may open in the next one's controller.
    bool drained = false;
    // Once this block has set the flag, the work queued before it has run as well. QTRY_VERIFY
    // keeps the event loop turning meanwhile, and the wait keeps `drained` alive for the block
    // that refers to it.
    platform::mainQueue().async([&drained] { drained = true; });
    QTRY_VERIFY(drained);
    // Only after the queue is drained, because an open still waiting there would need the
    // controller.
    m_controller.reset();
    // The workspace object is shared too, and the lookups that two tests install refer to those
    // tests' local variables, so they must be gone before another test opens a file.
    RVWorkspaceExtension::sharedWorkspace()->setLookups({});
    platform::setBeepHandlerForTesting({});
    platform::Alert::setResponder({});
}

// Works in two steps: the queue is drained so that pending opens and launches have been carried
// out, then one more program is started and waited for. Its recording is forgotten at the end, so
// the Fence does not turn up in recordedApplications().
void TestOpenRule::passFence()
{
    // Work queued on the main queue before now has run.
    bool drained = false;
    platform::mainQueue().async([&drained] { drained = true; });
    QTRY_VERIFY(drained);
    // Started directly and with no files, so the rule under test has no part in this launch.
    QVERIFY(
        platform::Applications::launch(platform::Applications::applicationForDesktopId(Fence), {}));
    // A separate process has to start and write its recording, so this allows more than the five
    // seconds of a plain QTRY_VERIFY.
    QTRY_VERIFY_WITH_TIMEOUT(m_fixture.hasRecorded(Fence), 20000);
    m_fixture.forgetRecording(Fence);
}

QStringList TestOpenRule::recordedApplications() const
{
    QStringList ids;
    for (const QString &name : QDir(m_fixture.path(QStringLiteral("out"))).entryList(QDir::Files)) {
        // A recording is named after the desktop id with ".args" added, and files with other
        // endings are passed over. Cutting those five characters turns "editor.desktop.args" into
        // "editor.desktop".
        if (name.endsWith(QLatin1String(".args")))
            ids.append(name.chopped(5));
    }
    // Programs may finish in another order than they were started, and the folder lists names its
    // own way. routing() sorts its expected ids likewise, so the lists can be compared whole.
    ids.sort();
    return ids;
}

QStringList TestOpenRule::openedDocuments() const
{
    QStringList opened;
    // The name comes from the document's own URL, so a file opened through a link is listed under
    // whatever the document was given: "ImageDocument=picture.png" for "picture link".
    for (Document *document : m_controller->documents())
        opened.append(document->objectName() + QLatin1Char('=') +
                      QFileInfo(document->fileURL().toLocalFile()).fileName());
    return opened;
}

// A row names the settings it turns on; the others stay off from init(). Document and launch
// expectations are complete lists, so an extra document or program fails the row just as a missing
// one does.
void TestOpenRule::routing_data()
{
    QTest::addColumn<QStringList>("names"); // under the files folder, or "@fixture/…"
    QTest::addColumn<QStringList>("settingsOn");
    QTest::addColumn<QStringList>("expectedDocuments"); // "Class=file name"
    // "desktop id=argument file names" ("tool.desktop=" for none)
    QTest::addColumn<QStringList>("expectedLaunches");
    QTest::addColumn<int>("expectedBeeps");
    QTest::addColumn<QStringList>("expectedAlerts");

    const QString txt = QString::fromLatin1(OpenTxtFilesWithBuiltInEditorKey);
    const QString md = QString::fromLatin1(OpenMarkdownFilesWithBuiltInEditorKey);
    const QString rtf = QString::fromLatin1(OpenRTFFilesWithBuiltInEditorKey);
    const QString png = QString::fromLatin1(OpenPNGFilesWithBuiltInEditorKey);
    const QString avi = QString::fromLatin1(OpenAVIFilesWithBuiltInEditorKey);
    const QStringList none;

    // Markdown counts as a kind of plain text in the MIME database, yet it has a setting of its
    // own. That one decides, so the text setting must not claim notes.md.
    QTest::newRow("Markdown, text on, Markdown off: its application")
        << QStringList {"notes.md"} << QStringList {txt} << none
        << QStringList {"editor.desktop=notes.md"} << 0 << none;
    QTest::newRow("Markdown, text off, Markdown on: Markdown document")
        << QStringList {"notes.md"} << QStringList {md} << QStringList {"MarkdownDocument=notes.md"}
        << none << 0 << none;
    QTest::newRow("plain text, text on: text document")
        << QStringList {"notes.txt"} << QStringList {txt} << QStringList {"TextDocument=notes.txt"}
        << none << 0 << none;
    // Two other kinds are on, to show that RTF goes by its own setting and not by whether some
    // built-in kind is on.
    QTest::newRow("RTF, RTF off: its application")
        << QStringList {"letter.rtf"} << QStringList {png, md} << none
        << QStringList {"editor.desktop=letter.rtf"} << 0 << none;
    QTest::newRow("link to a PNG, PNG on: image document of the target")
        << QStringList {"picture link"} << QStringList {png}
        << QStringList {"ImageDocument=picture.png"} << none << 0 << none;
    // The bad link in the middle must not stop the list: it costs one beep and one alert, and the
    // files before and after it still open, in their order.
    QTest::newRow("second of three is a dangling link")
        << QStringList {"notes.txt", "broken.png", "picture.png"} << QStringList {txt, png}
        << QStringList {"TextDocument=notes.txt", "ImageDocument=picture.png"} << none << 1
        << QStringList {"The file “broken.png” couldn't be opened because the item it links to "
                        "doesn't exist. / "};
    // The text setting is on and the name ends in ".txt", yet no document may open, because the
    // links reach no file.
    QTest::newRow("links in a circle")
        << QStringList {"loop a.txt"} << QStringList {txt} << none << none << 1
        << QStringList {"The file “loop a.txt” couldn't be opened because its links lead in a "
                        "circle. / "};
    QTest::newRow("preferred is this program: the first other application")
        << QStringList {"picture.gif"} << none << none << QStringList {"viewer.desktop=picture.gif"}
        << 0 << none;
    // With no other application for WebP the file does go to this program's entry, which in the
    // fixture leaves a recording like the others.
    QTest::newRow("preferred is this program and no other: this program")
        << QStringList {"picture.webp"} << none << none
        << QStringList {Own + QStringLiteral("=picture.webp")} << 0 << none;
    // Here the entry is itself the thing opened. In the row above the same entry was started,
    // because there it was the application for a file.
    QTest::newRow("this program's desktop entry: refused with an alert")
        << QStringList {"@fixture/system/applications/" + Own} << none << none << none << 1
        << QStringList {"Can't Launch Myself / We are already running."};
    // The folder makes the difference to the next row: tool.desktop lies in the fixture's
    // applications folder, evil.desktop in Downloads. Nothing follows the "=", so the program must
    // be started without arguments.
    QTest::newRow("installed desktop entry: launched")
        << QStringList {"@fixture/system/applications/" + Tool} << none << none
        << QStringList {"tool.desktop="} << 0 << none;
    // Both downloads are refused with a beep alone; unlike this program's own entry they bring no
    // alert.
    QTest::newRow("downloaded desktop entry: not started")
        << QStringList {"Downloads/evil.desktop"} << none << none << none << 1 << none;
    QTest::newRow("downloaded AppImage: not started")
        << QStringList {"Downloads/evil.AppImage"} << none << none << none << 1 << none;
    // An empty list is no error: no beep, even with settings on.
    QTest::newRow("nothing") << QStringList {} << QStringList {txt, png} << none << none << 0
                             << none;
    // The MIME database files these under text/plain; the text setting must not take them.
    QTest::newRow("SVG, text on, SVG off: its application")
        << QStringList {"page.svg"} << QStringList {txt} << none
        << QStringList {"editor.desktop=page.svg"} << 0 << none;
    QTest::newRow("RTF, RTF off, text on: its application")
        << QStringList {"letter.rtf"} << QStringList {txt} << none
        << QStringList {"editor.desktop=letter.rtf"} << 0 << none;
    // AllSettings has no key for HTML, so there is nothing that could send page.html to a built-in
    // document.
    QTest::newRow("HTML, text on: its application")
        << QStringList {"page.html"} << QStringList {txt} << none
        << QStringList {"editor.desktop=page.html"} << 0 << none;
    QTest::newRow("AVI, AVI on: media document")
        << QStringList {"movie.avi"} << QStringList {avi}
        << QStringList {"MediaPlayerDocument=movie.avi"} << none << 0 << none;
}

// Turns on the row's settings, opens its files in one call and waits for the expected results. The
// exact comparisons come after the fence, when a launch or document too many has had its time to
// appear.
void TestOpenRule::routing()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, settingsOn);
    QFETCH(QStringList, expectedDocuments);
    QFETCH(QStringList, expectedLaunches);
    QFETCH(int, expectedBeeps);
    QFETCH(QStringList, expectedAlerts);

    for (const QString &key : settingsOn)
        LHUserDefaults::standardUserDefaults()->setBoolForKey(true, key);
    QList<QUrl> urls;
    for (const QString &name : names) {
        // "@fixture/" is nine characters, so "@fixture/system/applications/tool.desktop" becomes
        // "system/applications/tool.desktop" below the fixture's root. Other names lie in the
        // files folder.
        urls.append(QUrl::fromLocalFile(name.startsWith(QLatin1String("@fixture/"))
                                            ? m_fixture.path(name.mid(9))
                                            : file(name)));
    }

    RVWorkspaceExtension::sharedWorkspace()->openURLsWithPreferredAppForEachURL(urls);

    QStringList expectedIds;
    for (const QString &launch : expectedLaunches)
        expectedIds.append(launch.section(QLatin1Char('='), 0, 0));
    expectedIds.sort();
    for (const QString &id : std::as_const(expectedIds))
        QTRY_VERIFY_WITH_TIMEOUT(m_fixture.hasRecorded(id), 20000);
    // Waits for the number alone and passes at once where no document is expected; the names are
    // compared after the fence.
    QTRY_COMPARE(openedDocuments().size(), expectedDocuments.size());
    passFence();

    QCOMPARE(openedDocuments(), expectedDocuments);
    QCOMPARE(recordedApplications(), expectedIds);
    for (const QString &launch : expectedLaunches) {
        QStringList expectedArguments;
        // The part after the first "=": "viewer.desktop=picture.gif" expects the full path of
        // picture.gif as the one argument, while "tool.desktop=" gives an empty string and so an
        // empty argument list.
        const QString files = launch.section(QLatin1Char('='), 1);
        if (!files.isEmpty())
            expectedArguments.append(file(files));
        QCOMPARE(m_fixture.arguments(launch.section(QLatin1Char('='), 0, 0)), expectedArguments);
    }
    QCOMPARE(m_beeps, expectedBeeps);
    QCOMPARE(m_alerts, expectedAlerts);
}

// The name holds spaces, both kinds of quotes, a semicolon and two forms of command substitution.
// A shell between the rule and the program would split it or run the `touch`; the recorder must
// instead see one argument equal to the path.
void TestOpenRule::oddNameReachesTheApplicationAsOneArgument()
{
    const QString name = QStringLiteral("it's \"quoted\"; $(touch pwned) `x`.txt");
    QVERIFY(fixtures::writeFile(file(name), "text\n"));
    RVWorkspaceExtension::sharedWorkspace()->openURLsWithPreferredAppForEachURL(
        {QUrl::fromLocalFile(file(name))});
    QTRY_VERIFY_WITH_TIMEOUT(m_fixture.hasRecorded(Editor), 20000);
    QCOMPARE(m_fixture.arguments(Editor), QStringList {file(name)});
    // A relative `touch pwned` writes to the working folder of whichever process ran it, so both
    // the fixture's and this test's are looked at.
    QVERIFY(!QFileInfo::exists(m_fixture.workFolder() + QStringLiteral("/pwned")));
    QVERIFY(!QFileInfo::exists(QDir::currentPath() + QStringLiteral("/pwned")));
}

void TestOpenRule::builtInOpenHappensAfterTheCallReturns()
{
    LHUserDefaults::standardUserDefaults()->setBoolForKey(
        true, QString::fromLatin1(OpenTxtFilesWithBuiltInEditorKey));
    RVWorkspaceExtension::sharedWorkspace()->openURLsWithPreferredAppForEachURL(
        {QUrl::fromLocalFile(file(QStringLiteral("notes.txt")))});
    // The event loop has not turned since the call, so an open put off until later cannot have
    // happened. A document here would mean that it was opened inside the call.
    QVERIFY(m_controller->documents().isEmpty());
    QTRY_COMPARE(openedDocuments(), QStringList {"TextDocument=notes.txt"});
    // Opening it again brings the open document forward instead of making a second one.
    RVWorkspaceExtension::sharedWorkspace()->openFileWithBuiltInDocumentEditorUsingFileURL(
        QUrl::fromLocalFile(file(QStringLiteral("notes.txt"))));
    // Gives the second open its turn. Without it the comparison could pass before that open had
    // run.
    passFence();
    QCOMPARE(openedDocuments(), QStringList {"TextDocument=notes.txt"});
    QCOMPARE(m_beeps, 0);
}

void TestOpenRule::kindWithoutDocumentClassBeepsAndShowsTheControllerError()
{
    // No class reads PDF here, yet its setting sends it to the controller.
    LHUserDefaults::standardUserDefaults()->setBoolForKey(
        true, QString::fromLatin1(OpenPDFFilesWithBuiltInEditorKey));
    RVWorkspaceExtension::sharedWorkspace()->openURLsWithPreferredAppForEachURL(
        {QUrl::fromLocalFile(file(QStringLiteral("paper.pdf")))});
    // The failure is put off like a successful open: nothing is heard until the event loop runs.
    QCOMPARE(m_beeps, 0);
    QTRY_COMPARE(m_beeps, 1);
    // Compared without a wait, so the alert must already be there once the beep has been counted.
    QCOMPARE(m_alerts,
             QStringList {"The file “paper.pdf” couldn't be opened because it isn't in the correct "
                          "format. / "});
    QCOMPARE(openedDocuments(), QStringList {});
    passFence();
    // A built-in open that fails is not handed on to an application.
    QCOMPARE(recordedApplications(), QStringList {});
}

void TestOpenRule::builtInEditorAvailabilityIgnoresTheSettings_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("available");
    QTest::newRow("PNG with its setting off") << "picture.png" << true;
    QTest::newRow("text") << "notes.txt" << true;
    // No class reads GIF in init(), so there is no editor to offer, although applications for GIF
    // exist.
    QTest::newRow("no class for GIF") << "picture.gif" << false;
    // The link leads to a PNG, for which there is a class, but the expected answer is no: unlike
    // opening, this question does not take the link's target into account.
    QTest::newRow("no extension") << "picture link" << false;
}

void TestOpenRule::builtInEditorAvailabilityIgnoresTheSettings()
{
    QFETCH(QString, name);
    QFETCH(bool, available);
    // init() has turned the settings off, so the rows that expect yes show that the answer depends
    // on the registered classes. The URL and path forms must agree.
    RVWorkspaceExtension *workspace = RVWorkspaceExtension::sharedWorkspace();
    QCOMPARE(workspace->isBuiltInEditorAvailableForFileURL(QUrl::fromLocalFile(file(name))),
             available);
    QCOMPARE(workspace->isBuiltInEditorAvailableForFilePath(file(name)), available);
}

void TestOpenRule::previewWindowOpenButtonFollowsTheRule()
{
    // The window hands its URLs to this hook, here wired to the same rule the other tests call.
    // The hook is static and would outlast this test, so it is cleared at the end.
    RVFilePreviewWindowController::setOpenRule([](const QList<QUrl> &urls) {
        RVWorkspaceExtension::sharedWorkspace()->openURLsWithPreferredAppForEachURL(urls);
    });
    LHUserDefaults::standardUserDefaults()->setBoolForKey(
        true, QString::fromLatin1(OpenPNGFilesWithBuiltInEditorKey));
    RVFilePreviewWindowController preview(QUrl::fromLocalFile(file(QStringLiteral("picture.png"))));
    preview.showWindow();
    QPushButton *open = nullptr;
    // The button is found by its label; without a match `open` stays null and the check below ends
    // the test before it is used.
    for (QPushButton *button : preview.window()->findChildren<QPushButton *>()) {
        if (button->text() == QLatin1String("Open"))
            open = button;
    }
    QVERIFY(open);
    // click() does nothing on a disabled button, so the test waits until the window has enabled
    // it.
    QTRY_VERIFY(open->isEnabled());
    open->click();
    QTRY_COMPARE(openedDocuments(), QStringList {"ImageDocument=picture.png"});
    passFence();
    QCOMPARE(recordedApplications(), QStringList {});
    RVFilePreviewWindowController::setOpenRule({});
}

void TestOpenRule::eachFactIsLookedUpOncePerFile_data()
{
    QTest::addColumn<QString>("name"); // under the files folder, or "@fixture/…"
    QTest::addColumn<QStringList>("settingsOn");
    QTest::addColumn<QString>("expectedLaunch"); // desktop id, or empty for a document
    // 0 where the rule can decide without an application, 1 where it needs one. The type lookup is
    // expected once in every row.
    QTest::addColumn<int>("applicationLookups");

    const QString txt = QString::fromLatin1(OpenTxtFilesWithBuiltInEditorKey);
    const QString png = QString::fromLatin1(OpenPNGFilesWithBuiltInEditorKey);
    QTest::newRow("a kind's document: no application asked for")
        << "picture.png" << QStringList {txt, png} << QString() << 0;
    QTest::newRow("Markdown past the text step to its application")
        << "notes.md" << QStringList {txt} << Editor << 1;
    QTest::newRow("no kind on: the preferred application")
        << "letter.rtf" << QStringList {} << Editor << 1;
    // Passing over this program in favour of Viewer must not cost a second lookup.
    QTest::newRow("preferred is this program: the first other one")
        << "picture.gif" << QStringList {} << Viewer << 1;
    QTest::newRow("an installed desktop entry: launched, no application asked for")
        << "@fixture/system/applications/" + Tool << QStringList {} << Tool << 0;
}

void TestOpenRule::eachFactIsLookedUpOncePerFile()
{
    QFETCH(QString, name);
    QFETCH(QStringList, settingsOn);
    QFETCH(QString, expectedLaunch);
    QFETCH(int, applicationLookups);

    for (const QString &key : settingsOn)
        LHUserDefaults::standardUserDefaults()->setBoolForKey(true, key);
    // The standard lookups, counted.
    QList<QUrl> typesAsked;
    QList<QUrl> applicationsAsked;
    // Fetched before the counting versions are installed, so that these pass each question on to
    // the real lookups.
    const RVWorkspaceExtension::Lookups standard = RVWorkspaceExtension::standardLookups();
    RVWorkspaceExtension::sharedWorkspace()->setLookups({[&](const QUrl &url) {
                                                             typesAsked.append(url);
                                                             return standard.typeForName(url);
                                                         },
                                                         [&](const QUrl &url) {
                                                             applicationsAsked.append(url);
                                                             return standard.applicationForFile(
                                                                 url);
                                                         }});
    const QUrl url = QUrl::fromLocalFile(
        name.startsWith(QLatin1String("@fixture/")) ? m_fixture.path(name.mid(9)) : file(name));

    RVWorkspaceExtension::sharedWorkspace()->openURLsWithPreferredAppForEachURL({url});

    // Checked without a wait: the lookups must be done when the call returns, even though the
    // document opens later. Comparing whole lists catches a second question as well as one about
    // another URL.
    QCOMPARE(typesAsked, QList<QUrl> {url});
    // The list holds the URL `applicationLookups` times: empty for 0, one entry for 1.
    QCOMPARE(applicationsAsked, QList<QUrl>(applicationLookups, url));
    // The answers still send the file where the rule always sent it.
    if (expectedLaunch.isEmpty())
        QTRY_COMPARE(openedDocuments().size(), 1);
    else
        QTRY_VERIFY_WITH_TIMEOUT(m_fixture.hasRecorded(expectedLaunch), 20000);
    passFence();
    QCOMPARE(recordedApplications(),
             expectedLaunch.isEmpty() ? QStringList() : QStringList {expectedLaunch});
}

void TestOpenRule::routesByTheFactsLookedUp()
{
    // Answers unlike the files' own: a rule that looked anything up again would route by those.
    LHUserDefaults::standardUserDefaults()->setBoolForKey(
        true, QString::fromLatin1(OpenPNGFilesWithBuiltInEditorKey));
    const QUrl notes = QUrl::fromLocalFile(file(QStringLiteral("notes.txt")));
    const QUrl letter = QUrl::fromLocalFile(file(QStringLiteral("letter.rtf")));
    const RVWorkspaceExtension::Lookups standard = RVWorkspaceExtension::standardLookups();
    // notes.txt is reported as a PNG, whose setting is on, so it must reach a built-in document
    // although the text setting is off. letter.rtf keeps its type but is given Paint, where a
    // lookup of its own would have found the Editor.
    RVWorkspaceExtension::sharedWorkspace()->setLookups(
        {[&](const QUrl &url) {
             return url == notes ? QStringLiteral("image/png") : standard.typeForName(url);
         },
         [](const QUrl &) { return platform::Applications::applicationForDesktopId(Paint); }});

    RVWorkspaceExtension::sharedWorkspace()->openURLsWithPreferredAppForEachURL({notes, letter});

    // Only the PNG kind is on: the text file reached a built-in document (whose class the
    // controller picks by the file itself) by the answer alone.
    QTRY_COMPARE(openedDocuments(), QStringList {"TextDocument=notes.txt"});
    QTRY_VERIFY_WITH_TIMEOUT(m_fixture.hasRecorded(Paint), 20000);
    passFence();
    // The Editor in this list would mean that an application had been looked up afresh.
    QCOMPARE(recordedApplications(), QStringList {Paint});
    QCOMPARE(m_fixture.arguments(Paint), QStringList {file(QStringLiteral("letter.rtf"))});
}

QTEST_MAIN(TestOpenRule)
#include "tst_openrule.moc"
