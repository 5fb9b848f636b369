// A toolbar button that enables itself the way a menu item does: whenever its window was
// updated, the target that would receive its action decides, through
// validateUserInterfaceItem(), whether it is enabled. It can also swap its image between a dark
// and a light variant as the palette changes.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include "platform/desktop/ValidatedUserInterfaceItem.h"
#include "platform/runtime/NotificationCenter.h"

#include <QImage>
#include <QPointer>
#include <QToolButton>

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHValidateButton
    : public QToolButton,
      public platform::ValidatedUserInterfaceItem
{
    Q_OBJECT

public:
    explicit LHValidateButton(QWidget *parent = nullptr);
    ~LHValidateButton() override;

    // The action sent on a click, such as "newFolder:"; see platform::ResponderChain.
    QString action() const override;
    void setAction(const QString &action);
    qint64 tag() const override;
    void setTag(qint64 tag);
    // With no target, the action goes to the focus widget of the button's window and up.
    QObject *target() const;
    void setTarget(QObject *target);

    bool isKeyValueObservingEffectiveAppearance() const;
    QImage imageToUseForDarkMode() const;
    QImage originalImageLightMode() const;
    // Does nothing unless both images are given. From then on the button shows the dark image
    // while its palette is dark and the light one otherwise.
    void registerImageToUseForDarkMode(const QImage &dark, const QImage &light);

protected:
    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void observeWindow();
    void windowDidUpdateNotification(const platform::Notification &note);
    void showImageForCurrentAppearance();

    QString m_action;
    qint64 m_tag = 0;
    QPointer<QObject> m_target;
    QPointer<QWidget> m_observedWindow;
    platform::ObserverToken m_windowUpdateToken;

    bool _isKeyValueObservingEffectiveAppearance = false;
    QImage _imageToUseForDarkMode;
    QImage _originalImageLightMode;
};
