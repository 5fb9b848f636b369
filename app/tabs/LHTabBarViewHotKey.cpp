/*
 * Decides whether a key press fires a tab bar hot key. The Qt event is first turned into modifier
 * flags, a stored key code and characters, by a replacement translator if one is set and otherwise
 * from the two tables here. The hot key then compares that result with its own values: modifiers
 * first, then either the key code or the characters, depending on which constructor built it.
 */
#include "tabs/LHTabBarViewHotKey.h"

#include "platform/desktop/KeyModifiers.h"

#include <QKeyEvent>

namespace {

// Stored key codes (the ANSI keyboard's) of the keys Qt names without a character.
struct NamedKey
{
    int qtKey;
    quint16 keyCode;
    // Zero means the key gives no character; the press then keeps an empty string.
    char16_t character;
};
// Tab and Backtab share code 48, so the two differ only by the modifiers held. Return (36) and
// Enter (76) stay distinct.
constexpr NamedKey NamedKeys[] = {
    {Qt::Key_Tab, 48, u'\t'},     {Qt::Key_Backtab, 48, u'\t'},  {Qt::Key_Return, 36, u'\r'},
    {Qt::Key_Enter, 76, u'\x03'}, {Qt::Key_Escape, 53, u'\x1b'}, {Qt::Key_Backspace, 51, u'\x7f'},
    {Qt::Key_Delete, 117, 0},     {Qt::Key_Left, 123, 0},        {Qt::Key_Right, 124, 0},
    {Qt::Key_Down, 125, 0},       {Qt::Key_Up, 126, 0},          {Qt::Key_Home, 115, 0},
    {Qt::Key_End, 119, 0},        {Qt::Key_PageUp, 116, 0},      {Qt::Key_PageDown, 121, 0},
    {Qt::Key_F1, 122, 0},         {Qt::Key_F2, 120, 0},          {Qt::Key_F3, 99, 0},
    {Qt::Key_F4, 118, 0},         {Qt::Key_F5, 96, 0},           {Qt::Key_F6, 97, 0},
    {Qt::Key_F7, 98, 0},          {Qt::Key_F8, 100, 0},          {Qt::Key_F9, 101, 0},
    {Qt::Key_F10, 109, 0},        {Qt::Key_F11, 103, 0},         {Qt::Key_F12, 111, 0},
};

// Stored key codes of the printable keys, by their unshifted character.
struct CharacterKey
{
    char character;
    quint16 keyCode;
};
constexpr CharacterKey CharacterKeys[] = {
    {'a', 0},   {'s', 1},  {'d', 2},  {'f', 3},  {'h', 4},  {'g', 5},   {'z', 6},  {'x', 7},
    {'c', 8},   {'v', 9},  {'b', 11}, {'q', 12}, {'w', 13}, {'e', 14},  {'r', 15}, {'y', 16},
    {'t', 17},  {'1', 18}, {'2', 19}, {'3', 20}, {'4', 21}, {'6', 22},  {'5', 23}, {'=', 24},
    {'9', 25},  {'7', 26}, {'-', 27}, {'8', 28}, {'0', 29}, {']', 30},  {'o', 31}, {'u', 32},
    {'[', 33},  {'i', 34}, {'p', 35}, {'l', 37}, {'j', 38}, {'\'', 39}, {'k', 40}, {';', 41},
    {'\\', 42}, {',', 43}, {'/', 44}, {'n', 45}, {'m', 46}, {'.', 47},  {' ', 49}, {'`', 50},
};

// Keys that carry the Function flag: function keys, arrows and the navigation block.
bool isFunctionKey(int key)
{
    // The range tests rely on the order of Qt's enum, where Home to PageDown also takes in End and
    // the four arrows.
    return (key >= Qt::Key_F1 && key <= Qt::Key_F35) ||
        (key >= Qt::Key_Home && key <= Qt::Key_PageDown) || key == Qt::Key_Delete ||
        key == Qt::Key_Insert || key == Qt::Key_Help;
}

LHTabBarViewKeyTranslator &testTranslator()
{
    static LHTabBarViewKeyTranslator translator;
    return translator;
}

LHTabBarViewKeyPress builtInTranslation(const QKeyEvent &event)
{
    LHTabBarViewKeyPress press;
    press.modifierFlags = platform::modifierMaskForKeyEvent(event);
    if (isFunctionKey(event.key()))
        press.modifierFlags |= platform::KeyModifierFunction;
    for (const NamedKey &named : NamedKeys) {
        if (named.qtKey == event.key()) {
            press.keyCode = named.keyCode;
            if (named.character)
                press.charactersIgnoringModifiers = QString(QChar(named.character));
            // Named keys stop here, so the character lookup below can't overwrite their code or
            // characters.
            return press;
        }
    }
    press.charactersIgnoringModifiers = platform::charactersIgnoringModifiers(event);
    // The code follows from the character, not from the key's physical place: 't' gives 17 on any
    // layout. With no single character, or one outside the table, keyCode stays 0xffff, which
    // neither table uses.
    if (press.charactersIgnoringModifiers.size() == 1) {
        const QChar character = press.charactersIgnoringModifiers.at(0);
        for (const CharacterKey &key : CharacterKeys) {
            if (QLatin1Char(key.character) == character) {
                press.keyCode = key.keyCode;
                break;
            }
        }
    }
    return press;
}

} // namespace

LHTabBarViewKeyPress lhtb_translateKeyEvent(const QKeyEvent &event)
{
    // An empty std::function tests false, which selects the built-in translation.
    if (const LHTabBarViewKeyTranslator &translator = testTranslator())
        return translator(event);
    return builtInTranslation(event);
}

// The replacement is shared by all hot keys and stays until the next call.
void lhtb_setKeyTranslatorForTesting(LHTabBarViewKeyTranslator translator)
{
    testTranslator() = std::move(translator);
}

LHTabBarViewHotKey::LHTabBarViewHotKey(const QString &keyEquivalent, quint64 modifierMask)
    : m_keyEquivalent(keyEquivalent)
    , m_modifierMask(modifierMask)
{ }

// The flag, not the code, marks this kind of hot key, because 0 is a real code (the 'a' key) as
// well as the default of m_keyCode.
LHTabBarViewHotKey::LHTabBarViewHotKey(quint16 keyCode, quint64 modifierMask)
    : m_useKeycodeCompare(true)
    , m_keyCode(keyCode)
    , m_modifierMask(modifierMask)
{ }

quint64 LHTabBarViewHotKey::deviceIndependentModifierFlags() const
{
    return m_modifierMask & platform::KeyModifierDeviceIndependentMask;
}

bool LHTabBarViewHotKey::shouldFireForKeyEvent(const QKeyEvent &event) const
{
    return shouldFireForKeyPress(lhtb_translateKeyEvent(event));
}

bool LHTabBarViewHotKey::shouldFireForKeyPress(const LHTabBarViewKeyPress &press) const
{
    // Every held modifier counts, Caps Lock included: an extra one prevents a match.
    if ((press.modifierFlags & platform::KeyModifierDeviceIndependentMask) !=
        deviceIndependentModifierFlags())
        return false;
    if (m_useKeycodeCompare)
        return press.keyCode == m_keyCode;
    // Letter case is ignored, so "T" and "t" are the same key here; Shift counts only through the
    // modifier comparison above.
    return press.charactersIgnoringModifiers.compare(m_keyEquivalent, Qt::CaseInsensitive) == 0;
}
