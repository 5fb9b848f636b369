// The lock a running instance holds for its session bus: a start skips asking the bus only where
// the lock can be looked at and nobody holds it.
#include "shell/InstanceLock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

class TestInstanceLock : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void heldOnlyWhileAnInstanceHoldsIt();
    void eachBusHasItsOwnLock();
    void runtimeFolderIsFoundByItsBytes();
    void whereItCannotBeLookedAtTheBusIsAsked_data();
    void whereItCannotBeLookedAtTheBusIsAsked();

private:
    std::unique_ptr<QTemporaryDir> m_runtime;
    QByteArray m_savedRuntime;
    QByteArray m_savedBus;
};

void TestInstanceLock::init()
{
    m_savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    m_savedBus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    m_runtime = std::make_unique<QTemporaryDir>();
    QVERIFY(m_runtime->isValid());
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime->path()));
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/tmp/a-bus");
}

void TestInstanceLock::cleanup()
{
    qputenv("XDG_RUNTIME_DIR", m_savedRuntime);
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_savedBus);
    m_runtime.reset();
}

void TestInstanceLock::heldOnlyWhileAnInstanceHoldsIt()
{
    QVERIFY(InstanceLock::path().startsWith(m_runtime->path() + QLatin1Char('/')));
    // No instance ever ran.
    QVERIFY(!InstanceLock::mayBeHeld());
    {
        InstanceLock instance;
        QVERIFY(instance.acquire());
        QVERIFY(instance.isHeld());
        QVERIFY(InstanceLock::mayBeHeld());
        // Looking does not take it: a second instance could not have it either.
        InstanceLock second;
        QVERIFY(!second.acquire());
        QVERIFY(InstanceLock::mayBeHeld());
    }
    // The instance ended; its file stays behind, free.
    QVERIFY(QFile::exists(InstanceLock::path()));
    QVERIFY(!InstanceLock::mayBeHeld());
    InstanceLock next;
    QVERIFY(next.acquire());
}

void TestInstanceLock::eachBusHasItsOwnLock()
{
    InstanceLock instance;
    QVERIFY(instance.acquire());
    const QString first = InstanceLock::path();
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/tmp/another-bus");
    QVERIFY(InstanceLock::path() != first);
    QVERIFY(!InstanceLock::mayBeHeld());
}

void TestInstanceLock::runtimeFolderIsFoundByItsBytes()
{
    // A name that is not UTF-8: read as text, it would name another folder, where no instance
    // could take the lock.
    const QByteArray folder = QFile::encodeName(m_runtime->path()) + "/run\xff";
    QVERIFY(::mkdir(folder.constData(), 0700) == 0);
    qputenv("XDG_RUNTIME_DIR", folder);
    {
        InstanceLock instance;
        QVERIFY(instance.acquire());
        QVERIFY(InstanceLock::mayBeHeld());
    }
    QVERIFY(!InstanceLock::mayBeHeld());
    // Removed by its bytes: the temporary folder's own removal goes by text.
    const QByteArray lock =
        folder + '/' + InstanceLock::path().section(QLatin1Char('/'), -1).toLatin1();
    QVERIFY(::unlink(lock.constData()) == 0);
    QVERIFY(::rmdir(folder.constData()) == 0);
}

void TestInstanceLock::whereItCannotBeLookedAtTheBusIsAsked_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("no runtime folder") << QStringLiteral("unset");
    QTest::newRow("the lock's name taken by a link") << QStringLiteral("link");
    QTest::newRow("the lock's name taken by a folder") << QStringLiteral("folder");
}

void TestInstanceLock::whereItCannotBeLookedAtTheBusIsAsked()
{
    QFETCH(QString, kind);
    if (kind == QLatin1String("unset")) {
        qunsetenv("XDG_RUNTIME_DIR");
        QVERIFY(InstanceLock::path().isEmpty());
    } else if (kind == QLatin1String("link")) {
        const QString target = m_runtime->filePath(QStringLiteral("elsewhere"));
        QFile made(target);
        QVERIFY(made.open(QIODevice::WriteOnly));
        made.close();
        QVERIFY(QFile::link(target, InstanceLock::path()));
    } else {
        QVERIFY(QDir().mkpath(InstanceLock::path()));
    }
    QVERIFY(InstanceLock::mayBeHeld());
    InstanceLock instance;
    QVERIFY(!instance.acquire());
}

QTEST_GUILESS_MAIN(TestInstanceLock)
#include "tst_instancelock.moc"
