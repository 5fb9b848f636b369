/*
 * Keeps the set of registered hot keys and ties it to the hot-key service. Registering asks the
 * service first and adds the hot key only on success, with the service's reference and a fresh ID.
 * When the service reports an event, hk_hotKeyHandler finds the hot key by that ID and invokes it.
 * Removal goes through unregisterHotKey, which also ends the service's registration. The set
 * hashes key code and modifiers, so neither may change while a hot key is in it.
 */
#include "LHHotKeyCenter.h"

#include <QtGlobal>

#include <vector>

LHHotKeyCenter *LHHotKeyCenter::sharedHotKeyCenter()
{
    // Lives as long as the process: its grabs and handler stay until the program quits.
    static LHHotKeyCenter *const center =
        new LHHotKeyCenter(LHHotKeyService::createSystemService());
    return center;
}

LHHotKeyCenter::LHHotKeyCenter(std::unique_ptr<LHHotKeyService> service)
    : m_service(std::move(service))
{
    // The handler holds a bare pointer to this centre, so it must not outlive it; the destructor
    // takes it out again.
    m_service->installEventHandler([this](const LHHotKeyServiceEvent &event) {
        return hk_hotKeyHandler(nullptr, event, this);
    });
}

LHHotKeyCenter::~LHHotKeyCenter()
{
    // An empty handler replaces the one that captured this centre, before the members it uses are
    // destroyed.
    m_service->installEventHandler({});
}

LHHotKeyPtr LHHotKeyCenter::registerHotKey(const LHHotKeyPtr &hotKey)
{
    // The lookup goes by identity, so an equal hot key held in another object also ends the call
    // here, and the service is not asked twice for one combination.
    if (_registeredHotKeys.contains(hotKey))
        return hotKey;
    QString reason;
    const std::optional<quint64> reference = m_service->registerEventHotKey(
        hotKey->keyCode(), hotKey->modifierFlags(), {LHHotKeySignature, _nextHotKeyID}, &reason);
    if (!reference) {
        m_lastRegistrationFailureReason = reason;
        // Stored under the identity hash, so a later refusal of the same combination replaces the
        // reason and a success removes it.
        m_refusals.insert(hotKey->hash(), reason);
        return nullptr;
    }
    m_lastRegistrationFailureReason.clear();
    m_refusals.remove(hotKey->hash());
    hotKey->_hotKeyRef = reference;
    // The ID advances only after a success; a refused attempt leaves it for the next one. If 1 is
    // refused, the next hot key is still offered as 1.
    hotKey->_hotKeyID = _nextHotKeyID++;
    _registeredHotKeys.insert(hotKey);
    return hotKey;
}

LHHotKeyPtr LHHotKeyCenter::registerHotKeyWithKeyCodeModifierFlagsTask(quint16 keyCode,
                                                                       quint64 modifierFlags,
                                                                       LHHotKey::Task task)
{
    // Null can therefore mean a duplicate as well as a refusal; a duplicate leaves the last
    // failure reason as it was.
    if (hasRegisteredHotKeyWithKeyCodeModifierFlags(keyCode, modifierFlags))
        return nullptr;
    return registerHotKey(
        LHHotKey::hotKeyWithKeyCodeModifierFlagsTask(keyCode, modifierFlags, std::move(task)));
}

LHHotKeyPtr LHHotKeyCenter::registerHotKeyWithKeyCodeModifierFlagsTargetActionObject(
    quint16 keyCode, quint64 modifierFlags, QObject *target, const QByteArray &action,
    const QVariant &object)
{
    if (hasRegisteredHotKeyWithKeyCodeModifierFlags(keyCode, modifierFlags))
        return nullptr;
    // The task stays empty, so firing does nothing once the target is gone or if it lacks the
    // method.
    auto hotKey = LHHotKey::hotKeyWithKeyCodeModifierFlagsTask(keyCode, modifierFlags, {});
    hotKey->_setTarget(target);
    hotKey->_setAction(action);
    hotKey->_setObject(object);
    return registerHotKey(hotKey);
}

bool LHHotKeyCenter::hasRegisteredHotKeyWithKeyCodeModifierFlags(quint16 keyCode,
                                                                 quint64 modifierFlags) const
{
    // Scans instead of using the set's own lookup, which ignores the low 16 modifier bits: here
    // 0x100108 and 0x100000 differ.
    for (const LHHotKeyPtr &hotKey : _registeredHotKeys) {
        if (hotKey->keyCode() == keyCode && hotKey->modifierFlags() == modifierFlags)
            return true;
    }
    return false;
}

QString
LHHotKeyCenter::registrationFailureReasonForKeyCodeModifierFlags(quint16 keyCode,
                                                                 quint64 modifierFlags) const
{
    // The identity's hash holds the key code and every modifier bit that identity compares.
    return m_refusals.value(
        LHHotKey::hotKeyWithKeyCodeModifierFlagsTask(keyCode, modifierFlags, {})->hash());
}

// Returns a separate set that shares ownership of the hot keys, so callers may change the registry
// while walking it. The matcher itself runs during the walk over the registry and must not change
// it.
LHHotKeySet LHHotKeyCenter::hotKeysMatching(const Matcher &matcher) const
{
    LHHotKeySet matches;
    for (const LHHotKeyPtr &hotKey : _registeredHotKeys) {
        if (matcher(hotKey))
            matches.insert(hotKey);
    }
    return matches;
}

LHHotKeySet LHHotKeyCenter::registeredHotKeys() const
{
    return hotKeysMatching(
        [](const LHHotKeyPtr &hotKey) { return hotKey->hotKeyRef().has_value(); });
}

void LHHotKeyCenter::unregisterHotKey(const LHHotKeyPtr &hotKey)
{
    // Clearing the reference keeps a second call from releasing the same registration twice.
    if (hotKey->_hotKeyRef) {
        m_service->unregisterEventHotKey(*hotKey->_hotKeyRef);
        hotKey->_hotKeyRef.reset();
    }
    _registeredHotKeys.erase(hotKey);
}

void LHHotKeyCenter::unregisterHotKeysMatching(const Matcher &matcher)
{
    // A snapshot: unregistering changes the registry.
    for (const LHHotKeyPtr &hotKey : hotKeysMatching(matcher))
        unregisterHotKey(hotKey);
}

void LHHotKeyCenter::unregisterHotKeysWithTarget(const QObject *target)
{
    // A null target matches each hot key without a live target, including those that have only a
    // task.
    unregisterHotKeysMatching(
        [target](const LHHotKeyPtr &hotKey) { return hotKey->target() == target; });
}

void LHHotKeyCenter::unregisterHotKeysWithTargetAction(const QObject *target,
                                                       const QByteArray &action)
{
    unregisterHotKeysMatching([target, action](const LHHotKeyPtr &hotKey) {
        return hotKey->target() == target && hotKey->action() == action;
    });
}

void LHHotKeyCenter::unregisterHotKeyWithKeyCodeModifierFlags(quint16 keyCode,
                                                              quint64 modifierFlags)
{
    unregisterHotKeysMatching([keyCode, modifierFlags](const LHHotKeyPtr &hotKey) {
        return hotKey->keyCode() == keyCode && hotKey->modifierFlags() == modifierFlags;
    });
}

void LHHotKeyCenter::unregisterAllHotKeys()
{
    // Copied first because each call erases from the set being emptied; the copy also keeps the
    // hot keys alive meanwhile.
    const std::vector<LHHotKeyPtr> all(_registeredHotKeys.begin(), _registeredHotKeys.end());
    for (const LHHotKeyPtr &hotKey : all)
        unregisterHotKey(hotKey);
}

int hk_hotKeyHandler(void *, const LHHotKeyServiceEvent &event, void *userData)
{
    auto *center = static_cast<LHHotKeyCenter *>(userData);
    const quint32 id = event.hotKeyID.id;
    const LHHotKeySet matches = center->hotKeysMatching(
        [id](const LHHotKeyPtr &hotKey) { return hotKey->hotKeyID() == id; });
    // An ID with no hot key, such as one unregistered before its event arrived, is dropped and
    // still answered as handled.
    if (matches.empty())
        return 0;
    if (matches.size() > 1)
        qWarning("ERROR!");
    // Keep it alive while it runs: its task may unregister it.
    const LHHotKeyPtr hotKey = *matches.begin();
    // The type keeps its KeyUp default. The key code comes from the hot key, while pointer
    // position, modifiers and time come from the service's event.
    LHHotKeyEvent keyUp;
    keyUp.locationInWindow = event.location;
    keyUp.modifierFlags = event.modifierFlags;
    keyUp.timestamp = event.timestamp;
    keyUp.keyCode = hotKey->keyCode();
    hotKey->invokeWithEvent(keyUp);
    return 0;
}
