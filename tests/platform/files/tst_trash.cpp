/*
 * Moves real items to the trash and back, and checks what is on disk after each step: the item,
 * its info file and the place it left. init() gives each test a fresh home and points the trash
 * into it through the environment, so the tests do not depend on each other. The path that
 * trashItem() returns leads to the rest: infoFileOf() derives the info file from it, and
 * originalPath() and putBack() take it to find the item's old place. Tests that need a second file
 * system mount a tmpfs and are skipped where that is not possible.
 */
#include "support/FolderFixtures.h"
#include "support/TmpfsMount.h"

#include "platform/files/FileNames.h"
#include "platform/files/SelfChangeRegistry.h"
#include "platform/files/Trash.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <climits>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform;

namespace {

using fixtures::readFile;
using fixtures::writeFile;

// File access by the kernel's bytes, for names that are not UTF-8.
bool writeRaw(const QString &path, const QByteArray &bytes)
{
    const int fd = ::open(encodeFileName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    // A write of fewer bytes than asked counts as a failure. The close comes first in the
    // condition below, so that the descriptor is closed after a failed write too.
    const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    return ::close(fd) == 0 && written;
}

// Failures come back as words in parentheses instead of empty bytes, so that a missing file cannot
// be mistaken for an empty one and tests can compare with "(missing)".
QByteArray readRaw(const QString &path)
{
    const int fd = ::open(encodeFileName(path).constData(), O_RDONLY);
    if (fd < 0)
        return "(missing)";
    // One read of at most 4096 bytes is enough for the files here: even a name of 255 bytes takes
    // at most 765 when every byte is percent-encoded. A longer file would come back cut.
    char buffer[4096];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    return n < 0 ? QByteArray("(unreadable)") : QByteArray(buffer, n);
}

// The info file that belongs to a trashed item: "Trash/files/a.txt" gives
// "Trash/files/../info/a.txt.trashinfo". It is built from the name in the trash, which may differ
// from the item's original name.
QString infoFileOf(const QString &trashed)
{
    const QString name = QFileInfo(trashed).fileName();
    return QFileInfo(trashed).dir().absolutePath() + QLatin1String("/../info/") + name +
        QLatin1String(".trashinfo");
}

} // namespace

class TestTrash : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void trashWritesInfoWithEncodedPathAndDate();
    void clashingNamesGetUniqueNames();
    void putBackRestoresTheExactPathAndNeverReplaces();
    void longNamesAreShortenedInTheTrashOnly_data();
    void longNamesAreShortenedInTheTrashOnly();
    void namesThatAreNotUtf8NameExactlyTheirFile();
    void volumeTrashPutsBackOnlyWithinItsVolume_data();
    void volumeTrashPutsBackOnlyWithinItsVolume();
    void otherFileSystemUsesItsOwnTrash_data();
    void otherFileSystemUsesItsOwnTrash();
    void noUsableTrashGives3328();
    void readOnlyFileSystemGives3328();

private:
    // Held by pointer so that init() can replace it, which deletes the previous test's folder with
    // everything in it.
    std::unique_ptr<QTemporaryDir> m_root;
    QString m_home;
    QString m_trash;
};

void TestTrash::initTestCase()
{
    // Keeps Qt's standard locations away from the user's real ones. The home trash follows
    // XDG_DATA_HOME instead, which init() sets.
    QStandardPaths::setTestModeEnabled(true);
}

void TestTrash::init()
{
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    // Links in the temporary folder's path are resolved, since the tests compare paths as text.
    m_home = QDir(m_root->path()).canonicalPath() + QLatin1String("/home");
    QVERIFY(QDir().mkpath(m_home));
    qputenv("HOME", QFile::encodeName(m_home));
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_home + QLatin1String("/data")));
    m_trash = m_home + QLatin1String("/data/Trash");
    // Guards the tests as well: when the home trash is not inside the fixture, init() fails and Qt
    // Test does not run the test function, so nothing lands in the user's own trash.
    QCOMPARE(Trash::homeTrashPath(), m_trash);
}

void TestTrash::trashWritesInfoWithEncodedPathAndDate()
{
    // The names hold a percent sign, a space, a '#' and accented letters, all of which must be
    // encoded in the info file. A bare '%' would be misread when the path is decoded.
    const QString folder = m_home + QStringLiteral("/Dossier 100%");
    QVERIFY(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/résumé #1.txt");
    QVERIFY(writeFile(file, "contents"));

    Error error;
    // The info file keeps whole seconds only: an item trashed at 12:00:05.9 is recorded as
    // 12:00:05, which is before the test's own clock reading. The second taken off here and the
    // one below allow for that.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    const QString trashed = Trash::trashItem(file, &error);
    QVERIFY2(!error, qPrintable(error.localizedDescription()));
    QCOMPARE(trashed, m_trash + QStringLiteral("/files/résumé #1.txt"));
    QCOMPARE(readFile(trashed), QByteArray("contents"));
    QVERIFY(!QFileInfo::exists(file));
    // Nobody but the owner may list the trash, so neither the group's nor the others' read
    // permission may be set.
    QCOMPARE(QFileInfo(m_trash).permissions() & (QFile::ReadGroup | QFile::ReadOther),
             QFile::Permissions());

    const QByteArray info = readFile(m_trash + QStringLiteral("/info/résumé #1.txt.trashinfo"));
    // The pattern covers the file from its first byte to its last newline, so an extra line or
    // another order of the keys fails. The first capture is the path, the second the date.
    const QRegularExpression form(QStringLiteral(
        "^\\[Trash "
        "Info\\]\\nPath=(.*)\\nDeletionDate=(\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d)\\n$"));
    const QRegularExpressionMatch match = form.match(QString::fromLatin1(info));
    QVERIFY2(match.hasMatch(), info.constData());
    // The encoding works on the name's bytes: "é" is two bytes in UTF-8 and becomes %C3%A9, and
    // '%' becomes %25. Slashes stay as they are.
    QCOMPARE(match.captured(1),
             QString::fromLatin1(QFile::encodeName(m_home).toPercentEncoding("/")) +
                 QLatin1String("/Dossier%20100%25/r%C3%A9sum%C3%A9%20%231.txt"));
    // The date carries no time zone and is read as local time, like the clock readings it is
    // compared with.
    const QDateTime deleted = QDateTime::fromString(match.captured(2), Qt::ISODate);
    QVERIFY(deleted >= before.addSecs(-1) && deleted <= QDateTime::currentDateTime().addSecs(1));
    QCOMPARE(Trash::originalPath(trashed), file);
}

void TestTrash::clashingNamesGetUniqueNames()
{
    QStringList trashed;
    for (int i = 0; i < 3; ++i) {
        // Each round writes the same path again, which the move to the trash has just freed. The
        // contents 0, 1 and 2 tell later which trashed file is which.
        QVERIFY(writeFile(m_home + QLatin1String("/report.pdf"), QByteArray::number(i)));
        trashed << Trash::trashItem(m_home + QLatin1String("/report.pdf"));
    }
    QVERIFY(QDir().mkpath(m_home + QLatin1String("/notes")));
    trashed << Trash::trashItem(m_home + QLatin1String("/notes"));
    QVERIFY(QDir().mkpath(m_home + QLatin1String("/notes")));
    trashed << Trash::trashItem(m_home + QLatin1String("/notes"));

    const QString files = m_trash + QLatin1String("/files/");
    // The first item keeps its name and the next ones count from 2. In a file's name the number
    // goes before the extension, in a folder's at the end.
    QCOMPARE(trashed,
             QStringList({files + "report.pdf", files + "report 2.pdf", files + "report 3.pdf",
                          files + "notes", files + "notes 2"}));
    // Each file still holds its own number, so no later item has replaced an earlier one.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(readFile(trashed.at(i)), QByteArray::number(i));
    for (const QString &path : trashed)
        QVERIFY2(QFileInfo::exists(infoFileOf(path)), qPrintable(path));
}

void TestTrash::putBackRestoresTheExactPathAndNeverReplaces()
{
    const QString folder = m_home + QLatin1String("/deep/er");
    QVERIFY(QDir().mkpath(folder));
    const QString file = folder + QLatin1String("/a:b.txt");
    QVERIFY(writeFile(file, "original"));
    // The trash notes its moves in this shared registry. The note of the first move is used up
    // below, so that it cannot account for the removal checked later.
    SelfChangeRegistry &registry = SelfChangeRegistry::shared();
    const QString trashed = Trash::trashItem(file);
    QVERIFY(!trashed.isEmpty());
    // As the event of the move to the trash would.
    QVERIFY(registry.takeOwnChanges(file, SelfChangeRegistry::Renamed,
                                    SelfChangeRegistry::RetentionMs));

    // Something new took the name: putting back must not replace it.
    QVERIFY(writeFile(file, "newer"));
    Error error;
    QVERIFY(Trash::putBack(trashed, &error).isEmpty());
    // The refusal leaves both files and the info file as they were, which is why the second
    // attempt below can succeed once the name is free.
    QCOMPARE(error.code(), qint64(FileWriteFileExistsError));
    QCOMPARE(readFile(file), QByteArray("newer"));
    QCOMPARE(readFile(trashed), QByteArray("original"));
    QVERIFY(QFileInfo::exists(infoFileOf(trashed)));

    // The refused put-back changed nothing, so another program's removal right after is its own.
    QVERIFY(QFile::remove(file));
    QVERIFY(!registry.takeOwnChanges(file, SelfChangeRegistry::Removed,
                                     SelfChangeRegistry::RetentionMs));
    QCOMPARE(Trash::putBack(trashed, &error), file);
    QCOMPARE(readFile(file), QByteArray("original"));
    QVERIFY(!QFileInfo::exists(trashed));
    // A successful put-back takes the info file away too; left behind, it would describe an item
    // that is no longer in the trash.
    QVERIFY(!QFileInfo::exists(infoFileOf(trashed)));
}

// A file name may have 255 bytes, and the info file adds the 10 of ".trashinfo", so a name of up
// to 245 bytes fits in the trash unchanged. The first row, 242 + 4 = 246, is the shortest that
// must be cut.
void TestTrash::longNamesAreShortenedInTheTrashOnly_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("extension");
    QTest::newRow("246 bytes") << QString(242, QLatin1Char('a')) + QStringLiteral(".txt")
                               << QStringLiteral(".txt");
    QTest::newRow("255 bytes") << QString(251, QLatin1Char('b')) + QStringLiteral(".pdf")
                               << QStringLiteral(".pdf");
    // 125 characters of 2 bytes and 5 for ".jpeg" make 255 bytes but only 130 characters, so a
    // limit counted in characters would miss it.
    QTest::newRow("two-byte characters")
        << QString(125, QChar(0xe9)) + QStringLiteral(".jpeg") << QStringLiteral(".jpeg");
    // 62 characters of 4 bytes and 3 for ".md" make 251 bytes. In a QString each of them is a
    // surrogate pair, which a cut could split.
    QTest::newRow("four-byte characters")
        << QString::fromUtf8(QByteArray("\xF0\x9F\x98\x80").repeated(62)) + QStringLiteral(".md")
        << QStringLiteral(".md");
    QTest::newRow("bytes that are not UTF-8") << decodeFileName(QByteArray(250, '\xff')) +
            QStringLiteral(".bin") << QStringLiteral(".bin");
    QTest::newRow("no extension") << QString(255, QLatin1Char('n')) << QString();
}

void TestTrash::longNamesAreShortenedInTheTrashOnly()
{
    QFETCH(QString, name);
    QFETCH(QString, extension);
    // Checks the row itself: the full name must still be one the file system accepts outside the
    // trash.
    QVERIFY(encodeFileName(name).size() <= NAME_MAX);
    const QString file = m_home + QLatin1Char('/') + name;

    QStringList trashed;
    // The same name is trashed twice, because two names that are cut alike must still come out
    // different.
    for (int i = 0; i < 2; ++i) {
        QVERIFY(writeRaw(file, QByteArray::number(i)));
        Error error;
        trashed << Trash::trashItem(file, &error);
        QVERIFY2(!error, qPrintable(error.localizedDescription()));
        QCOMPARE(readRaw(file), QByteArray("(missing)"));
    }
    QVERIFY(trashed.at(0) != trashed.at(1));
    for (int i = 0; i < 2; ++i) {
        const QString trashName =
            trashed.at(i).mid(trashed.at(i).lastIndexOf(QLatin1Char('/')) + 1);
        // The limit applies to the info file's name, the longer of the two.
        QVERIFY2(encodeFileName(trashName + QStringLiteral(".trashinfo")).size() <= NAME_MAX,
                 qPrintable(trashName));
        QVERIFY(trashName.endsWith(extension));
        QCOMPARE(readRaw(trashed.at(i)), QByteArray::number(i));
        // The info file keeps the whole name.
        QVERIFY(readRaw(infoFileOf(trashed.at(i)))
                    .contains("\nPath=" + encodeFileName(file).toPercentEncoding("/") + '\n'));
        QCOMPARE(Trash::originalPath(trashed.at(i)), file);
    }

    Error error;
    // Putting back the second item must bring its own contents, "1", and leave the first one in
    // the trash.
    QCOMPARE(Trash::putBack(trashed.at(1), &error), file);
    QCOMPARE(readRaw(file), QByteArray("1"));
    QCOMPARE(readRaw(infoFileOf(trashed.at(1))), QByteArray("(missing)"));
    QCOMPARE(readRaw(trashed.at(0)), QByteArray("0"));
}

void TestTrash::namesThatAreNotUtf8NameExactlyTheirFile()
{
    // Two names that text conversions with replacement characters would make one.
    const QString invalid = m_home + QLatin1Char('/') + decodeFileName("report\xff.txt");
    // U+FFFD is what Qt's usual conversion puts in place of a byte that is not UTF-8. After it,
    // both names would read the same and one file could be taken for the other.
    const QString replacement = m_home + QStringLiteral("/report\uFFFD.txt");
    QVERIFY(writeRaw(invalid, "invalid byte"));
    QVERIFY(writeRaw(replacement, "replacement character"));

    Error error;
    const QString trashed = Trash::trashItem(invalid, &error);
    QVERIFY2(!error, qPrintable(error.localizedDescription()));
    QCOMPARE(trashed, m_trash + QLatin1String("/files/") + decodeFileName("report\xff.txt"));
    QCOMPARE(readRaw(trashed), QByteArray("invalid byte"));
    QCOMPARE(readRaw(invalid), QByteArray("(missing)"));
    QCOMPARE(readRaw(replacement), QByteArray("replacement character"));
    // The info file records the byte itself as %FF. The replacement character would have been
    // written as %EF%BF%BD.
    QVERIFY(readRaw(infoFileOf(trashed)).contains("/report%FF.txt\n"));
    QCOMPARE(Trash::originalPath(trashed), invalid);

    QCOMPARE(Trash::putBack(trashed, &error), invalid);
    QCOMPARE(readRaw(invalid), QByteArray("invalid byte"));
    QCOMPARE(readRaw(replacement), QByteArray("replacement character"));
    QCOMPARE(readRaw(infoFileOf(trashed)), QByteArray("(missing)"));
}

void TestTrash::volumeTrashPutsBackOnlyWithinItsVolume_data()
{
    QTest::addColumn<QByteArray>("recorded"); // "@" stands for the fixture's absolute path
    QTest::addColumn<QString>("restoredBelowTop"); // empty: refused
    QTest::newRow("below the top")
        << QByteArray("docs/plan.txt") << QStringLiteral("docs/plan.txt");
    QTest::newRow("climbing out") << QByteArray("../plan.txt") << QString();
    // The first ".." only undoes "docs"; the second leaves the volume. A check of how the path
    // begins would not see it.
    QTest::newRow("climbing out further down") << QByteArray("docs/../../plan.txt") << QString();
    // Decoded, this is the row above, so the check has to look at the path after its percent signs
    // are resolved.
    QTest::newRow("encoded climb") << QByteArray("docs/%2E%2E/%2E%2E/plan.txt") << QString();
    QTest::newRow("absolute") << QByteArray("@/plan.txt") << QString();
}

void TestTrash::volumeTrashPutsBackOnlyWithinItsVolume()
{
    QFETCH(QByteArray, recorded);
    QFETCH(QString, restoredBelowTop);
    // A volume's trash, by its layout: "$top/.Trash-$uid" with files/ and info/.
    const QString top = m_root->path() + QLatin1String("/volume");
    const QString trash = top + QLatin1String("/.Trash-") + QString::number(getuid());
    QVERIFY(QDir().mkpath(trash + QLatin1String("/files")));
    QVERIFY(QDir().mkpath(trash + QLatin1String("/info")));
    // The accepted row is put back into this folder.
    QVERIFY(QDir().mkpath(top + QLatin1String("/docs")));
    const QString trashed = trash + QLatin1String("/files/plan.txt");
    QVERIFY(writeFile(trashed, "trashed"));
    // Only the "absolute" row holds an '@'; the others are written as they stand. The fixture's
    // path is encoded like a real record's.
    recorded.replace('@', encodeFileName(m_root->path()).toPercentEncoding("/"));
    QVERIFY(writeFile(infoFileOf(trashed),
                      "[Trash Info]\nPath=" + recorded + "\nDeletionDate=2024-01-02T03:04:05\n"));

    Error error;
    const QString restored = Trash::putBack(trashed, &error);
    // The accepted row is done after these checks; everything below is about refused ones.
    if (!restoredBelowTop.isEmpty()) {
        QCOMPARE(restored, top + QLatin1Char('/') + restoredBelowTop);
        QCOMPARE(readFile(restored), QByteArray("trashed"));
        return;
    }
    QVERIFY(restored.isEmpty());
    QCOMPARE(error.code(), qint64(FileReadCorruptFileError));
    QVERIFY(error.localizedDescription().contains(QLatin1String("plan.txt")));
    // The path is refused when it is merely asked for, too, not only when the item is to be put
    // back.
    QVERIFY(Trash::originalPath(trashed).isEmpty());
    QCOMPARE(readFile(trashed), QByteArray("trashed"));
    QVERIFY(QFileInfo::exists(infoFileOf(trashed)));
    // Each refused record points to this very place, one level above the volume's top, so a file
    // here would mean that the item had got out.
    QVERIFY(!QFileInfo::exists(m_root->path() + QLatin1String("/plan.txt")));
}

void TestTrash::otherFileSystemUsesItsOwnTrash_data()
{
    QTest::addColumn<QString>("sharedTrash");
    QTest::addColumn<QString>("expectedFolder");
    const QString uid = QString::number(getuid());
    QTest::newRow("no shared trash") << QString() << QStringLiteral(".Trash-") + uid;
    // A shared ".Trash" is used, with a folder named after the user's id inside it, only if it is
    // a real folder with the sticky bit. In the other rows the user's own ".Trash-" folder at the
    // top takes its place.
    QTest::newRow("sticky shared trash")
        << QStringLiteral("sticky") << QStringLiteral(".Trash/") + uid;
    // Without the sticky bit, users could remove or rename each other's folders in it.
    QTest::newRow("shared trash without sticky bit")
        << QStringLiteral("plain") << QStringLiteral(".Trash-") + uid;
    QTest::newRow("shared trash that is a link")
        << QStringLiteral("link") << QStringLiteral(".Trash-") + uid;
}

void TestTrash::otherFileSystemUsesItsOwnTrash()
{
    QFETCH(QString, sharedTrash);
    QFETCH(QString, expectedFolder);
    // A real mount is needed because a file cannot be renamed from one file system to another;
    // that is what sends the item to the volume's own trash.
    TmpfsMount volume;
    if (!volume.isMounted())
        QSKIP("needs root to mount a second file system");
    const QString top = volume.path();
    if (sharedTrash == QLatin1String("sticky") || sharedTrash == QLatin1String("plain")) {
        QVERIFY(QDir().mkdir(top + QLatin1String("/.Trash")));
        // The mode is set by a separate call, since the one given at creation would be reduced by
        // the process's umask.
        QVERIFY(chmod(QFile::encodeName(top + QLatin1String("/.Trash")).constData(),
                      sharedTrash == QLatin1String("sticky") ? 01777 : 0777) == 0);
    } else if (sharedTrash == QLatin1String("link")) {
        // The link's target gets the sticky mode 01777, so being a link is the only thing that can
        // rule it out.
        QVERIFY(QDir().mkdir(top + QLatin1String("/elsewhere")));
        QVERIFY(chmod(QFile::encodeName(top + QLatin1String("/elsewhere")).constData(), 01777) ==
                0);
        QVERIFY(QFile::link(top + QLatin1String("/elsewhere"), top + QLatin1String("/.Trash")));
    }
    QVERIFY(QDir().mkpath(top + QLatin1String("/docs")));
    const QString file = top + QLatin1String("/docs/plan.txt");
    QVERIFY(writeFile(file, "on the stick"));

    Error error;
    const QString trashed = Trash::trashItem(file, &error);
    QVERIFY2(!error, qPrintable(error.localizedDescription()));
    QCOMPARE(trashed, top + QLatin1Char('/') + expectedFolder + QLatin1String("/files/plan.txt"));
    QVERIFY(!QFileInfo::exists(m_trash + QLatin1String("/files/plan.txt")));
    // Paths in a volume's trash are relative to the volume's top.
    QVERIFY(readFile(infoFileOf(trashed)).contains("\nPath=docs/plan.txt\n"));

    // The recorded "docs/plan.txt" is joined to the volume's top again to give the full path.
    QCOMPARE(Trash::putBack(trashed, &error), file);
    QCOMPARE(readFile(file), QByteArray("on the stick"));
}

void TestTrash::noUsableTrashGives3328()
{
    // The home trash cannot be made: its folder would lie below a plain file.
    QVERIFY(writeFile(m_home + QLatin1String("/not a folder"), "x"));
    // Overrides what init() has set, for this test only: init() sets it again before the next one.
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_home + QLatin1String("/not a folder/data")));
    const QString file = m_home + QLatin1String("/keep.txt");
    QVERIFY(writeFile(file, "stays"));
    Error error;
    QVERIFY(Trash::trashItem(file, &error).isEmpty());
    QCOMPARE(error.code(), qint64(FeatureUnsupportedError));
    QVERIFY(error.localizedDescription().contains(QLatin1String("keep.txt")));
    QCOMPARE(readFile(file), QByteArray("stays"));

    // A missing item is reported as missing even though no trash could be made either. The same
    // Error is passed again, so the new code must replace the one from the call above.
    QVERIFY(Trash::trashItem(m_home + QLatin1String("/missing"), &error).isEmpty());
    QCOMPARE(error.code(), qint64(FileNoSuchFileError));
}

void TestTrash::readOnlyFileSystemGives3328()
{
    TmpfsMount volume;
    if (!volume.isMounted())
        QSKIP("needs root to mount a second file system");
    // Written before the remount, as nothing can be created on the volume afterwards.
    QVERIFY(writeFile(volume.path() + QLatin1String("/file.txt"), "read only"));
    // A remount changes the flags of the mount that is already there, so no source, type or data
    // is passed. From here on no trash folder can be made on the volume.
    QVERIFY(mount(nullptr, QFile::encodeName(volume.path()).constData(), nullptr,
                  MS_REMOUNT | MS_RDONLY, nullptr) == 0);
    Error error;
    QVERIFY(Trash::trashItem(volume.path() + QLatin1String("/file.txt"), &error).isEmpty());
    QCOMPARE(error.code(), qint64(FeatureUnsupportedError));
    QCOMPARE(readFile(volume.path() + QLatin1String("/file.txt")), QByteArray("read only"));
}

QTEST_GUILESS_MAIN(TestTrash)
#include "tst_trash.moc"
