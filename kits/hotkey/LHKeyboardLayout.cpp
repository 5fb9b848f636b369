/*
 * Finds the character a key types under the keyboard layout in use. The key code is translated to
 * an X11 one and looked up in a keymap that xkbcommon builds from the server's core keyboard. The
 * keymap is kept between calls and dropped by a native event filter when the server announces a
 * change, while the active layout is read anew on each lookup. Whatever fails on the way, the
 * answer is an empty string.
 */
#include "LHKeyboardLayout.h"

#include "LHHotKeyKeyCodes.h"
#include "LHX11Connection.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QThread>

#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <memory>

namespace {

// Sub-types of an XKB event, which carries them in its second byte; the generic xcb struct calls
// that byte pad0.
constexpr quint8 LayoutXkbNewKeyboardNotify = 0;
constexpr quint8 LayoutXkbMapNotify = 1;
// Dead keys combine with the next key and have no character of their own.
constexpr xkb_keysym_t FirstDeadKeySym = 0xfe50;
constexpr xkb_keysym_t LastDeadKeySym = 0xfe93;

struct KeymapDeleter
{
    void operator()(xkb_keymap *keymap) const { xkb_keymap_unref(keymap); }
};
struct ContextDeleter
{
    void operator()(xkb_context *context) const { xkb_context_unref(context); }
};

// The server's keymap, read once and read again after the server announces a new one.
class LayoutCache final : public QAbstractNativeEventFilter
{
public:
    // Needs an application object, as the filter is installed on it. If the extension cannot be
    // set up, m_extensionReady stays false and lookups answer with an empty string.
    explicit LayoutCache(xcb_connection_t *connection)
        : m_connection(connection)
    {
        m_context.reset(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
        m_extensionReady = m_context &&
            xkb_x11_setup_xkb_extension(m_connection, XKB_X11_MIN_MAJOR_XKB_VERSION,
                                        XKB_X11_MIN_MINOR_XKB_VERSION,
                                        XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr,
                                        &m_xkbFirstEvent, nullptr);
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    QString characterForX11KeyCode(xkb_keycode_t keyCode)
    {
        if (!m_extensionReady)
            return {};
        const int32_t device = xkb_x11_get_core_keyboard_device_id(m_connection);
        if (device < 0)
            return {};
        // Building the keymap means asking the server, so it is done when none is held. A failed
        // attempt leaves the pointer null, and the next lookup tries again.
        if (!m_keymap) {
            m_keymap.reset(xkb_x11_keymap_new_from_device(m_context.get(), m_connection, device,
                                                          XKB_KEYMAP_COMPILE_NO_FLAGS));
        }
        if (!m_keymap)
            return {};
        // The layout (group) in use now decides which symbol the key has.
        xkb_layout_index_t layout = 0;
        // The state is made for this one question and released at once, because the user can
        // switch layouts without the keymap changing. If it cannot be made, layout 0 is used.
        if (xkb_state *state =
                xkb_x11_state_new_from_device(m_keymap.get(), m_connection, device)) {
            layout = xkb_state_key_get_layout(state, keyCode);
            xkb_state_unref(state);
        }
        if (layout == XKB_LAYOUT_INVALID)
            return {};
        const xkb_keysym_t *symbols = nullptr;
        // Level 0 is the key without Shift, so a key that types 1 and ! answers 1 even while Shift
        // is held.
        const int count =
            xkb_keymap_key_get_syms_by_level(m_keymap.get(), keyCode, layout, 0, &symbols);
        if (count < 1)
            return {};
        const xkb_keysym_t symbol = symbols[0];
        if (symbol >= FirstDeadKeySym && symbol <= LastDeadKeySym)
            return {};
        char text[16] = {};
        // The result is 0 for a symbol without a character and negative for a buffer that is too
        // small; both end in an empty answer.
        if (xkb_keysym_to_utf8(symbol, text, sizeof text) <= 0)
            return {};
        const QString character = QString::fromUtf8(text);
        // Control characters (Tab, Return) are not shown as the key's character.
        if (character.isEmpty() || !character.at(0).isPrint())
            return {};
        return character;
    }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        // The top bit marks an event sent by another client and is masked off: 162 becomes 34, the
        // mapping notification.
        const quint8 type = event->response_type & ~0x80;
        // A first event number of 0 means the extension reported none, so the XKB comparison is
        // skipped.
        if (type == XCB_MAPPING_NOTIFY ||
            (m_xkbFirstEvent && type == m_xkbFirstEvent &&
             (event->pad0 == LayoutXkbNewKeyboardNotify || event->pad0 == LayoutXkbMapNotify))) {
            // The keymap is dropped here and rebuilt by the next lookup, so a burst of
            // notifications costs one rebuild.
            m_keymap.reset();
        }
        // False lets Qt go on to handle the event, as it follows keyboard changes too.
        return false;
    }

private:
    xcb_connection_t *m_connection;
    std::unique_ptr<xkb_context, ContextDeleter> m_context;
    std::unique_ptr<xkb_keymap, KeymapDeleter> m_keymap;
    uint8_t m_xkbFirstEvent = 0;
    bool m_extensionReady = false;
};

// While there is no connection nothing is created, and a later call can still succeed. Once made,
// the cache stays with the connection it was given first.
LayoutCache *layoutCache()
{
    xcb_connection_t *connection = lhApplicationX11Connection();
    if (!connection)
        return nullptr;
    // One per process, kept with the application's connection.
    static LayoutCache *const cache = new LayoutCache(connection);
    return cache;
}

} // namespace

QString LHKeyboardLayoutCharacterForKeyCode(quint16 keyCode)
{
    // The cache has no lock, and its filter runs on the application's thread, so calls from other
    // threads get an empty string.
    if (!QCoreApplication::instance() ||
        QThread::currentThread() != QCoreApplication::instance()->thread())
        return {};
    const std::optional<quint8> x11KeyCode = LHX11KeyCodeForKeyCode(keyCode);
    LayoutCache *cache = x11KeyCode ? layoutCache() : nullptr;
    return cache ? cache->characterForX11KeyCode(*x11KeyCode) : QString();
}
