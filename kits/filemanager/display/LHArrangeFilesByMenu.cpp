/*
 * Builds a menu of checkable arrange policies and keeps the check mark on the current one.
 * Policies and m_items are parallel tables: an index holds a policy number and its action, which
 * is how lookups work in both directions. Key equivalents are stored as action properties and
 * shown as text, and performKeyEquivalent triggers the action a caller has matched.
 */
#include "LHArrangeFilesByMenu.h"

#include "filemanager/model/LHFMAKLocalizedString.h"

#include "platform/desktop/KeyModifiers.h"

#include <QAction>
#include <QKeySequence>

namespace {

constexpr const char *KeyEquivalentProperty = "lhKeyEquivalent";
constexpr const char *KeyEquivalentMaskProperty = "lhKeyEquivalentModifierMask";

// How a Linux user reads a key equivalent: "Ctrl+Alt+1".
QString keyEquivalentText(const QString &key, quint64 mask)
{
    // Modifiers are added in a fixed order whatever the mask: Command reads as Ctrl and Control as
    // Super.
    QString text;
    if (mask & platform::KeyModifierCommand)
        text += QStringLiteral("Ctrl+");
    if (mask & platform::KeyModifierOption)
        text += QStringLiteral("Alt+");
    if (mask & platform::KeyModifierShift)
        text += QStringLiteral("Shift+");
    if (mask & platform::KeyModifierControl)
        text += QStringLiteral("Super+");
    return text + key.toUpper();
}

} // namespace

// 0 is no arrangement, 1 to 7 are the keys and 21 to 27 the same keys descending, 20 higher. The
// order fixes the indexes of m_items.
const qint64 LHArrangeFilesByMenu::Policies[PolicyCount] = {0,  1,  2,  3,  4,  5,  6, 7,
                                                            21, 22, 23, 24, 25, 26, 27};

LHArrangeFilesByMenu::LHArrangeFilesByMenu(QWidget *parent)
    : QMenu(parent)
{
    const auto title = [](const char *english) {
        return LHFMAK_LocalizedString(QString::fromUtf8(english));
    };
    // The order decides the policy numbers: "Size" at index 5 becomes 6, and 26 when descending.
    const char *keys[] = {"Name", "Date Modified", "Date Created", "Date Last Opened",
                          "Kind", "Size",          "Date Added"};
    const quint64 mask = platform::KeyModifierCommand | platform::KeyModifierOption;
    setKeyEquivalent(addPolicyItem(title("None"), 0), QStringLiteral("0"), mask);
    addSeparator();
    for (int i = 0; i < 7; ++i)
        setKeyEquivalent(addPolicyItem(title(keys[i]), i + 1), QString::number(i + 1), mask);
    addSeparator();
    for (int i = 0; i < 7; ++i)
        addPolicyItem(title(keys[i]) + LHFMAK_LocalizedString(QStringLiteral(" (Descending)")),
                      i + 21);
    connect(this, &QMenu::aboutToShow, this, [this] { Q_EMIT menuNeedsUpdate(this); });
    // Has to follow the item creation, since it looks up the "None" action to check it.
    setArrangeFilesPolicy(0);
}

QAction *LHArrangeFilesByMenu::addPolicyItem(const QString &title, qint64 policy)
{
    QAction *item = addAction(title);
    item->setCheckable(true);
    // A policy absent from the table leaves its item unrecorded, and arrangeFilesPolicyForItem
    // then answers -1 for it.
    for (int i = 0; i < PolicyCount; ++i)
        if (Policies[i] == policy)
            m_items[i] = item;
    return item;
}

qint64 LHArrangeFilesByMenu::arrangeFilesPolicy() const
{
    std::lock_guard lock(m_lock);
    return _arrangeFilesPolicy;
}

void LHArrangeFilesByMenu::setArrangeFilesPolicy(qint64 policy)
{
    // Held through the setChecked calls too, so slots connected directly to an item's toggled
    // signal run while the lock is taken.
    std::lock_guard lock(m_lock);
    _arrangeFilesPolicy = policy;
    // An unknown policy is still stored, but gives null here, so every checkable item ends up
    // unchecked.
    const QAction *chosen = menuItemForPolicyArrangePolicy(policy);
    for (QAction *item : actions())
        if (item->isCheckable())
            item->setChecked(item == chosen);
}

qint64 LHArrangeFilesByMenu::arrangeFilesPolicyForItem(const QAction *item) const
{
    // A null item, a separator or another menu's action gives -1, which is not a policy number.
    for (int i = 0; item && i < PolicyCount; ++i)
        if (m_items[i] == item)
            return Policies[i];
    return -1;
}

QAction *LHArrangeFilesByMenu::menuItemForPolicyArrangePolicy(qint64 policy) const
{
    for (int i = 0; i < PolicyCount; ++i)
        if (Policies[i] == policy)
            return m_items[i];
    return nullptr;
}

void LHArrangeFilesByMenu::setKeyEquivalent(QAction *item, const QString &key, quint64 modifierMask)
{
    item->setProperty(KeyEquivalentProperty, key);
    item->setProperty(KeyEquivalentMaskProperty, modifierMask);
    // QMenu shows what follows a tab as the item's shortcut; no Qt shortcut is registered, since
    // the pull-down serves its keys itself.
    QString title = item->text().section(QLatin1Char('\t'), 0, 0);
    // Since the title was cut at the first tab, setting a key again replaces the old text: "None"
    // shows "Ctrl+Alt+0" once.
    item->setText(title + QLatin1Char('\t') + keyEquivalentText(key, modifierMask));
}

QString LHArrangeFilesByMenu::keyEquivalent(const QAction *item)
{
    return item ? item->property(KeyEquivalentProperty).toString() : QString();
}

quint64 LHArrangeFilesByMenu::keyEquivalentModifierMask(const QAction *item)
{
    return item ? item->property(KeyEquivalentMaskProperty).toULongLong() : 0;
}

bool LHArrangeFilesByMenu::performKeyEquivalent(QAction *item)
{
    // Refuses a null or disabled item and one that is not directly in this menu; true means it was
    // triggered.
    if (!item || !item->isEnabled() || !actions().contains(item))
        return false;
    item->trigger();
    return true;
}
