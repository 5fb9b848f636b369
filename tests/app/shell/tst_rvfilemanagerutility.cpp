// The program's folders: the container folder in Documents is made on demand and answered even
// when it cannot be made; the data folder is made or its failure shown to the user.
#include "shell/RVFileManagerUtility.h"

#include "platform/desktop/Alert.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using platform::Alert;

// Runs against a temporary home folder made anew for each test. Alerts go to a list instead of the
// screen, so a test can check both what is on disk and whether the user was told.
class TestRVFileManagerUtility : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void containerFolderIsMadeOnceAndAnsweredAlike();
    void containerFolderThatCannotBeMadeIsAnsweredSilently();
    void applicationSupportFolderIsMadeWithItsParents();
    void applicationSupportFolderFailureIsShownAndAnswersNothing();

private:
    bool writeFile(const QString &path)
    {
        // Opening for writing creates the file but not its parent folder, so the parent must
        // exist. The destructor closes the file before the caller looks at the path.
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
    }

    // Replacing it in init() deletes the previous test's folder with its contents, so no test
    // finds folders made by an earlier one.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_home;
    QStringList m_alerts;
};

void TestRVFileManagerUtility::init()
{
    QStandardPaths::setTestModeEnabled(true);
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // canonicalPath() resolves symbolic links and gives an empty string for a missing folder,
    // hence the isValid() check before it. The tests compare whole paths as text, so both sides
    // need the same spelling.
    m_home = QDir(m_dir->path()).canonicalPath();
    // The Documents folder and the test-mode data folder both follow HOME.
    qputenv("HOME", QFile::encodeName(m_home));
    m_alerts.clear();
    // Answers at once with the first button, so an alert cannot hold up the run waiting for a
    // user. The lambda holds this object, which is why cleanup() takes it out again.
    Alert::setResponder([this](const Alert &alert) {
        m_alerts << alert.messageText();
        return int(Alert::FirstButtonReturn);
    });
}

void TestRVFileManagerUtility::cleanup()
{
    Alert::setResponder({});
}

void TestRVFileManagerUtility::containerFolderIsMadeOnceAndAnsweredAlike()
{
    const QString documents = m_home + QLatin1String("/Documents");
    QCOMPARE(RVFileManagerUtility::documentsDirectoryURL(),
             QUrl::fromLocalFile(documents + QLatin1Char('/')));

    const QUrl first = RVFileManagerUtility::junkDrawerContainerDirectory();
    const QUrl second = RVFileManagerUtility::junkDrawerContainerDirectory();
    QCOMPARE(first, QUrl::fromLocalFile(documents + QLatin1String("/Quillbox/")));
    QCOMPARE(second, first);
    QVERIFY(QFileInfo(first.toLocalFile()).isDir());
    // Hidden entries are listed too, so a stray dot file left by the two calls would also fail the
    // comparison.
    QCOMPARE(QDir(documents).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList {QStringLiteral("Quillbox")});
    QVERIFY(m_alerts.isEmpty());
}

void TestRVFileManagerUtility::containerFolderThatCannotBeMadeIsAnsweredSilently()
{
    // A plain file where the Documents folder belongs.
    QVERIFY(writeFile(m_home + QLatin1String("/Documents")));
    const QUrl container = RVFileManagerUtility::junkDrawerContainerDirectory();
    QCOMPARE(container, QUrl::fromLocalFile(m_home + QLatin1String("/Documents/Quillbox/")));
    QVERIFY(!QFileInfo::exists(container.toLocalFile()));
    QVERIFY(m_alerts.isEmpty());
}

void TestRVFileManagerUtility::applicationSupportFolderIsMadeWithItsParents()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    QVERIFY(data.startsWith(m_home));
    // The data folder itself must be absent here, otherwise the test would not show that missing
    // parents are made.
    QVERIFY(!QFileInfo::exists(data));

    const QUrl folder = RVFileManagerUtility::applicationSupportDirectory();
    QCOMPARE(folder, QUrl::fromLocalFile(data + QLatin1String("/Penwick-Works-Inc.QuillboxPlus/")));
    QVERIFY(QFileInfo(folder.toLocalFile()).isDir());
    // Asked again, the existing folder is no error.
    QCOMPARE(RVFileManagerUtility::applicationSupportDirectory(), folder);
    QVERIFY(m_alerts.isEmpty());
}

void TestRVFileManagerUtility::applicationSupportFolderFailureIsShownAndAnswersNothing()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // Makes the parent so that the failure comes from the last path component alone.
    QVERIFY(QDir().mkpath(data));
    // A plain file takes the folder's name.
    QVERIFY(writeFile(data + QLatin1String("/Penwick-Works-Inc.QuillboxPlus")));

    // An empty URL is the answer for failure, unlike the container folder, whose path is answered
    // even when it could not be made.
    QVERIFY(RVFileManagerUtility::applicationSupportDirectory().isEmpty());
    QCOMPARE(m_alerts.size(), 1);
    QVERIFY2(m_alerts.first().contains(QLatin1String("Penwick-Works-Inc.QuillboxPlus")),
             qPrintable(m_alerts.first()));
}

QTEST_MAIN(TestRVFileManagerUtility)
#include "tst_rvfilemanagerutility.moc"
