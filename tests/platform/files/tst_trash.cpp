#include "support/FolderFixtures.h"
#include "support/TmpfsMount.h"

#include "platform/files/Trash.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform;

namespace {

using fixtures::readFile;
using fixtures::writeFile;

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
    void otherFileSystemUsesItsOwnTrash_data();
    void otherFileSystemUsesItsOwnTrash();
    void noUsableTrashGives3328();
    void readOnlyFileSystemGives3328();

private:
    std::unique_ptr<QTemporaryDir> m_root;
    QString m_home;
    QString m_trash;
};

void TestTrash::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

void TestTrash::init()
{
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    m_home = QDir(m_root->path()).canonicalPath() + QLatin1String("/home");
    QVERIFY(QDir().mkpath(m_home));
    qputenv("HOME", QFile::encodeName(m_home));
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_home + QLatin1String("/data")));
    m_trash = m_home + QLatin1String("/data/Trash");
    QCOMPARE(Trash::homeTrashPath(), m_trash);
}

void TestTrash::trashWritesInfoWithEncodedPathAndDate()
{
    const QString folder = m_home + QStringLiteral("/Dossier 100%");
    QVERIFY(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/résumé #1.txt");
    QVERIFY(writeFile(file, "contents"));

    Error error;
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    const QString trashed = Trash::trashItem(file, &error);
    QVERIFY2(!error, qPrintable(error.localizedDescription()));
    QCOMPARE(trashed, m_trash + QStringLiteral("/files/résumé #1.txt"));
    QCOMPARE(readFile(trashed), QByteArray("contents"));
    QVERIFY(!QFileInfo::exists(file));
    QCOMPARE(QFileInfo(m_trash).permissions() & (QFile::ReadGroup | QFile::ReadOther),
             QFile::Permissions());

    const QByteArray info = readFile(m_trash + QStringLiteral("/info/résumé #1.txt.trashinfo"));
    const QRegularExpression form(QStringLiteral(
        "^\\[Trash "
        "Info\\]\\nPath=(.*)\\nDeletionDate=(\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d)\\n$"));
    const QRegularExpressionMatch match = form.match(QString::fromLatin1(info));
    QVERIFY2(match.hasMatch(), info.constData());
    QCOMPARE(match.captured(1),
             QString::fromLatin1(QFile::encodeName(m_home).toPercentEncoding("/")) +
                 QLatin1String("/Dossier%20100%25/r%C3%A9sum%C3%A9%20%231.txt"));
    const QDateTime deleted = QDateTime::fromString(match.captured(2), Qt::ISODate);
    QVERIFY(deleted >= before.addSecs(-1) && deleted <= QDateTime::currentDateTime().addSecs(1));
    QCOMPARE(Trash::originalPath(trashed), file);
}

void TestTrash::clashingNamesGetUniqueNames()
{
    QStringList trashed;
    for (int i = 0; i < 3; ++i) {
        QVERIFY(writeFile(m_home + QLatin1String("/report.pdf"), QByteArray::number(i)));
        trashed << Trash::trashItem(m_home + QLatin1String("/report.pdf"));
    }
    QVERIFY(QDir().mkpath(m_home + QLatin1String("/notes")));
    trashed << Trash::trashItem(m_home + QLatin1String("/notes"));
    QVERIFY(QDir().mkpath(m_home + QLatin1String("/notes")));
    trashed << Trash::trashItem(m_home + QLatin1String("/notes"));

    const QString files = m_trash + QLatin1String("/files/");
    QCOMPARE(trashed,
             QStringList({files + "report.pdf", files + "report 2.pdf", files + "report 3.pdf",
                          files + "notes", files + "notes 2"}));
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
    const QString trashed = Trash::trashItem(file);
    QVERIFY(!trashed.isEmpty());

    // Something new took the name: putting back must not replace it.
    QVERIFY(writeFile(file, "newer"));
    Error error;
    QVERIFY(Trash::putBack(trashed, &error).isEmpty());
    QCOMPARE(error.code(), qint64(FileWriteFileExistsError));
    QCOMPARE(readFile(file), QByteArray("newer"));
    QCOMPARE(readFile(trashed), QByteArray("original"));
    QVERIFY(QFileInfo::exists(infoFileOf(trashed)));

    QVERIFY(QFile::remove(file));
    QCOMPARE(Trash::putBack(trashed, &error), file);
    QCOMPARE(readFile(file), QByteArray("original"));
    QVERIFY(!QFileInfo::exists(trashed));
    QVERIFY(!QFileInfo::exists(infoFileOf(trashed)));
}

void TestTrash::otherFileSystemUsesItsOwnTrash_data()
{
    QTest::addColumn<QString>("sharedTrash");
    QTest::addColumn<QString>("expectedFolder");
    const QString uid = QString::number(getuid());
    QTest::newRow("no shared trash") << QString() << QStringLiteral(".Trash-") + uid;
    QTest::newRow("sticky shared trash")
        << QStringLiteral("sticky") << QStringLiteral(".Trash/") + uid;
    QTest::newRow("shared trash without sticky bit")
        << QStringLiteral("plain") << QStringLiteral(".Trash-") + uid;
    QTest::newRow("shared trash that is a link")
        << QStringLiteral("link") << QStringLiteral(".Trash-") + uid;
}

void TestTrash::otherFileSystemUsesItsOwnTrash()
{
    QFETCH(QString, sharedTrash);
    QFETCH(QString, expectedFolder);
    TmpfsMount volume;
    if (!volume.isMounted())
        QSKIP("needs root to mount a second file system");
    const QString top = volume.path();
    if (sharedTrash == QLatin1String("sticky") || sharedTrash == QLatin1String("plain")) {
        QVERIFY(QDir().mkdir(top + QLatin1String("/.Trash")));
        QVERIFY(chmod(QFile::encodeName(top + QLatin1String("/.Trash")).constData(),
                      sharedTrash == QLatin1String("sticky") ? 01777 : 0777) == 0);
    } else if (sharedTrash == QLatin1String("link")) {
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

    QCOMPARE(Trash::putBack(trashed, &error), file);
    QCOMPARE(readFile(file), QByteArray("on the stick"));
}

void TestTrash::noUsableTrashGives3328()
{
    // The home trash cannot be made: its folder would lie below a plain file.
    QVERIFY(writeFile(m_home + QLatin1String("/not a folder"), "x"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_home + QLatin1String("/not a folder/data")));
    const QString file = m_home + QLatin1String("/keep.txt");
    QVERIFY(writeFile(file, "stays"));
    Error error;
    QVERIFY(Trash::trashItem(file, &error).isEmpty());
    QCOMPARE(error.code(), qint64(FeatureUnsupportedError));
    QVERIFY(error.localizedDescription().contains(QLatin1String("keep.txt")));
    QCOMPARE(readFile(file), QByteArray("stays"));

    QVERIFY(Trash::trashItem(m_home + QLatin1String("/missing"), &error).isEmpty());
    QCOMPARE(error.code(), qint64(FileNoSuchFileError));
}

void TestTrash::readOnlyFileSystemGives3328()
{
    TmpfsMount volume;
    if (!volume.isMounted())
        QSKIP("needs root to mount a second file system");
    QVERIFY(writeFile(volume.path() + QLatin1String("/file.txt"), "read only"));
    QVERIFY(mount(nullptr, QFile::encodeName(volume.path()).constData(), nullptr,
                  MS_REMOUNT | MS_RDONLY, nullptr) == 0);
    Error error;
    QVERIFY(Trash::trashItem(volume.path() + QLatin1String("/file.txt"), &error).isEmpty());
    QCOMPARE(error.code(), qint64(FeatureUnsupportedError));
    QCOMPARE(readFile(volume.path() + QLatin1String("/file.txt")), QByteArray("read only"));
}

QTEST_GUILESS_MAIN(TestTrash)
#include "tst_trash.moc"
