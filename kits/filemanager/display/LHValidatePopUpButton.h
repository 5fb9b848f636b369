// A pop-up button that keeps its enabled state in step with its action, as menu items are
// validated: whenever its window was updated, the object that would receive its action decides.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include "platform/desktop/ValidatedUserInterfaceItem.h"
#include "platform/runtime/NotificationCenter.h"

#include <QPointer>
#include <QToolButton>

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHValidatePopUpButton
    : public QToolButton,
      public platform::ValidatedUserInterfaceItem
{
    Q_OBJECT

public:
    explicit LHValidatePopUpButton(QWidget *parent = nullptr);
    ~LHValidatePopUpButton() override;

    // The action sent on a choice, such as "pathSelectorChanged:"; see platform::ResponderChain.
    QString action() const override { return m_action; }
    void setAction(const QString &action) { m_action = action; }
    qint64 tag() const override { return m_tag; }
    void setTag(qint64 tag) { m_tag = tag; }
    // With no target, the action goes along the responder chain of the button's window.
    QObject *target() const { return m_target; }
    void setTarget(QObject *target) { m_target = target; }

    // Sends the action; false when nothing handles it.
    bool sendAction();
    // Whether the action has a receiver that accepts it now.
    bool isActionValid();

    void viewDidMoveToWindow();
    virtual void windowDidUpdateNotification(const platform::Notification &notification);

protected:
    bool event(QEvent *event) override;

private:
    QString m_action;
    qint64 m_tag = 0;
    QPointer<QObject> m_target;
    QPointer<QWidget> m_observedWindow;
    platform::ObserverToken m_windowUpdateToken;
};
