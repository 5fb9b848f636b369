/*
 * Grabs key combinations on the root window and turns a matching press and the release after it
 * into one call of the installed handler. Registering reads the Num Lock modifier first, then
 * grabs the key under several lock states and stores them with the registration. A native event
 * filter passes xcb events from Qt to the service, which remembers the matched press by its
 * reference and fires when that key comes up. When the keyboard mapping changes, the stored states
 * are released and grabbed anew if Num Lock has moved to another modifier bit.
 */
#include "LHX11HotKeyService.h"

#include "LHHotKeyKeyCodes.h"
#include "LHX11Connection.h"
#include "platform/desktop/KeyModifiers.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>

#include <xcb/xcb.h>
// The XKB header names a field "explicit".
#define explicit xkb_explicit
#include <xcb/xkb.h>
#undef explicit

#include <cstdlib>

namespace {

constexpr xcb_keysym_t NumLockKeySym = 0xff7f;
// XKB events share a single event code, and the second byte, which xcb calls pad0, tells them
// apart. These two values are compared with that byte in handleEvent.
constexpr quint8 XkbNewKeyboardNotify = 0;
constexpr quint8 XkbMapNotify = 1;
// The core modifier bits of a key state; above them sit the buttons and XKB's group.
constexpr quint16 CoreModifierBits = 0xff;

// The two requests are sent before either reply is awaited, so their answers cost one wait on the
// server instead of two. Each cookie has to be redeemed once, which numLockMaskFromReplies does.
struct NumLockMaskCookies
{
    xcb_get_keyboard_mapping_cookie_t keyboard;
    xcb_get_modifier_mapping_cookie_t modifiers;
};

NumLockMaskCookies askForNumLockMask(xcb_connection_t *connection)
{
    const xcb_setup_t *setup = xcb_get_setup(connection);
    // Both ends of the range count, hence the 1: key codes 8 to 255 make 248 keys.
    const int count = setup->max_keycode - setup->min_keycode + 1;
    return {xcb_get_keyboard_mapping(connection, setup->min_keycode, count),
            xcb_get_modifier_mapping(connection)};
}

// The modifier bit that the server's modifier mapping gives the Num Lock key; 0 when none.
quint16 numLockMaskFromReplies(xcb_connection_t *connection, const NumLockMaskCookies &cookies)
{
    const int first = xcb_get_setup(connection)->min_keycode;
    // These calls block until the server answers and return memory that the caller frees. Either
    // may be null on an error; the mask then stays 0, and free accepts the null.
    xcb_get_keyboard_mapping_reply_t *keyboard =
        xcb_get_keyboard_mapping_reply(connection, cookies.keyboard, nullptr);
    xcb_get_modifier_mapping_reply_t *modifiers =
        xcb_get_modifier_mapping_reply(connection, cookies.modifiers, nullptr);
    quint16 mask = 0;
    if (keyboard && modifiers) {
        const int perKeyCode = keyboard->keysyms_per_keycode;
        const xcb_keysym_t *symbols = xcb_get_keyboard_mapping_keysyms(keyboard);
        const int symbolCount = xcb_get_keyboard_mapping_keysyms_length(keyboard);
        auto isNumLock = [&](xcb_keycode_t keyCode) {
            // The symbols lie in one flat table, a row per key code, starting at the lowest code.
            // With a first code of 8 and 7 symbols per key, key code 77 starts at (77 - 8) * 7 =
            // 483. The bounds tests keep a key code outside the table from reading past either
            // end.
            const int start = (keyCode - first) * perKeyCode;
            for (int i = 0; i < perKeyCode && start + i < symbolCount; ++i) {
                if (start >= 0 && symbols[start + i] == NumLockKeySym)
                    return true;
            }
            return false;
        };
        const int perModifier = modifiers->keycodes_per_modifier;
        const xcb_keycode_t *keyCodes = xcb_get_modifier_mapping_keycodes(modifiers);
        // The modifier mapping has eight rows, one for each modifier bit from Shift up, with
        // perModifier key codes in each. A zero key code is an unused slot. The first row that
        // holds Num Lock wins: a find in row 4 gives 1 << 4 = 0x10, and the nonzero mask ends the
        // outer loop.
        for (int modifier = 0; modifier < 8 && !mask; ++modifier) {
            for (int j = 0; j < perModifier; ++j) {
                const xcb_keycode_t keyCode = keyCodes[modifier * perModifier + j];
                if (keyCode && isNumLock(keyCode)) {
                    mask = quint16(1u << modifier);
                    break;
                }
            }
        }
    }
    std::free(keyboard);
    std::free(modifiers);
    return mask;
}

// Sends and waits in one go, for a mapping change, where there are no other requests to send
// alongside.
quint16 readNumLockMask(xcb_connection_t *connection)
{
    return numLockMaskFromReplies(connection, askForNumLockMask(connection));
}

} // namespace

// Forwards xcb events and nothing else, since handleEvent casts the message to an xcb event
// without checking. Returning true keeps the event from Qt's own handling. The service owns the
// filter, so the bare pointer back to it needs no ownership.
class LHX11HotKeyService::EventFilter final : public QAbstractNativeEventFilter
{
public:
    explicit EventFilter(LHX11HotKeyService *service)
        : m_service(service)
    { }
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        return eventType == "xcb_generic_event_t" && m_service->handleEvent(message);
    }

private:
    LHX11HotKeyService *m_service;
};

std::unique_ptr<LHX11HotKeyService> LHX11HotKeyService::create()
{
    xcb_connection_t *connection = lhApplicationX11Connection();
    if (!connection)
        return nullptr;
    return std::unique_ptr<LHX11HotKeyService>(new LHX11HotKeyService(connection));
}

// Takes a live connection, which create() has checked; that check also implies an application
// object to install the filter on. The root window is that of the first screen, and both the grabs
// and the test in handleEvent use it.
LHX11HotKeyService::LHX11HotKeyService(void *connection)
    : m_connection(connection)
{
    auto *c = static_cast<xcb_connection_t *>(m_connection);
    m_root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    m_filter = std::make_unique<EventFilter>(this);
    QCoreApplication::instance()->installNativeEventFilter(m_filter.get());
}

// Asked of the server with the first hot key, not when the service is made: most starts register
// none, and each answer waits for the server. The requests go out together.
void LHX11HotKeyService::prepareKeyboard()
{
    if (m_keyboardPrepared)
        return;
    // Set before the requests, so a server without XKB or with a failed reply is not asked again
    // at the next hot key.
    m_keyboardPrepared = true;
    auto *c = static_cast<xcb_connection_t *>(m_connection);
    const NumLockMaskCookies numLockCookies = askForNumLockMask(c);
    // A held key then repeats its press only: the release that fires comes once, at the end.
    const xcb_query_extension_reply_t *xkb = xcb_get_extension_data(c, &xcb_xkb_id);
    if (xkb && xkb->present) {
        // Stays 0 without XKB, which handleEvent reads as having no XKB events to look for.
        m_xkbFirstEvent = xkb->first_event;
        // The server accepts other XKB requests only from a client that has sent this one, so it
        // goes out before the flags request. The replies hold nothing needed here, but they must
        // be fetched and freed.
        const auto useCookie =
            xcb_xkb_use_extension(c, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION);
        const auto flagsCookie = xcb_xkb_per_client_flags(
            c, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT,
            XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT, 0, 0, 0);
        std::free(xcb_xkb_use_extension_reply(c, useCookie, nullptr));
        std::free(xcb_xkb_per_client_flags_reply(c, flagsCookie, nullptr));
    }
    // Redeems the cookies sent at the top. The mask has to be in place before statesToGrab runs,
    // or the grabs would miss the Num Lock states.
    m_numLockMask = numLockMaskFromReplies(c, numLockCookies);
}

LHX11HotKeyService::~LHX11HotKeyService()
{
    // The application may already be gone, and then there is no filter list to leave.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(m_filter.get());
    for (const Registration &registration : std::as_const(m_registrations))
        ungrab(registration.x11KeyCode, registration.grabbedStates);
}

void LHX11HotKeyService::installEventHandler(EventHandler handler)
{
    m_handler = std::move(handler);
}

// A passive grab matches the exact modifier state, so a hot key grabbed with its own modifiers
// alone would go dead while Caps Lock or Num Lock is on. With modifiers 0x04, Lock 0x02 and Num
// Lock 0x10 the states are 0x04, 0x06, 0x14 and 0x16. With a Num Lock mask of 0 the duplicates
// drop out and two remain, so no state is grabbed twice.
QList<quint16> LHX11HotKeyService::statesToGrab(quint16 x11Modifiers) const
{
    QList<quint16> states;
    for (const quint16 extra : {quint16(0), quint16(platform::X11LockMask), m_numLockMask,
                                quint16(platform::X11LockMask | m_numLockMask)}) {
        const quint16 state = x11Modifiers | extra;
        if (!states.contains(state))
            states.append(state);
    }
    return states;
}

bool LHX11HotKeyService::grab(quint8 x11KeyCode, const QList<quint16> &states)
{
    auto *c = static_cast<xcb_connection_t *>(m_connection);
    QList<xcb_void_cookie_t> cookies;
    for (const quint16 state : states) {
        // The 0 turns owner events off, so the server reports the key against the root window,
        // which handleEvent tests for. The asynchronous modes keep the keyboard and pointer from
        // freezing during the grab.
        cookies.append(xcb_grab_key_checked(c, 0, m_root, state, x11KeyCode, XCB_GRAB_MODE_ASYNC,
                                            XCB_GRAB_MODE_ASYNC));
    }
    // Every request is checked: a grab another client holds fails with BadAccess, and an
    // unchecked failure would leave a hot key that never fires.
    QList<quint16> taken;
    // Cookies and states share their index, so a request without an error adds its own state to
    // the taken ones. If one of four fails, the other three are released again.
    for (qsizetype i = 0; i < cookies.size(); ++i) {
        if (xcb_generic_error_t *error = xcb_request_check(c, cookies.at(i)))
            std::free(error);
        else
            taken.append(states.at(i));
    }
    if (taken.size() == states.size())
        return true;
    ungrab(x11KeyCode, taken);
    return false;
}

void LHX11HotKeyService::ungrab(quint8 x11KeyCode, const QList<quint16> &states)
{
    auto *c = static_cast<xcb_connection_t *>(m_connection);
    for (const quint16 state : states)
        xcb_ungrab_key(c, x11KeyCode, m_root, state);
    // Ungrab requests have no reply to wait for and would otherwise sit in xcb's output buffer
    // until something else sends it.
    xcb_flush(c);
}

// Works in the order translate, prepare, grab, store, so a failure at any step leaves no
// registration behind. The reason is written only if the caller passed a string for it. The
// returned reference is what unregisterEventHotKey expects.
std::optional<quint64> LHX11HotKeyService::registerEventHotKey(quint16 keyCode,
                                                               quint64 modifierFlags,
                                                               LHEventHotKeyID hotKeyID,
                                                               QString *failureReason)
{
    const std::optional<quint8> x11KeyCode = LHX11KeyCodeForKeyCode(keyCode);
    if (!x11KeyCode) {
        if (failureReason)
            *failureReason = LHHotKeyNoKeyCodeReason;
        return std::nullopt;
    }
    prepareKeyboard();
    Registration registration;
    registration.hotKeyID = hotKeyID;
    registration.x11KeyCode = *x11KeyCode;
    registration.x11Modifiers = platform::x11ModifiersForModifierMask(modifierFlags);
    registration.grabbedStates = statesToGrab(registration.x11Modifiers);
    if (!grab(registration.x11KeyCode, registration.grabbedStates)) {
        if (failureReason)
            *failureReason = LHHotKeyHeldByAnotherProgramReason;
        return std::nullopt;
    }
    // References count up from 1, which leaves 0 free to mean that no hot key is pressed.
    const quint64 reference = m_nextReference++;
    m_registrations.insert(reference, registration);
    return reference;
}

// An unknown reference is ignored. The grabs are released before the entry is erased, because the
// key code and states are read from it. If this hot key is held down at the time, the pending
// press is forgotten and its release does not fire.
void LHX11HotKeyService::unregisterEventHotKey(quint64 reference)
{
    const auto found = m_registrations.constFind(reference);
    if (found == m_registrations.constEnd())
        return;
    ungrab(found->x11KeyCode, found->grabbedStates);
    m_registrations.erase(found);
    if (m_pressedReference == reference)
        m_pressedReference = 0;
}

bool LHX11HotKeyService::handleEvent(void *message)
{
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    // The top bit marks events that a client sent with SendEvent; without clearing it they would
    // not match the type constants.
    const quint8 type = event->response_type & ~0x80;
    if (type == XCB_KEY_PRESS) {
        const auto *press = static_cast<const xcb_key_press_event_t *>(message);
        // A press reported on another window is ordinary typing and stays with Qt.
        if (press->event != m_root)
            return false;
        // Drops the button and group bits, which the grabbed states never contain: 0x2014 becomes
        // 0x14, which can match.
        const quint16 state = press->state & CoreModifierBits;
        for (auto it = m_registrations.cbegin(); it != m_registrations.cend(); ++it) {
            if (it->x11KeyCode == press->detail && it->grabbedStates.contains(state)) {
                m_pressedKeyCode = press->detail;
                m_pressedReference = it.key();
                return true;
            }
        }
        return false;
    }
    if (type == XCB_KEY_RELEASE) {
        const auto *release = static_cast<const xcb_key_release_event_t *>(message);
        // Only the key code is compared, not the modifiers, because the user may let go of those
        // before the key itself.
        if (!m_pressedReference || release->detail != m_pressedKeyCode)
            return false;
        const auto found = m_registrations.constFind(m_pressedReference);
        // Cleared before the handler runs, so one press fires at most once. The release is
        // swallowed even when there is nothing to call, as its press was.
        m_pressedReference = 0;
        if (found == m_registrations.constEnd() || !m_handler)
            return true;
        LHHotKeyServiceEvent fired;
        fired.hotKeyID = found->hotKeyID;
        fired.location = QPointF(release->root_x, release->root_y);
        fired.modifierFlags =
            platform::modifierMaskForX11Modifiers(release->state & CoreModifierBits);
        // X server time is in milliseconds, the event's in seconds: 12500 becomes 12.5.
        fired.timestamp = release->time / 1000.0;
        m_handler(fired);
        return true;
    }
    // The first test matters without XKB: m_xkbFirstEvent is then 0, and an X error, whose type is
    // also 0, could pass for an XKB event. Mapping events fall through to the final false, so Qt
    // sees them too.
    const bool xkbMappingChange = m_xkbFirstEvent && type == m_xkbFirstEvent &&
        (event->pad0 == XkbNewKeyboardNotify || event->pad0 == XkbMapNotify);
    if (type == XCB_MAPPING_NOTIFY || xkbMappingChange)
        regrabAfterMappingChange();
    return false;
}

void LHX11HotKeyService::regrabAfterMappingChange()
{
    // Before the first hot key the mapping is read when that key comes.
    if (!m_keyboardPrepared)
        return;
    const quint16 numLockMask = readNumLockMask(static_cast<xcb_connection_t *>(m_connection));
    // Most of a mapping change does not concern the grabs; only a moved Num Lock bit alters the
    // states to grab.
    if (numLockMask == m_numLockMask)
        return;
    m_numLockMask = numLockMask;
    for (Registration &registration : m_registrations) {
        // The old states have to be released before they are overwritten, or nothing would record
        // which grabs to give back.
        ungrab(registration.x11KeyCode, registration.grabbedStates);
        registration.grabbedStates = statesToGrab(registration.x11Modifiers);
        if (!grab(registration.x11KeyCode, registration.grabbedStates))
            qWarning("A hot key could not be grabbed again after the keyboard mapping changed");
    }
}
