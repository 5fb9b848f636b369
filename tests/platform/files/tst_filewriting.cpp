/*
 * Checks that writeFileAtomically and PropertyList::writeToFile replace what is at a path as a
 * whole or leave it alone. The link and failure tests run the same checks over both writers: a row
 * names one, save() picks the call and holdsNewContent() picks the matching way to read the result
 * back. Folder listings taken afterwards show whether a temporary file was left behind. Each test
 * works in its own temporary folder, so the listings hold only what that test made.
 */
#include "platform/archives/PropertyList.h"
#include "platform/files/FileWriting.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace platform;

namespace {

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened gives a marker text, so it is not mistaken for an empty file in
    // a comparison.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

mode_t modeOf(const QString &path)
{
    // Uses lstat, so a link is reported as a link and not as the file it leads to. On failure the
    // result is 0, which S_ISREG rejects, so a missing path cannot pass for a regular file.
    struct stat st
    { };
    return lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode : 0;
}

const QVariantMap SavedSettings {{QStringLiteral("ShowHiddenFiles"), true},
                                 {QStringLiteral("IconSize"), 64}};

// Saves through the writer the row names; returns whether it says it succeeded.
bool save(const QString &writer, const QString &path)
{
    if (writer == QLatin1String("property list"))
        return PropertyList::writeToFile(SavedSettings, path, PropertyList::Format::Binary);
    // writeFileAtomically returns 0 for success, the opposite sense of the bool the other writer
    // gives, so it is turned round here.
    return writeFileAtomically(path, "new content") == 0;
}

bool holdsNewContent(const QString &writer, const QString &path)
{
    // Compares the parsed values, because the file is in the binary format and its bytes are not
    // the settings' text.
    if (writer == QLatin1String("property list"))
        return PropertyList::fromFile(path) == QVariant(SavedSettings);
    return readFile(path) == "new content";
}

} // namespace

class TestFileWriting : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void replacesALinkNeverItsTarget_data();
    void replacesALinkNeverItsTarget();
    void keepsTheModeOfTheFileItReplaces();
    void failureLeavesThePathAndNoTemporary_data();
    void failureLeavesThePathAndNoTemporary();
};

void TestFileWriting::replacesALinkNeverItsTarget_data()
{
    QTest::addColumn<QString>("writer");
    QTest::addColumn<QString>("linkTarget");
    QTest::addColumn<bool>("targetExists");
    // Each writer gets the same three links, which makes six rows. In the dangling one the target
    // must still be absent after the save.
    for (const QString writer : {"atomic write", "property list"}) {
        QTest::addRow("%s, link to a file beside it", qPrintable(writer))
            << writer << QStringLiteral("other.plist") << true;
        QTest::addRow("%s, link to a file in another folder", qPrintable(writer))
            << writer << QStringLiteral("elsewhere/other.plist") << true;
        QTest::addRow("%s, dangling link", qPrintable(writer))
            << writer << QStringLiteral("elsewhere/missing.plist") << false;
    }
}

void TestFileWriting::replacesALinkNeverItsTarget()
{
    QFETCH(QString, writer);
    QFETCH(QString, linkTarget);
    QFETCH(bool, targetExists);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("elsewhere")));
    const QString other = dir.filePath(linkTarget);
    if (targetExists)
        QVERIFY(writeFile(other, "someone else's file"));
    const QString settings = dir.filePath(QStringLiteral("settings.plist"));
    QVERIFY(QFile::link(other, settings));

    QVERIFY(save(writer, settings));
    // modeOf does not follow links, so this passes only if the link itself was replaced by a
    // regular file. Reading the content alone would also succeed through a link.
    QVERIFY(S_ISREG(modeOf(settings)));
    QVERIFY(holdsNewContent(writer, settings));
    if (targetExists)
        QCOMPARE(readFile(other), QByteArray("someone else's file"));
    else
        QVERIFY(!QFileInfo::exists(other));
    // Counts files directly in the folder, hidden ones included, so a leftover temporary would
    // raise the number. A target beside the link gives 2, other.plist and settings.plist. A target
    // under "elsewhere" gives 1, since QDir::Files does not list folders.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(),
             linkTarget.contains(QLatin1Char('/')) ? 1 : 2);
}

void TestFileWriting::keepsTheModeOfTheFileItReplaces()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("private"));
    QVERIFY(writeFile(path, "old"));
    QVERIFY(chmod(QFile::encodeName(path).constData(), 0600) == 0);
    QCOMPARE(writeFileAtomically(path, "new"), 0);
    QCOMPARE(readFile(path), QByteArray("new"));
    // The mask 07777 drops the file type bits that lstat puts in the same field and keeps the
    // permission bits, so 0600 can be compared directly.
    QCOMPARE(modeOf(path) & 07777, mode_t(0600));

    AtomicWriteOptions options;
    // Nothing exists at the fresh path, so there is no mode to carry over and the one from the
    // options must apply.
    options.newFileMode = 0600;
    const QString fresh = dir.filePath(QStringLiteral("fresh"));
    QCOMPARE(writeFileAtomically(fresh, "first", options), 0);
    QCOMPARE(modeOf(fresh) & 07777, mode_t(0600));
}

void TestFileWriting::failureLeavesThePathAndNoTemporary_data()
{
    QTest::addColumn<QString>("writer");
    QTest::addColumn<QString>("obstacle");
    for (const QString writer : {"atomic write", "property list"}) {
        QTest::addRow("%s, a folder at the path", qPrintable(writer))
            << writer << QStringLiteral("folder");
        QTest::addRow("%s, no folder for the path", qPrintable(writer))
            << writer << QStringLiteral("missing folder");
    }
}

void TestFileWriting::failureLeavesThePathAndNoTemporary()
{
    QFETCH(QString, writer);
    QFETCH(QString, obstacle);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString path = dir.filePath(QStringLiteral("settings.plist"));
    if (obstacle == QLatin1String("folder")) {
        // Creates settings.plist as a folder with something in it, so the checks below can tell
        // that both the folder and its contents survived.
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("settings.plist/inside")));
    } else {
        path = dir.filePath(QStringLiteral("no such folder/settings.plist"));
    }
    QVERIFY(!save(writer, path));
    // Includes hidden entries, which a temporary file may well be, and leaves out "." and "..",
    // which would keep the list from ever being empty.
    const auto everything = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    if (obstacle == QLatin1String("folder")) {
        QCOMPARE(QDir(dir.path()).entryList(everything), QStringList {"settings.plist"});
        QCOMPARE(QDir(path).entryList(everything), QStringList {"inside"});
    } else {
        // Empty also means that the writer did not create the missing folder on its way to
        // failing.
        QVERIFY(QDir(dir.path()).entryList(everything).isEmpty());
    }
}

QTEST_GUILESS_MAIN(TestFileWriting)
#include "tst_filewriting.moc"
