/*
 * Checks application lookup by MIME type, URI scheme, file and desktop id, and the launching of
 * files with the application found. initTestCase installs a set of desktop entries, their
 * associations and one program that cannot start; the other tests rely on that one setup, so
 * changing an entry there changes what several of them expect. Lookup tests compare desktop ids,
 * in order where a list is returned. Launch tests start an entry, wait until its program has
 * recorded the arguments it received, and compare those with the paths of the files. The failing
 * launches are checked through the Error they fill in.
 */
#include "platform/desktop/Applications.h"
#include "platform/modules/gio/GioSupport.h"
#include "support/ByteNamedFolder.h"
#include "support/DesktopFixture.h"

#include <QTemporaryDir>
#include <QTest>

using namespace platform;

class TestApplications : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void defaultApplication_data();
    void defaultApplication();
    void defaultWebBrowser();
    void applicationsForType_data();
    void applicationsForType();
    void applicationsForFile();
    void ownApplication();
    void launchPassesEachFileAsOneArgument_data();
    void launchPassesEachFileAsOneArgument();
    void launchFailures();
    void namesNotUTF8AreRefused();

private:
    // Filled once by initTestCase and then shared. What a test resets is the recording of the
    // entry it launches, not the entries or associations.
    DesktopFixture m_fixture;
    // Lives as long as the test object, so files made by one test or data row are still there for
    // the next.
    fixtures::TestFolder m_files;
};

void TestApplications::initTestCase()
{
    QVERIFY(m_fixture.isValid());
    QVERIFY(m_files.isValid());
    // GLib reads the XDG base folders once and keeps them, so the environment has to be in place
    // before the first lookup goes through GIO.
    m_fixture.exportEnvironment();
    const QString text = QStringLiteral("text/plain");
    const QString png = QStringLiteral("image/png");
    m_fixture.addApplication(QStringLiteral("alpha-editor.desktop"), QStringLiteral("Alpha"),
                             {text, QStringLiteral("text/markdown")});
    m_fixture.addApplication(QStringLiteral("beta-viewer.desktop"), QStringLiteral("Beta"),
                             {text, png});
    // The one entry placed under Home. The image/png list must hold it next to the system entry
    // beta-viewer, which shows that both places are searched.
    m_fixture.addApplication(QStringLiteral("gamma-paint.desktop"), QStringLiteral("Gamma"), {png},
                             DesktopFixture::Place::Home);
    // %U is the field code for a list of URIs, which the URI row of the launch test needs.
    m_fixture.addApplication(QStringLiteral("uri-taker.desktop"), QStringLiteral("URIs"),
                             {QStringLiteral("application/x-qb-uris")},
                             DesktopFixture::Place::System, QStringLiteral("%U"));
    m_fixture.addApplication(QStringLiteral("folder-opener.desktop"), QStringLiteral("Folders"),
                             {QStringLiteral("inode/directory")});
    m_fixture.addApplication(QStringLiteral("browser.desktop"), QStringLiteral("Browser"),
                             {QStringLiteral("x-scheme-handler/https")});
    // A script whose interpreter is missing: its program exists but cannot start.
    const QString broken = m_fixture.path(QStringLiteral("bin/broken program"));
    // The "-e" is there to be parsed off: launchFailures expects the message to quote
    // “/nonexistent/interpreter” alone, without the argument behind it.
    QVERIFY(DesktopFixture::writeExecutable(broken, "#!/nonexistent/interpreter -e\n"));
    m_fixture.addApplication(QStringLiteral("broken.desktop"), QStringLiteral("Broken"),
                             {QStringLiteral("application/x-qb-broken")},
                             DesktopFixture::Place::System, QStringLiteral("%F"), broken);
    // Both own ids carry the same name, so only the desktop id can tell them apart in the tests.
    m_fixture.addApplication(QString::fromLatin1(OwnDesktopId), QStringLiteral("Quillbox"),
                             {text, png});
    m_fixture.addApplication(QString::fromLatin1(OwnBundleDesktopId), QStringLiteral("Quillbox"),
                             {text});
    // First the default of each type, then its candidates in order. Beta is the default for text
    // but comes last in the candidates, so finding it first in a list proves that the default is
    // moved to the front. For png the default is this program itself, which the lists have to
    // drop.
    m_fixture.setAssociations(
        {{text, QStringLiteral("beta-viewer.desktop")}, {png, QString::fromLatin1(OwnDesktopId)}},
        {{text,
          {QStringLiteral("alpha-editor.desktop"), QString::fromLatin1(OwnDesktopId),
           QString::fromLatin1(OwnBundleDesktopId), QStringLiteral("beta-viewer.desktop")}},
         {png,
          {QStringLiteral("gamma-paint.desktop"), QStringLiteral("beta-viewer.desktop"),
           QString::fromLatin1(OwnDesktopId)}}});
    // Comes after the last entry and association, so that the databases cover all of them.
    QVERIFY(m_fixture.updateDatabases());
}

void TestApplications::defaultApplication_data()
{
    QTest::addColumn<QString>("mimeType");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("expectedName");
    QTest::newRow("chosen default") << "text/plain"
                                    << "beta-viewer.desktop"
                                    << "Beta";
    // The default may be this program; only the lists leave it out.
    QTest::newRow("this program") << "image/png" << QString::fromLatin1(OwnDesktopId) << "Quillbox";
    // text/markdown has no line in setAssociations; alpha-editor is found only through the types
    // its own entry declares.
    QTest::newRow("single candidate") << "text/markdown"
                                      << "alpha-editor.desktop"
                                      << "Alpha";
    // A type without a handler and an empty type must both give a null ApplicationInfo, written
    // here as an empty id and name.
    QTest::newRow("nobody") << "application/x-qb-nobody" << QString() << QString();
    QTest::newRow("empty type") << QString() << QString() << QString();
}

void TestApplications::defaultApplication()
{
    QFETCH(QString, mimeType);
    QFETCH(QString, expected);
    QFETCH(QString, expectedName);
    const ApplicationInfo app = Applications::defaultApplicationForType(mimeType);
    QCOMPARE(app.desktopId, expected);
    QCOMPARE(app.name, expectedName);
    QCOMPARE(app.isNull(), expected.isEmpty());
    // The fixture's icon names are "icon-" and the application's name, such as "icon-Beta". A null
    // result has no icon to compare.
    if (!expected.isEmpty())
        QCOMPARE(app.iconName, QStringLiteral("icon-") + expectedName);
}

void TestApplications::defaultWebBrowser()
{
    // The scheme is looked up as the type x-scheme-handler/https, which browser.desktop declares.
    QCOMPARE(Applications::defaultApplicationForURIScheme(QStringLiteral("https")).desktopId,
             QStringLiteral("browser.desktop"));
    QVERIFY(Applications::defaultApplicationForURIScheme(QStringLiteral("qb-no-scheme")).isNull());
}

void TestApplications::applicationsForType_data()
{
    QTest::addColumn<QString>("mimeType");
    QTest::addColumn<QStringList>("expected");
    // The candidates are alpha, the two own ids and beta. Beta moves to the front as the default
    // and is not repeated at its old place, the own ids go, and beta, alpha remain.
    QTest::newRow("default first, own ids left out")
        << "text/plain" << QStringList {"beta-viewer.desktop", "alpha-editor.desktop"};
    // With the own default dropped nothing is moved to the front, so gamma and beta keep the order
    // of the association list.
    QTest::newRow("own default left out, home and system entries")
        << "image/png" << QStringList {"gamma-paint.desktop", "beta-viewer.desktop"};
    QTest::newRow("nobody") << "application/x-qb-nobody" << QStringList();
}

void TestApplications::applicationsForType()
{
    QFETCH(QString, mimeType);
    QFETCH(QStringList, expected);
    QCOMPARE(DesktopFixture::desktopIds(Applications::applicationsForType(mimeType)), expected);
}

void TestApplications::applicationsForFile()
{
    // The file's type is found first and then looked up like any other, so the results must equal
    // those for text/plain above.
    const QString notes = m_files.path(QStringLiteral("notes.txt"));
    QVERIFY(fixtures::writeFile(notes, "hello\n"));
    const QUrl notesURL = QUrl::fromLocalFile(notes);
    QCOMPARE(Applications::mimeTypeForFile(notesURL), QStringLiteral("text/plain"));
    QCOMPARE(DesktopFixture::desktopIds(Applications::applicationsForFile(notesURL)),
             (QStringList {"beta-viewer.desktop", "alpha-editor.desktop"}));
    QCOMPARE(Applications::defaultApplicationForFile(notesURL).desktopId,
             QStringLiteral("beta-viewer.desktop"));

    // The trailing slash is deliberate: a folder URL written that way must still be recognised as
    // inode/directory.
    const QUrl folderURL = QUrl::fromLocalFile(m_files.path() + QLatin1Char('/'));
    QCOMPARE(Applications::mimeTypeForFile(folderURL), QStringLiteral("inode/directory"));
    QCOMPARE(DesktopFixture::desktopIds(Applications::applicationsForFile(folderURL)),
             QStringList {"folder-opener.desktop"});
}

void TestApplications::ownApplication()
{
    // Both own ids are installed, and the bundle's id is the one reported for the running program.
    QCOMPARE(Applications::currentApplication().desktopId, QString::fromLatin1(OwnBundleDesktopId));
    QVERIFY(Applications::isOwnApplication(QString::fromLatin1(OwnDesktopId)));
    QVERIFY(!Applications::isOwnApplication(QStringLiteral("beta-viewer.desktop")));
    QCOMPARE(Applications::applicationForDesktopId(QStringLiteral("gamma-paint.desktop")).name,
             QStringLiteral("Gamma"));
    QVERIFY(Applications::applicationForDesktopId(QStringLiteral("qb-missing.desktop")).isNull());
}

void TestApplications::launchPassesEachFileAsOneArgument_data()
{
    QTest::addColumn<QString>("desktopId");
    QTest::addColumn<bool>("takesURIs");
    QTest::addColumn<QStringList>("names");
    // Quotes, a semicolon and two forms of command substitution in one name. If a shell expanded
    // it, a file called pwned or pwned2 would appear, which the end of the test looks for.
    const QString hostile = QStringLiteral("it's a \"test\"; $(touch pwned) `touch pwned2`.txt");
    QTest::newRow("paths, hostile name")
        << "alpha-editor.desktop" << false << QStringList {hostile};
    // Names a shell would split, end early or expand, and one that looks like an option. The order
    // is deliberately not alphabetical.
    QTest::newRow("paths, several in order")
        << "alpha-editor.desktop" << false
        << QStringList {"b with space.txt", "a;b.txt", "$HOME.txt", "-n", hostile};
    // Percent, hash and question mark have a meaning in URIs, so they must travel as %25, %23 and
    // %3F and come back unchanged.
    QTest::newRow("URIs, hostile name")
        << "uri-taker.desktop" << true << QStringList {hostile, "per%cent #hash?.txt"};
}

void TestApplications::launchPassesEachFileAsOneArgument()
{
    QFETCH(QString, desktopId);
    QFETCH(bool, takesURIs);
    QFETCH(QStringList, names);
    QStringList paths;
    QList<QUrl> urls;
    for (const QString &name : names) {
        paths.append(m_files.path(name));
        QVERIFY(fixtures::writeFile(paths.last(), "x"));
        urls.append(QUrl::fromLocalFile(paths.last()));
    }
    // Two rows launch alpha-editor. Without this the second would find the first one's recording
    // at once and compare the wrong arguments.
    m_fixture.forgetRecording(desktopId);

    Error error;
    QVERIFY(Applications::launch(Applications::applicationForDesktopId(desktopId), urls, &error));
    QVERIFY2(error.isNull(), qPrintable(error.localizedDescription()));
    // launch() does not wait for the program to finish, so its recording is polled for.
    QTRY_VERIFY_WITH_TIMEOUT(m_fixture.hasRecorded(desktopId), 10000);

    QStringList received = m_fixture.arguments(desktopId);
    // GIO may hand local files to %U as paths or as file URIs; either must name the file.
    if (takesURIs) {
        // Only arguments that are URIs are decoded. A plain path must stay as it is, since a "%"
        // or "#" in it would be misread as URL syntax.
        for (QString &argument : received) {
            if (argument.startsWith(QLatin1String("file:")))
                argument = QUrl::fromEncoded(argument.toUtf8()).toLocalFile();
        }
    }
    // Comparing whole lists checks number, order and content together: a name split at a space
    // would show up as extra arguments.
    QCOMPARE(received, paths);
    // Nothing was run by a shell in the program's working folder.
    QVERIFY(!QFileInfo::exists(m_fixture.workFolder() + QStringLiteral("/pwned")));
    QVERIFY(!QFileInfo::exists(m_fixture.workFolder() + QStringLiteral("/pwned2")));
}

void TestApplications::launchFailures()
{
    // The file is only named, not made here; the three launches are refused because of the
    // application.
    const QList<QUrl> files {m_files.url(QStringLiteral("x.txt"))};
    Error error;
    QVERIFY(!Applications::launch(ApplicationInfo(), files, &error));
    QCOMPARE(error.domain(), QString::fromLatin1(GIOErrorDomain));

    ApplicationInfo missing;
    missing.desktopId = QStringLiteral("qb-missing.desktop");
    // Cleared before each further launch, so that the error of the one before cannot satisfy the
    // checks.
    error = Error();
    QVERIFY(!Applications::launch(missing, files, &error));

    QCOMPARE(error.domain(), QString::fromLatin1(GIOErrorDomain));
    QVERIFY(error.localizedDescription().contains(missing.desktopId));

    // GIO's launch helper would start it and say nothing of its failure: it is refused first.
    const QString broken = QStringLiteral("broken.desktop");
    m_fixture.forgetRecording(broken);
    error = Error();
    QVERIFY(!Applications::launch(Applications::applicationForDesktopId(broken), files, &error));
    QCOMPARE(error.domain(), QString::fromLatin1(GIOErrorDomain));
    QVERIFY2(error.localizedDescription().contains(u"“Broken”"_qs) &&
                 error.localizedDescription().contains(u"“/nonexistent/interpreter”"_qs),
             qPrintable(error.localizedDescription()));
    QVERIFY(!m_fixture.hasRecorded(broken));
}

void TestApplications::namesNotUTF8AreRefused()
{
    fixtures::ByteNamedFolder odd;
    QVERIFY(odd.isValid());
    // 0xE9 on its own is not valid UTF-8. It sits in the folder's name while the file is plainly
    // called a.txt, so the check must cover the whole path and not just its last part.
    QVERIFY(odd.makeFolder("old\xe9"));
    QVERIFY(odd.makeFile("old\xe9/a.txt"));
    // The first file has an ordinary name: one bad path is enough to refuse the whole launch.
    const QList<QUrl> files {m_files.url(QStringLiteral("x.txt")),
                             QUrl::fromLocalFile(odd.path("old\xe9/a.txt"))};
    Error error;
    QVERIFY(!Applications::launch(
        Applications::applicationForDesktopId(QStringLiteral("alpha-editor.desktop")), files,
        &error));
    QVERIFY2(error.localizedDescription().contains(u"“a.txt”"_qs),
             qPrintable(error.localizedDescription()));
    // The message names only a.txt; the full path, with the folder at fault, is carried in the
    // error's user info.
    QCOMPARE(error.userInfo().value(QString::fromLatin1(FilePathErrorKey)).toString(),
             odd.path("old\xe9/a.txt"));
}

QTEST_GUILESS_MAIN(TestApplications)
#include "tst_applications.moc"
