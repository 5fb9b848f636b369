/*
 * Checks that a desktop entry really starts the program it names, even from a folder with quotes,
 * dollar signs or backslashes in its name. The entry comes from writeUserDesktopEntryIfMissing()
 * or from a CMake install; a small shell script is then put at the program's path, GIO launches
 * the entry, and the script's record shows which arguments arrived. A second test places an entry
 * beforehand and checks that it is neither overwritten nor doubled by a new one.
 */
#include "shell/DesktopEntry.h"

#include "support/FolderFixtures.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

namespace {

// Stands in for the program: records its arguments, NUL-terminated, in $QB_RECORD_OUT.
const QByteArray Recorder = "#!/bin/sh\n"
                            "printf '%s\\0' \"$@\" > \"$QB_RECORD_OUT.part\"\n"
                            "mv \"$QB_RECORD_OUT.part\" \"$QB_RECORD_OUT\"\n";

// Creates missing parent folders first, since a run from the build folder has no folder at the
// program's path yet.
bool makeRecorder(const QString &path)
{
    if (!QDir().mkpath(QFileInfo(path).path()))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(Recorder) != Recorder.size())
        return false;
    // Closed before it is made executable, so the whole script is on disk and Linux does not
    // refuse to run it as a file still open for writing.
    file.close();
    return file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Starts the entry's program through GIO, as a desktop does, and answers what it was given.
QStringList launchThroughDesktopEntry(const QString &entryPath, const QString &uri,
                                      const QString &recordFile)
{
    // The script learns where to write from this variable, which the launched process inherits
    // from the test.
    qputenv("QB_RECORD_OUT", QFile::encodeName(recordFile));
    GDesktopAppInfo *info = g_desktop_app_info_new_from_filename(QFile::encodeName(entryPath));
    if (!info) {
        qWarning("GIO does not take the entry %s", qPrintable(entryPath));
        return {};
    }
    const QByteArray uriBytes = uri.toUtf8();
    // The list borrows the bytes of uriBytes, which must outlive the launch. That is why
    // g_list_free() below releases the nodes and not the text.
    GList *uris = g_list_append(nullptr, const_cast<char *>(uriBytes.constData()));
    GError *error = nullptr;
    const gboolean launched = g_app_info_launch_uris(G_APP_INFO(info), uris, nullptr, &error);
    g_list_free(uris);
    g_object_unref(info);
    if (!launched) {
        qWarning("GIO cannot start the entry: %s", error ? error->message : "");
        g_clear_error(&error);
        return {};
    }
    // A successful launch means that the script was started, not that it is done. It writes to a
    // ".part" file and renames it, so a record that exists is complete.
    if (!fixtures::waitUntil([&] { return QFile::exists(recordFile); }))
        return {};
    QFile record(recordFile);
    if (!record.open(QIODevice::ReadOnly))
        return {};
    QStringList arguments;
    for (const QByteArray &argument : record.readAll().split('\0'))
        arguments.append(QString::fromUtf8(argument));
    // Each argument ends with a NUL, so splitting leaves an empty piece at the end: "a\0" becomes
    // "a" and "". A launch without arguments still records one NUL and yields one empty argument,
    // which the caller's comparison of the text rejects.
    arguments.removeLast();
    return arguments;
}

bool isValidDesktopEntry(const QString &path)
{
    const QString validator =
        QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    // The validator is optional: on a machine without it every entry passes here, and the rows
    // that launch still test the entry in use.
    if (validator.isEmpty())
        return true;
    QProcess process;
    process.start(validator, {path});
    if (!process.waitForFinished(30000))
        return false;
    if (process.exitCode() != 0)
        qWarning("%s", process.readAllStandardOutput().constData());
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace

class TestDesktopEntry : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void entryStartsTheProgramAtAnOddPath_data();
    void entryStartsTheProgramAtAnOddPath();
    void existingEntryIsKept_data();
    void existingEntryIsKept();
};

void TestDesktopEntry::entryStartsTheProgramAtAnOddPath_data()
{
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("launch");
    // Folder names that need the escapes of an Exec line.
    QTest::newRow("written by a run from the build folder")
        << false << QStringLiteral("odd \"dir\" $HOME `id` back\\slash") << true;
    // CMake takes a backslash in a path for a folder separator.
    QTest::newRow("installed") << true << QStringLiteral("odd \"dir\" $HOME `id`") << true;
    // GLib refuses a program path with a doubled percent sign before it expands field codes;
    // the entry must still be valid.
    QTest::newRow("percent sign, written") << false << QStringLiteral("100% sure") << false;
    QTest::newRow("percent sign, installed") << true << QStringLiteral("100% sure") << false;
}

void TestDesktopEntry::entryStartsTheProgramAtAnOddPath()
{
    QFETCH(bool, installed);
    QFETCH(QString, folder);
    QFETCH(bool, launch);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString base = root.filePath(folder);

    QString program;
    QString entry;
    if (installed) {
        program = base + QStringLiteral("/bin/quillbox-plus");
        entry = base + QStringLiteral("/share/applications/quillbox-plus.desktop");
        QProcess install;
        // Installs the "desktop" component alone, with the odd folder as the prefix. The recorder
        // is written afterwards, so the script is what lies at the program's path whatever the
        // install put there.
        install.start(QStringLiteral(QB_CMAKE_COMMAND),
                      {QStringLiteral("--install"), QStringLiteral(QB_BUILD_DIR),
                       QStringLiteral("--prefix"), base, QStringLiteral("--component"),
                       QStringLiteral("desktop")});
        QVERIFY(install.waitForFinished(120000));
        QVERIFY2(install.exitCode() == 0, install.readAllStandardError().constData());
    } else {
        // The file name has a space too, so even the "100% sure" row needs more than its percent
        // sign handled.
        program = base + QStringLiteral("/quillbox plus");
        const QString applications = root.filePath(QStringLiteral("data/applications"));
        // With no system folders to search and a new user folder, nothing counts as present and
        // the entry has to be written.
        QCOMPARE(writeUserDesktopEntryIfMissing(program, applications, {}),
                 DesktopEntryResult::Written);
        entry = QDir(applications).filePath(DesktopEntryFileName);
    }
    QVERIFY(makeRecorder(program));
    QVERIFY(QFile::exists(entry));
    QVERIFY(isValidDesktopEntry(entry));
    if (!launch)
        return;

    // GIO hands a local file over as its path or its URI.
    const QString uri = QStringLiteral("file:///tmp/some%20file.txt");
    const QStringList arguments =
        launchThroughDesktopEntry(entry, uri, root.filePath(QStringLiteral("record")));
    QCOMPARE(arguments.size(), 1);
    QVERIFY2(arguments[0] == uri || arguments[0] == QStringLiteral("/tmp/some file.txt"),
             qPrintable(arguments[0]));
}

void TestDesktopEntry::existingEntryIsKept_data()
{
    QTest::addColumn<bool>("inUserFolder");
    QTest::newRow("in the user's folder") << true;
    QTest::newRow("in a system folder") << false;
}

void TestDesktopEntry::existingEntryIsKept()
{
    QFETCH(bool, inUserFolder);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString user = root.filePath(QStringLiteral("home/applications"));
    const QString system = root.filePath(QStringLiteral("system/applications"));
    const QString existing = QDir(inUserFolder ? user : system).filePath(DesktopEntryFileName);
    const QByteArray ownEntry = "[Desktop Entry]\nType=Application\nName=Mine\nExec=mine\n";
    QVERIFY(QDir().mkpath(QFileInfo(existing).path()));
    QVERIFY(fixtures::writeFile(existing, ownEntry));

    // The first system folder does not exist, so in the system row the search has to go on to the
    // second one to find the entry.
    QCOMPARE(writeUserDesktopEntryIfMissing(QStringLiteral("/usr/bin/quillbox-plus"), user,
                                            {root.filePath(QStringLiteral("empty")), system}),
             DesktopEntryResult::AlreadyPresent);

    QFile kept(existing);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), ownEntry);
    // A new entry in the user's folder would take precedence over the system's entry of the same
    // name, so none may appear.
    if (!inUserFolder)
        QVERIFY(!QFile::exists(QDir(user).filePath(DesktopEntryFileName)));
}

QTEST_MAIN(TestDesktopEntry)
#include "tst_desktopentry.moc"
