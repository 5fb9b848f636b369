// A settings file found damaged at the start is kept aside by the settings store; the program says
// so once, with the kept file's name and folder: at the first start that can show an alert, and
// never again after that.
#include "shell/SettingsKeptAside.h"

#include "filemanager/model/LHUserDefaults.h"
#include "platform/desktop/Alert.h"
#include "platform/files/Paths.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

class TestSettingsKeptAside : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void toldOnceWhenAnAlertCanBeAnswered();

private:
    QTemporaryDir m_home;
    QString m_keptAside;
};

void TestSettingsKeptAside::initTestCase()
{
    QVERIFY(m_home.isValid());
    qputenv("HOME", QFile::encodeName(m_home.path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.filePath(QStringLiteral("data"))));
    QStandardPaths::setTestModeEnabled(true);
    // Damaged before the store first reads it.
    const QString path =
        LHUserDefaults::urlForDefaultsPropertyListFileWithSuiteName(QString()).toLocalFile();
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.write("<?xml version=\"1.0\"?><plist><dict><key>k</key><tr") > 0);
    file.close();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("kept as")));
    m_keptAside = LHUserDefaults::standardUserDefaults()->settingsFileKeptAsideURL().toLocalFile();
    QVERIFY(m_keptAside.startsWith(path + QStringLiteral(".corrupt-")));
    QVERIFY(QFile::exists(m_keptAside));
}

void TestSettingsKeptAside::cleanup()
{
    platform::Alert::setResponder({});
}

void TestSettingsKeptAside::toldOnceWhenAnAlertCanBeAnswered()
{
    LHUserDefaults *store = LHUserDefaults::standardUserDefaults();
    const QString key = QLatin1String(SettingsKeptAside::UntoldPathKey);

    // No alert can be answered here (no screen): nothing is said, and the kept file waits in the
    // settings for a start that can.
    QVERIFY(!SettingsKeptAside::tellOnce());
    QCOMPARE(store->stringForKey(key).value_or(QString()), m_keptAside);

    QStringList told;
    platform::Alert::setResponder([&told](const platform::Alert &alert) {
        told.append(alert.messageText() + QLatin1Char('\n') + alert.informativeText());
        return int(platform::Alert::FirstButtonReturn);
    });
    QVERIFY(SettingsKeptAside::tellOnce());
    QTRY_COMPARE(told.size(), 1);
    QVERIFY2(told.constFirst().contains(
                 QStringLiteral("“%1”").arg(platform::lastPathComponent(m_keptAside))),
             qPrintable(told.constFirst()));
    QVERIFY2(
        told.constFirst().contains(QStringLiteral("“%1”").arg(platform::parentPath(m_keptAside))),
        qPrintable(told.constFirst()));
    QVERIFY(!store->objectForKey(key).isValid());

    // Told: not again.
    QVERIFY(!SettingsKeptAside::tellOnce());
    QCoreApplication::processEvents();
    QCOMPARE(told.size(), 1);
}

QTEST_MAIN(TestSettingsKeptAside)
#include "tst_settingskeptaside.moc"
