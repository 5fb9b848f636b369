// Launch at login through the autostart entry, in a home of the test's own: the entry GIO reads,
// a refused write or removal, and an entry removed or hidden by someone else.
#include "shell/RVLaunchAtLoginToggler.h"

#include "filemanager/model/LHUserDefaults.h"
#include "platform/desktop/Alert.h"

#include "support/Wait.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <sys/mount.h>
#include <unistd.h>

namespace {

// The program the entry names: a script that records the path it was started by.
bool makeRecordingProgram(const QString &path, const QString &recordFile)
{
    // QFile::open() does not create folders, so the parents of the program path come first.
    if (!QDir().mkpath(QFileInfo(path).path()))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The script writes to a ".part" file and then renames it, so the record file appears with its
    // content complete and a reader may go by its mere existence. printf without a newline keeps
    // the content equal to the path in $0.
    file.write("#!/bin/sh\nprintf '%s' \"$0\" > \"" + QFile::encodeName(recordFile) + ".part\"\n" +
               "mv \"" + QFile::encodeName(recordFile) + ".part\" \"" +
               QFile::encodeName(recordFile) + "\"\n");
    file.close();
    return file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Makes a folder unwritable for this process, root included: as root a tmpfs is mounted on it
// and later remounted read-only; otherwise the folder loses its write permission.
class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder(const QString &path)
        : m_path(QFile::encodeName(path))
    {
        // The folder has to exist before a tmpfs can be mounted on it. Mounting here, while it is
        // still writable, lets a test put an entry into it before seal().
        QDir().mkpath(path);
        if (geteuid() == 0)
            m_mounted = ::mount("tmpfs", m_path.constData(), "tmpfs", 0, "size=1m,mode=0755") == 0;
    }
    ~ReadOnlyFolder()
    {
        // MNT_DETACH takes the mount away even while something still has the folder open. The
        // other branch gives the write permission back, without which init() could not empty the
        // folder for the next test.
        if (m_mounted)
            ::umount2(m_path.constData(), MNT_DETACH);
        else
            QFile::setPermissions(QFile::decodeName(m_path),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // Root passes over permission bits, so as root the folder is of use only when the mount
    // succeeded. Any other user needs no mount, and the answer is true.
    bool isUsable() const { return geteuid() != 0 || m_mounted; }
    bool seal()
    {
        // A remount changes the flags of the existing mount, so source and type may be null and
        // the files in it stay.
        if (m_mounted)
            return ::mount(nullptr, m_path.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) ==
                0;
        // Read and execute permission stay, so entries can still be listed and opened, while
        // creating or removing one is refused.
        return QFile::setPermissions(QFile::decodeName(m_path), QFile::ReadOwner | QFile::ExeOwner);
    }

private:
    QByteArray m_path;
    bool m_mounted = false;
};

} // namespace

class TestRVLaunchAtLoginToggler : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void onWritesAnEntryThatStartsTheExactProgram();
    void offRemovesTheEntry();
    void aRefusedSwitchAlertsAndKeepsTheState_data();
    void aRefusedSwitchAlertsAndKeepsTheState();
    void anEntryRemovedOrHiddenElsewhereReadsOff_data();
    void anEntryRemovedOrHiddenElsewhereReadsOff();

private:
    QString autostartFolder() const { return m_home.filePath(QStringLiteral("config/autostart")); }
    bool storedSetting() const
    {
        // Reads the stored flag by itself, apart from the entry on disk, so that a test can check
        // that the two agree.
        return LHUserDefaults::standardUserDefaults()->boolForKey(IsLaunchAtLoginEnabledKey);
    }

    QTemporaryDir m_home;
    QList<QStringList> m_alerts;
};

void TestRVLaunchAtLoginToggler::initTestCase()
{
    QVERIFY(m_home.isValid());
    // The whole home is the test's own (Qt's test mode would move the config folder away from
    // XDG_CONFIG_HOME, which is what the desktop reads the autostart entries from).
    qputenv("HOME", QFile::encodeName(m_home.path()));
    // Set before the first path is asked for, so that settings, data and autostart entries land
    // below m_home.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.filePath(QStringLiteral("config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.filePath(QStringLiteral("data"))));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(m_home.filePath(QStringLiteral("cache"))));
    // Also a guard: init() deletes the autostart folder with all its contents, and a failure here
    // keeps the test functions from running against a folder outside the temporary home.
    QCOMPARE(RVLaunchAtLoginToggler::autostartEntryPath(),
             m_home.filePath(QStringLiteral("config/autostart/quillbox-plus.desktop")));
    // Stays in place for the whole run. Both texts of an alert are kept as one list, so one alert
    // is one element of m_alerts.
    platform::Alert::setResponder([this](const platform::Alert &alert) {
        m_alerts.append({alert.messageText(), alert.informativeText()});
        return int(platform::Alert::FirstButtonReturn);
    });
}

void TestRVLaunchAtLoginToggler::init()
{
    m_alerts.clear();
    QDir(autostartFolder()).removeRecursively();
    // The entry and the stored flag are cleared together, so a test starts from off in both
    // places.
    LHUserDefaults::standardUserDefaults()->removeObjectForKey(IsLaunchAtLoginEnabledKey);
    RVLaunchAtLoginToggler::setProgramPathForTesting(
        m_home.filePath(QStringLiteral("bin/quillbox-plus")));
}

void TestRVLaunchAtLoginToggler::cleanup()
{
    RVLaunchAtLoginToggler::setProgramPathForTesting({});
}

void TestRVLaunchAtLoginToggler::onWritesAnEntryThatStartsTheExactProgram()
{
    // Space, double quote, dollar sign and backtick are special in the Exec line of a desktop
    // entry or in a shell. If one were not escaped, the program would be started by another path
    // or not at all.
    const QString program =
        m_home.filePath(QStringLiteral("Apps with a space \"quoted\" $HOME `x`/quillbox-plus"));
    const QString record = m_home.filePath(QStringLiteral("started-as"));
    QVERIFY(makeRecordingProgram(program, record));
    RVLaunchAtLoginToggler::setProgramPathForTesting(program);

    QVERIFY(!RVLaunchAtLoginToggler::isLaunchAtStartup());
    RVLaunchAtLoginToggler::turnLaunchAtStartUpOn();
    QCOMPARE(m_alerts, QList<QStringList>());
    QVERIFY(RVLaunchAtLoginToggler::isLaunchAtStartup());
    QVERIFY(storedSetting());

    const QString entry = RVLaunchAtLoginToggler::autostartEntryPath();
    GDesktopAppInfo *info = g_desktop_app_info_new_from_filename(QFile::encodeName(entry));
    QVERIFY2(info, "GIO does not take the entry");
    // Started as a desktop starts it at login: the program gets exactly its own path.
    GError *error = nullptr;
    const bool launched = g_app_info_launch(G_APP_INFO(info), nullptr, nullptr, &error);
    // Released before the check, because QVERIFY2 returns from the function when it fails.
    g_object_unref(info);
    QVERIFY2(launched, error ? error->message : "");
    // The launch does not wait for the program to end, so the record is polled for.
    QVERIFY(fixtures::waitUntil([&] { return QFile::exists(record); }));
    QFile started(record);
    QVERIFY(started.open(QIODevice::ReadOnly));
    QCOMPARE(QFile::decodeName(started.readAll()), program);

    // The choice was saved at once.
    LHUserDefaults reread;
    // Asked of a second object, not the shared one that the switch went through.
    QVERIFY(reread.boolForKey(IsLaunchAtLoginEnabledKey));
}

void TestRVLaunchAtLoginToggler::offRemovesTheEntry()
{
    RVLaunchAtLoginToggler::turnLaunchAtStartUpOn();
    QVERIFY(QFile::exists(RVLaunchAtLoginToggler::autostartEntryPath()));
    RVLaunchAtLoginToggler::turnLaunchAtStartUpOff();
    QVERIFY(!QFile::exists(RVLaunchAtLoginToggler::autostartEntryPath()));
    QVERIFY(!storedSetting());
    QVERIFY(!RVLaunchAtLoginToggler::isLaunchAtStartup());
    // Off again, with nothing left to remove, is no failure.
    RVLaunchAtLoginToggler::turnLaunchAtStartUpOff();
    QCOMPARE(m_alerts, QList<QStringList>());
    QVERIFY(QDir(autostartFolder()).isEmpty());
}

void TestRVLaunchAtLoginToggler::aRefusedSwitchAlertsAndKeepsTheState_data()
{
    QTest::addColumn<bool>("initiallyOn");
    QTest::newRow("on into a read-only folder") << false;
    QTest::newRow("off from a read-only folder") << true;
}

void TestRVLaunchAtLoginToggler::aRefusedSwitchAlertsAndKeepsTheState()
{
    QFETCH(bool, initiallyOn);
    // Made before the entry is written: as root the mount hides what was in the folder earlier, so
    // an entry written first would vanish from sight.
    ReadOnlyFolder folder(autostartFolder());
    if (!folder.isUsable())
        QSKIP("no tmpfs can be mounted");
    if (initiallyOn)
        RVLaunchAtLoginToggler::turnLaunchAtStartUpOn();
    QCOMPARE(RVLaunchAtLoginToggler::isLaunchAtStartup(), initiallyOn);
    // Sealed once the starting state is reached. Sealing earlier would make the switch to "on"
    // fail during the preparation.
    QVERIFY(folder.seal());

    if (initiallyOn)
        RVLaunchAtLoginToggler::turnLaunchAtStartUpOff();
    else
        RVLaunchAtLoginToggler::turnLaunchAtStartUpOn();

    // The whole list is compared, so this also shows that switching on before the seal raised no
    // alert and that the refusal raised exactly one.
    QCOMPARE(m_alerts,
             QList<QStringList>({{QStringLiteral("An error ocurred"),
                                  QStringLiteral("An unexpected error occurred.")}}));
    // Read before isLaunchAtStartup() is asked, so this is the flag as the refused switch left it.
    QCOMPARE(storedSetting(), initiallyOn);
    QCOMPARE(RVLaunchAtLoginToggler::isLaunchAtStartup(), initiallyOn);
    // Nothing half-written was left behind.
    QCOMPARE(
        QDir(autostartFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        initiallyOn ? QStringList({QStringLiteral("quillbox-plus.desktop")}) : QStringList());
}

void TestRVLaunchAtLoginToggler::anEntryRemovedOrHiddenElsewhereReadsOff_data()
{
    QTest::addColumn<QByteArray>("replacement");
    QTest::addColumn<bool>("on");
    // An empty replacement deletes the entry.
    QTest::newRow("deleted") << QByteArray() << false;
    QTest::newRow("Hidden=true") << QByteArray("[Desktop Entry]\nType=Application\nName=Q\n"
                                               "Exec=/bin/true\nHidden=true\n")
                                 << false;
    QTest::newRow("Hidden=false") << QByteArray("[Desktop Entry]\nType=Application\nName=Q\n"
                                                "Exec=/bin/true\nHidden=false\n")
                                  << true;
    // The key counts in the [Desktop Entry] group alone. Here it stands under an action's group,
    // so a plain search of the text for "Hidden=true" would wrongly read off.
    QTest::newRow("Hidden=true in another group")
        << QByteArray("[Desktop Entry]\nType=Application\nName=Q\nExec=/bin/true\n"
                      "[Desktop Action x]\nHidden=true\n")
        << true;
}

void TestRVLaunchAtLoginToggler::anEntryRemovedOrHiddenElsewhereReadsOff()
{
    QFETCH(QByteArray, replacement);
    QFETCH(bool, on);
    RVLaunchAtLoginToggler::turnLaunchAtStartUpOn();
    QVERIFY(storedSetting());

    const QString entry = RVLaunchAtLoginToggler::autostartEntryPath();
    QVERIFY(QFile::remove(entry));
    if (!replacement.isEmpty()) {
        // The file is closed at the end of this block, which puts the bytes on disk before the
        // entry is read again.
        QFile file(entry);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(replacement);
    }
    QCOMPARE(RVLaunchAtLoginToggler::isLaunchAtStartup(), on);
    // The flag was true before the entry was changed from outside. With the entry deleted or
    // hidden it must be false by now, so asking for the state has to bring the flag into line.
    QCOMPARE(storedSetting(), on);

    // Switching on again gives a working entry.
    RVLaunchAtLoginToggler::turnLaunchAtStartUpOn();
    // In the Hidden=true row an entry already exists, so switching on must replace its content and
    // not stop at finding a file.
    QVERIFY(RVLaunchAtLoginToggler::isLaunchAtStartup());
    QVERIFY(storedSetting());
}

// No GUI application is needed, as alerts are answered by the responder.
QTEST_GUILESS_MAIN(TestRVLaunchAtLoginToggler)
#include "tst_rvlaunchatlogintoggler.moc"
