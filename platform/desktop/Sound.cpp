#include "Sound.h"

#include "platform/runtime/OperationQueue.h"

#include <QApplication>
#include <QByteArray>
#include <QGuiApplication>
#include <QLibrary>

#include <canberra.h>

namespace platform {

namespace {

// libcanberra, loaded with the first sound: most runs of a program play none, and loading it with
// the codecs it links costs every start. Null members when it cannot be loaded.
struct CanberraLibrary
{
    int (*contextCreate)(ca_context **) = nullptr;
    int (*contextChangeProps)(ca_context *, ...) = nullptr;
    int (*contextPlay)(ca_context *, uint32_t, ...) = nullptr;

    static const CanberraLibrary &instance()
    {
        static const CanberraLibrary library = [] {
            CanberraLibrary loaded;
            QLibrary file(QStringLiteral("canberra"), 0);
            if (!file.load())
                return loaded;
            loaded.contextCreate =
                reinterpret_cast<decltype(contextCreate)>(file.resolve("ca_context_create"));
            loaded.contextChangeProps = reinterpret_cast<decltype(contextChangeProps)>(
                file.resolve("ca_context_change_props"));
            loaded.contextPlay =
                reinterpret_cast<decltype(contextPlay)>(file.resolve("ca_context_play"));
            if (!loaded.contextCreate || !loaded.contextChangeProps || !loaded.contextPlay)
                return CanberraLibrary();
            return loaded;
        }();
        return library;
    }
};

// One libcanberra context for the process, used only on the sound queue. Opening it may wait
// for the audio server, which the main thread must never do.
class SoundPlayer
{
public:
    static SoundPlayer &instance()
    {
        // Never destroyed: a sound may still be starting when static objects go away.
        static auto *player = new SoundPlayer;
        return *player;
    }

    void play(const QString &eventId)
    {
        QByteArray id = eventId.toUtf8();
        QByteArray application = QCoreApplication::applicationName().toUtf8();
        m_queue.async([this, id = std::move(id), application = std::move(application)] {
            ca_context *context = this->context(application);
            if (!context)
                return;
            // Errors (no such sound, no theme, no device) are deliberately ignored.
            CanberraLibrary::instance().contextPlay(context, 0, CA_PROP_EVENT_ID, id.constData(),
                                                    nullptr);
        });
    }

private:
    SoundPlayer()
        : m_queue(QStringLiteral("com.lh.platform.sound"))
    { }

    ca_context *context(const QByteArray &application)
    {
        if (m_context || m_failed)
            return m_context;
        const CanberraLibrary &canberra = CanberraLibrary::instance();
        if (!canberra.contextCreate || canberra.contextCreate(&m_context) != CA_SUCCESS) {
            m_context = nullptr;
            m_failed = true;
            return nullptr;
        }
        if (!application.isEmpty())
            canberra.contextChangeProps(m_context, CA_PROP_APPLICATION_NAME,
                                        application.constData(), nullptr);
        return m_context;
    }

    SerialQueue m_queue;
    ca_context *m_context = nullptr;
    bool m_failed = false;
};

} // namespace

Sound::Sound(const QString &eventId)
    : m_eventId(eventId)
{ }

void Sound::play() const
{
    if (!isNull())
        SoundPlayer::instance().play(m_eventId);
}

namespace {
std::function<void()> &beepHandler()
{
    static std::function<void()> handler;
    return handler;
}
} // namespace

void setBeepHandlerForTesting(std::function<void()> handler)
{
    beepHandler() = std::move(handler);
}

void beep()
{
    if (beepHandler()) {
        beepHandler()();
        return;
    }
    // Without a GUI application there is no platform to ring.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        QApplication::beep();
}

} // namespace platform
