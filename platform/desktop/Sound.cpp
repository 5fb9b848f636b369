#include "Sound.h"

#include "platform/runtime/OperationQueue.h"

#include <QApplication>
#include <QByteArray>
#include <QGuiApplication>

#include <canberra.h>

namespace platform {

namespace {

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
            ca_context_play(context, 0, CA_PROP_EVENT_ID, id.constData(), nullptr);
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
        if (ca_context_create(&m_context) != CA_SUCCESS) {
            m_context = nullptr;
            m_failed = true;
            return nullptr;
        }
        if (!application.isEmpty())
            ca_context_change_props(m_context, CA_PROP_APPLICATION_NAME, application.constData(),
                                    nullptr);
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
