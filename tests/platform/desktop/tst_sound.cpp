// Sounds by freedesktop name: the sound library is loaded with the first sound played, so that a
// start of the program does not pay for it.
#include "platform/desktop/Sound.h"

#include "support/Wait.h"

#include <QFile>
#include <QTest>

namespace {

bool processHasLoaded(const QByteArray &library)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library);
}

} // namespace

class TestSound : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theSoundLibraryIsLoadedWithTheFirstSound();
};

void TestSound::theSoundLibraryIsLoadedWithTheFirstSound()
{
    QVERIFY(!processHasLoaded("libcanberra"));
    platform::Sound(QString()).play();
    QVERIFY(!processHasLoaded("libcanberra"));

    // Without a sound server or device the sound is not heard; the library is there all the same.
    platform::Sound(QStringLiteral("complete")).play();
    QVERIFY2(fixtures::waitUntil([] { return processHasLoaded("libcanberra.so"); }),
             "playing a sound never loaded libcanberra");
}

QTEST_GUILESS_MAIN(TestSound)
#include "tst_sound.moc"
