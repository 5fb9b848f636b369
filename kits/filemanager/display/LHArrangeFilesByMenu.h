// The arrange-by menu: fifteen items tied to the arrange policies (0 manual order, 1-7 by a key
// ascending, 21-27 the same keys descending), the item of the current policy checked.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include <QMenu>
#include <QPointer>

#include <mutex>

class QAction;

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHArrangeFilesByMenu : public QMenu
{
    Q_OBJECT

public:
    // Builds the standard items, with key equivalents for the ascending ones.
    explicit LHArrangeFilesByMenu(QWidget *parent = nullptr);

    qint64 arrangeFilesPolicy() const;
    // Checks the item of `policy` alone; an unknown policy leaves every item unchecked.
    void setArrangeFilesPolicy(qint64 policy);
    // -1 for an item of no policy.
    qint64 arrangeFilesPolicyForItem(const QAction *item) const;
    QAction *menuItemForPolicyArrangePolicy(qint64 policy) const;

    // Key equivalents are kept on the items: the key's character and its modifier mask
    // (platform/desktop/KeyModifiers.h); the menu shows them beside the title.
    static void setKeyEquivalent(QAction *item, const QString &key, quint64 modifierMask);
    static QString keyEquivalent(const QAction *item);
    static quint64 keyEquivalentModifierMask(const QAction *item);
    // Triggers the item of a matched key equivalent; false when it is disabled or not ours.
    bool performKeyEquivalent(QAction *item);

    // Asks whoever keeps the menu up to date to do so now, as when the menu opens.
    void requestUpdate() { Q_EMIT menuNeedsUpdate(this); }

Q_SIGNALS:
    void menuNeedsUpdate(LHArrangeFilesByMenu *menu);

private:
    static constexpr int PolicyCount = 15;
    static const qint64 Policies[PolicyCount];
    QAction *addPolicyItem(const QString &title, qint64 policy);

    mutable std::mutex m_lock;
    qint64 _arrangeFilesPolicy = 0;
    // The outlets, in the order of Policies.
    QPointer<QAction> m_items[PolicyCount];
};
