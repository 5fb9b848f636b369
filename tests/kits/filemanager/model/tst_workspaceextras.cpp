/*
 * Checks which applications are offered for files, what a selection of files has in common, and
 * what the clipboard offers for pasting. initTestCase() builds a small desktop once, with made-up
 * applications, their associations and a folder of sample files, and the tests read from it. The
 * data rows name files by short names, which url() and urls() turn into URLs before the helpers
 * see them. The expected lists depend on the order of the associations set up there, so a change
 * to those has to be carried into the rows.
 */
#include "filemanager/model/WorkspaceExtras.h"

#include "platform/desktop/Clipboard.h"

#include "support/DesktopFixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QStandardPaths>
#include <QTest>

using platform::ApplicationInfo;

class TestWorkspaceExtras : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void preferredApplication_data();
    void preferredApplication();
    void applicationsForFile_data();
    void applicationsForFile();
    void commonApplications_data();
    void commonApplications();
    void hasCommonApplications_data();
    void hasCommonApplications();
    void sameDefaultApplication_data();
    void sameDefaultApplication();
    void aliasesReplacedByTheirTargets();
    void browserAndOwnEntry();
    void selectionTests_data();
    void selectionTests();
    void pasteOffersOnlyFilesThatStillExist();

private:
    QUrl url(const QString &name) const;
    QList<QUrl> urls(const QStringList &names) const;

    // The made-up applications stand in m_fixture and the files to open in m_files. Both are
    // filled once for the whole run, so a test must not change files that others use; the paste
    // test makes its own before deleting them.
    DesktopFixture m_fixture;
    fixtures::TestFolder m_files;
};

QUrl TestWorkspaceExtras::url(const QString &name) const
{
    if (name.contains(QLatin1Char(':')))
        return QUrl(name);
    return m_files.url(name);
}

QList<QUrl> TestWorkspaceExtras::urls(const QStringList &names) const
{
    QList<QUrl> result;
    for (const QString &name : names)
        result.append(url(name));
    return result;
}

void TestWorkspaceExtras::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_fixture.isValid());
    QVERIFY(m_files.isValid());
    m_fixture.exportEnvironment();

    const QString text = QStringLiteral("text/plain");
    const QString png = QStringLiteral("image/png");
    const QString entry = QStringLiteral("application/x-desktop");
    const QString https = QStringLiteral("x-scheme-handler/https");
    // This id is put in the middle of both association lists below, so the tests see whether it is
    // taken out without disturbing the order around it.
    const QString own = QString::fromLatin1(platform::OwnDesktopId);
    m_fixture.addApplication(QStringLiteral("editor.desktop"), QStringLiteral("Editor"), {text});
    m_fixture.addApplication(QStringLiteral("multi.desktop"), QStringLiteral("Multi"), {text, png});
    m_fixture.addApplication(QStringLiteral("viewer.desktop"), QStringLiteral("Viewer"),
                             {text, png});
    m_fixture.addApplication(QStringLiteral("paint.desktop"), QStringLiteral("Paint"), {png});
    m_fixture.addApplication(QStringLiteral("browser.desktop"), QStringLiteral("Browser"), {https});
    m_fixture.addApplication(QStringLiteral("entries.desktop"), QStringLiteral("Entries"), {entry});
    m_fixture.addApplication(QStringLiteral("folders.desktop"), QStringLiteral("Folders"),
                             {QStringLiteral("inode/directory")});
    // This program opens both types; no list may offer it.
    m_fixture.addApplication(own, QStringLiteral("Quillbox"), {text, png});
    // The program's second id declares the text type too but stands in no association list; the
    // expected lists leave it out as well.
    m_fixture.addApplication(QString::fromLatin1(platform::OwnBundleDesktopId),
                             QStringLiteral("Quillbox"), {text});
    // The two types list their shared applications in opposite orders.
    m_fixture.setAssociations({{text, QStringLiteral("editor.desktop")},
                               {png, QStringLiteral("paint.desktop")},
                               {entry, QStringLiteral("entries.desktop")},
                               {https, QStringLiteral("browser.desktop")}},
                              {{text,
                                {QStringLiteral("editor.desktop"), QStringLiteral("multi.desktop"),
                                 own, QStringLiteral("viewer.desktop")}},
                               {png,
                                {QStringLiteral("paint.desktop"), QStringLiteral("viewer.desktop"),
                                 own, QStringLiteral("multi.desktop")}}});
    // Comes after all entries and associations are written, so that the databases are made from
    // the full set.
    QVERIFY(m_fixture.updateDatabases());

    for (const char *name :
         {"notes.txt", "other notes.txt", "report.docx", "unknown.qbnotype", "unknown2.qbnotype"})
        QVERIFY(fixtures::writeFile(m_files.path(QString::fromLatin1(name)), "hello\n"));
    // A new QImage has undefined pixels, hence the fill before saving.
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QVERIFY(image.save(m_files.path(QStringLiteral("picture.png"))));
    // An empty zip archive: its end record alone.
    for (const char *name : {"archive.zip", "archive2.zip"})
        QVERIFY(fixtures::writeFile(m_files.path(QString::fromLatin1(name)),
                                    QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0')));
    // A link entry with a web address, to be opened by the browser and not by the program for
    // desktop entries.
    QVERIFY(fixtures::writeFile(m_files.path(QStringLiteral("site.desktop")),
                                "[Desktop Entry]\nType=Link\nName=Example\n"
                                "URL=https://example.org/page\n"));
    // The same kind of entry but with a file URL, so it is no web location.
    QVERIFY(fixtures::writeFile(m_files.path(QStringLiteral("place.desktop")),
                                "[Desktop Entry]\nType=Link\nName=Here\nURL=file:///tmp/\n"));
    QVERIFY(fixtures::writeFile(m_files.path(QStringLiteral("tool.desktop")),
                                "[Desktop Entry]\nType=Application\nName=Tool\nExec=true\n"));
    // The link keys stand in another group than the entry's own.
    QVERIFY(fixtures::writeFile(m_files.path(QStringLiteral("grouped.desktop")),
                                "[Desktop Entry]\nType=Application\nName=Tool\nExec=true\n"
                                "[Desktop Action web]\nType=Link\nURL=https://example.org/\n"));
    QVERIFY(m_files.folder(QStringLiteral("folder")));
    QVERIFY(m_files.folder(QStringLiteral("folder2")));
    QVERIFY(m_files.folder(QStringLiteral("package.rtfd")));
    // A link named as an image that leads to a text file.
    QVERIFY(QFile::link(m_files.path(QStringLiteral("notes.txt")),
                        m_files.path(QStringLiteral("notes link.png"))));
    // Leads to a folder, for the tests that must tell a link from the folder behind it.
    QVERIFY(QFile::link(m_files.path(QStringLiteral("folder")),
                        m_files.path(QStringLiteral("folder link"))));
    // gone.txt is not created, so this link leads nowhere.
    QVERIFY(QFile::link(m_files.path(QStringLiteral("gone.txt")),
                        m_files.path(QStringLiteral("dangling.png"))));
}

void TestWorkspaceExtras::preferredApplication_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("text file") << "notes.txt"
                               << "editor.desktop";
    QTest::newRow("image") << "picture.png"
                           << "paint.desktop";
    // The target decides and not the link's name: notes link.png leads to notes.txt and so to the
    // editor, where its own extension would give paint.desktop.
    QTest::newRow("alias to a text file, named as an image") << "notes link.png"
                                                             << "editor.desktop";
    // By its file type this would go to entries.desktop; the https address inside sends it to the
    // browser.
    QTest::newRow("saved web location") << "site.desktop"
                                        << "browser.desktop";
    QTest::newRow("link to a local place") << "place.desktop"
                                           << "entries.desktop";
    QTest::newRow("application entry") << "tool.desktop"
                                       << "entries.desktop";
    // Type=Link and a web address do occur in this file, but under an action's group. Reading the
    // keys without regard to their group would pick the browser.
    QTest::newRow("link keys of another group") << "grouped.desktop"
                                                << "entries.desktop";
    // With no application the result has an empty desktopId, which equals the null string given
    // here.
    QTest::newRow("type nobody opens") << "archive.zip" << QString();
    QTest::newRow("folder") << "folder/"
                            << "folders.desktop";
    QTest::newRow("web address") << "https://example.org/"
                                 << "browser.desktop";
}

void TestWorkspaceExtras::preferredApplication()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(preferredApplicationForFileURL(url(name)).desktopId, expected);
}

void TestWorkspaceExtras::applicationsForFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("expected");
    // The text list is editor, multi, this program, viewer. This program drops out and the others
    // keep their order.
    QTest::newRow("text file, without this program")
        << "notes.txt" << QStringList {"editor.desktop", "multi.desktop", "viewer.desktop"};
    QTest::newRow("alias to a text file")
        << "notes link.png" << QStringList {"editor.desktop", "multi.desktop", "viewer.desktop"};
    // The image list puts viewer before multi, the other way round than for text, so the order has
    // to come from the file's type.
    QTest::newRow("image, without this program")
        << "picture.png" << QStringList {"paint.desktop", "viewer.desktop", "multi.desktop"};
    QTest::newRow("type nobody opens") << "archive.zip" << QStringList();
}

void TestWorkspaceExtras::applicationsForFile()
{
    QFETCH(QString, name);
    QFETCH(QStringList, expected);
    QCOMPARE(DesktopFixture::desktopIds(applicationURLsForFileURL(url(name))), expected);
}

void TestWorkspaceExtras::commonApplications_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("expected");
    const QStringList textApps {"editor.desktop", "multi.desktop", "viewer.desktop"};
    QTest::newRow("none") << QStringList() << QStringList();
    QTest::newRow("one") << QStringList {"picture.png"}
                         << QStringList {"paint.desktop", "viewer.desktop", "multi.desktop"};
    QTest::newRow("same type") << QStringList {"notes.txt", "other notes.txt"} << textApps;
    // Text offers editor, multi, viewer and image offers paint, viewer, multi. Only multi and
    // viewer are in both, and the first file's list gives their order.
    QTest::newRow("text first orders by the text list")
        << QStringList {"notes.txt", "picture.png"}
        << QStringList {"multi.desktop", "viewer.desktop"};
    // Two of the three files are text, yet the first one is the image, and the first one sets the
    // order.
    QTest::newRow("image first orders by the image list")
        << QStringList {"picture.png", "notes.txt", "other notes.txt"}
        << QStringList {"viewer.desktop", "multi.desktop"};
    QTest::newRow("alias counts as its target")
        << QStringList {"notes.txt", "notes link.png"} << textApps;
    // Multi and viewer open the first two files, but one file without any application empties the
    // result.
    QTest::newRow("one file nobody opens")
        << QStringList {"notes.txt", "picture.png", "archive.zip"} << QStringList();
}

void TestWorkspaceExtras::commonApplications()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, expected);
    QCOMPARE(DesktopFixture::desktopIds(commonApplicationURLsCapableOfOpeningFileURLs(urls(names))),
             expected);
}

void TestWorkspaceExtras::hasCommonApplications_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<bool>("expected");
    // With no files there is nothing to open, so the answer is no.
    QTest::newRow("none") << QStringList() << false;
    QTest::newRow("one") << QStringList {"notes.txt"} << true;
    QTest::newRow("text and image") << QStringList {"notes.txt", "picture.png"} << true;
    QTest::newRow("text and a type nobody opens")
        << QStringList {"notes.txt", "archive.zip"} << false;
    // An Open With list would be empty for these.
    QTest::newRow("one file nobody opens") << QStringList {"archive.zip"} << false;
    // Sharing a type is not enough; some application has to open it.
    QTest::newRow("same type nobody opens") << QStringList {"archive.zip", "archive2.zip"} << false;
    // The unknown extension is passed over and the other two files decide. This differs from
    // archive.zip above, whose type is known but has no application, and which turns the answer to
    // no.
    QTest::newRow("extension without a type is left out")
        << QStringList {"notes.txt", "unknown.qbnotype", "picture.png"} << true;
    // Once both are passed over no file is left, and the answer is no, as for an empty selection.
    QTest::newRow("only extensions without a type")
        << QStringList {"unknown.qbnotype", "unknown2.qbnotype"} << false;
}

void TestWorkspaceExtras::hasCommonApplications()
{
    QFETCH(QStringList, names);
    QFETCH(bool, expected);
    QCOMPARE(hasCommonApplicationURLsCapableOfOpeningFileURLs(urls(names)), expected);
}

void TestWorkspaceExtras::sameDefaultApplication_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<bool>("expected");
    QTest::newRow("none") << QStringList() << false;
    QTest::newRow("same type") << QStringList {"notes.txt", "other notes.txt"} << true;
    QTest::newRow("different defaults") << QStringList {"notes.txt", "picture.png"} << false;
    QTest::newRow("alias counts as its target")
        << QStringList {"notes link.png", "notes.txt"} << true;
    // The two archives agree only in having no application, and that does not count as the same
    // one.
    QTest::newRow("first has no application")
        << QStringList {"archive.zip", "archive2.zip"} << false;
    // The first two agree, so the files have to be checked to the end.
    QTest::newRow("last differs") << QStringList {"notes.txt", "other notes.txt", "archive.zip"}
                                  << false;
}

void TestWorkspaceExtras::sameDefaultApplication()
{
    QFETCH(QStringList, names);
    QFETCH(bool, expected);
    QCOMPARE(doAllFilesOpenInTheSameApplicationByDefault(urls(names)), expected);
}

void TestWorkspaceExtras::aliasesReplacedByTheirTargets()
{
    const QList<QUrl> validated = validatedFileURLsIfNecessaryForPossibleDirtyAliasURLs(
        urls({"notes link.png", "dangling.png", "picture.png", "folder link"}));
    // The result keeps the length and order of the input. Links that work give way to their
    // targets, the one to a folder gaining its slash, while a dangling link stays in the list as
    // it was, and so does an ordinary file.
    QCOMPARE(validated, urls({"notes.txt", "dangling.png", "picture.png", "folder/"}));
}

void TestWorkspaceExtras::browserAndOwnEntry()
{
    QCOMPARE(defaultWebBrowsersApplicationURL().desktopId, QStringLiteral("browser.desktop"));
    // The running program answers with its bundle id, not with the other id that stands in the
    // association lists.
    QCOMPARE(URLForCurrentApplicationWeAreIn().desktopId,
             QString::fromLatin1(platform::OwnBundleDesktopId));
    // A null application and the process id -1 both say that there is no Finder here.
    QVERIFY(finderApplication().isNull());
    QCOMPARE(findersProcessIdentifier(), qint64(-1));
}

void TestWorkspaceExtras::selectionTests_data()
{
    QTest::addColumn<QString>("test");
    QTest::addColumn<QStringList>("names");
    // A number, so that one column serves the yes or no tests, as 1 or 0, and the count of
    // folders.
    QTest::addColumn<qint64>("expected");
    const QString allFolders = QStringLiteral("all folders");
    const QString someFolder = QStringLiteral("one folder");
    const QString someAlias = QStringLiteral("one alias");
    const QString folderCount = QStringLiteral("folder count");
    const QString compressible = QStringLiteral("all compressible");
    const QStringList mixed {"folder/", "package.rtfd/", "notes.txt", "folder2/", "folder link"};

    // An empty selection is not "all folders", though no file in it speaks against that; the
    // compressible test below has the same rule.
    QTest::newRow("all folders: none") << allFolders << QStringList() << qint64(0);
    QTest::newRow("all folders: yes")
        << allFolders << QStringList {"folder/", "folder2/"} << qint64(1);
    QTest::newRow("all folders: a package")
        << allFolders << QStringList {"folder/", "package.rtfd/"} << qint64(0);
    // An alias is judged as the link it is and not as the folder it leads to.
    QTest::newRow("all folders: an alias to a folder")
        << allFolders << QStringList {"folder/", "folder link"} << qint64(0);
    QTest::newRow("one folder: none") << someFolder << QStringList() << qint64(0);
    QTest::newRow("one folder: package and file")
        << someFolder << QStringList {"package.rtfd/", "notes.txt"} << qint64(0);
    QTest::newRow("one folder: last")
        << someFolder << QStringList {"notes.txt", "folder/"} << qint64(1);
    QTest::newRow("one alias: none")
        << someAlias << QStringList {"notes.txt", "folder/"} << qint64(0);
    // A link counts as an alias even when its target is missing.
    QTest::newRow("one alias: dangling")
        << someAlias << QStringList {"notes.txt", "dangling.png"} << qint64(1);
    // Of the five, folder/ and folder2/ count. The package, the text file and the alias to a
    // folder do not, which makes 2.
    QTest::newRow("folder count") << folderCount << mixed << qint64(2);
    QTest::newRow("compressible: none") << compressible << QStringList() << qint64(0);
    QTest::newRow("compressible: text and word document")
        << compressible << QStringList {"notes.txt", "report.docx"} << qint64(1);
    QTest::newRow("compressible: an archive")
        << compressible << QStringList {"notes.txt", "archive.zip"} << qint64(0);
}

void TestWorkspaceExtras::selectionTests()
{
    QFETCH(QString, test);
    QFETCH(QStringList, names);
    QFETCH(qint64, expected);
    const QList<QUrl> selection = urls(names);
    // No test gives -1, so a row whose test name matches no branch below fails instead of passing
    // by chance.
    qint64 result = -1;
    if (test == QLatin1String("all folders"))
        result = areAllFilesDirectoriesButNotPackages(selection);
    else if (test == QLatin1String("one folder"))
        result = atleastOneFileURLIsDirectoryButNotAPackage(selection);
    else if (test == QLatin1String("one alias"))
        result = atleastOneFileURLIsAlias(selection);
    else if (test == QLatin1String("folder count"))
        result = numberOfFileURLsThatAreDirectoriesButNotPackages(selection);
    else if (test == QLatin1String("all compressible"))
        result = canAllFilesBeCompressed(selection);
    QCOMPARE(result, expected);
}

void TestWorkspaceExtras::pasteOffersOnlyFilesThatStillExist()
{
    const QString deletedPath = m_files.path(QStringLiteral("copied then deleted.txt"));
    QVERIFY(fixtures::writeFile(deletedPath, "x"));
    const QList<QUrl> copied {url(QStringLiteral("picture.png")), QUrl::fromLocalFile(deletedPath),
                              url(QStringLiteral("folder/")), url(QStringLiteral("notes.txt"))};
    // Copied while all four exist. The one deleted next is still named on the clipboard, so the
    // helpers have to look at the disk when asked.
    platform::Clipboard::general()->writeFileURLs(copied);
    QVERIFY(QFile::remove(deletedPath));
    QVERIFY(hasFilesAvailableForPaste());
    // 4 copied less 1 deleted makes 3, and the list below shows that the others keep their order.
    QCOMPARE(numberOfFilesAvailableForPaste(), qint64(3));
    QCOMPARE(filesURLsAvailableForPaste(), urls({"picture.png", "folder/", "notes.txt"}));

    const QString alsoDeleted = m_files.path(QStringLiteral("also deleted.txt"));
    QVERIFY(fixtures::writeFile(alsoDeleted, "x"));
    // The clipboard is not empty now, but the only file it names is gone by the time of the
    // checks, so all three have to answer as if there were none.
    platform::Clipboard::general()->writeFileURLs({QUrl::fromLocalFile(alsoDeleted)});
    QVERIFY(QFile::remove(alsoDeleted));
    QVERIFY(!hasFilesAvailableForPaste());
    QCOMPARE(numberOfFilesAvailableForPaste(), qint64(0));
    QVERIFY(filesURLsAvailableForPaste().isEmpty());

    // Web addresses are no files to paste.
    auto *data = new QMimeData;
    data->setUrls({QUrl(QStringLiteral("https://example.org/"))});
    // The clipboard takes ownership of the data, so they are not deleted here.
    QGuiApplication::clipboard()->setMimeData(data);
    QVERIFY(!hasFilesAvailableForPaste());
}

// The clipboard needs a QGuiApplication, which QTEST_GUILESS_MAIN would not create.
QTEST_MAIN(TestWorkspaceExtras)
#include "tst_workspaceextras.moc"
