// The pane's share pop-up: lists the sharing services able to share the files its delegate
// names at the moment it opens, and sends its action when one is picked.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include "LHMirrorMenus.h"
#include "LHSharingService.h"
#include "LHValidatePopUpButton.h"

#include "platform/runtime/WeakInterface.h"

#include <QList>
#include <QPointer>
#include <QUrl>

#include <memory>

class LHSharingServiceChooserPopUpButton;
class QAction;
class QMenu;

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHSharingServiceChooserPopUpButtonDelegate
{
public:
    virtual ~LHSharingServiceChooserPopUpButtonDelegate() = default;
    virtual QList<QUrl>
    URLsForSharingServiceChooserPopUpButton(LHSharingServiceChooserPopUpButton *button) = 0;
};

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHSharingServiceChooserPopUpButton
    : public LHValidatePopUpButton
{
    Q_OBJECT

public:
    explicit LHSharingServiceChooserPopUpButton(QWidget *parent = nullptr);
    ~LHSharingServiceChooserPopUpButton() override;

    LHSharingServiceChooserPopUpButtonDelegate *delegate() const { return _delegate.get(); }
    void setDelegate(LHSharingServiceChooserPopUpButtonDelegate *delegate)
    {
        _delegate.reset(delegate);
    }

    // The pop-up's own menu; its first item is the button's face.
    QMenu *popUpMenu() const { return m_menu; }
    QAction *faceItem() const { return m_faceItem; }

    std::shared_ptr<LHSharingService> selectedSharingService() const
    {
        return _selectedSharingService;
    }
    QList<QUrl> urlsForSharingService() const { return _urlsForSharingService; }
    QList<QMenu *> mirrorMenusArray() const { return _mirrorMenusArray.menus(); }

    // Rebuilds the pop-up's menu or one of its mirrors as it is about to show.
    void menuNeedsUpdate(QMenu *menu);
    // A copy of the menu, rebuilt each time it opens; the caller owns it.
    QMenu *makeMirrorMenu();
    void detachMirrorMenu(QMenu *menu) { _mirrorMenusArray.detach(menu); }
    void detachAllMirrorMenus() { _mirrorMenusArray.detachAll(); }
    bool validateMenuItem(QAction *item);

    // The action of every service item.
    void shareAction(QAction *item);

private:
    QAction *makeServiceItem(const std::shared_ptr<LHSharingService> &service, QObject *parent);

    platform::WeakInterface<LHSharingServiceChooserPopUpButtonDelegate> _delegate;
    std::shared_ptr<LHSharingService> _selectedSharingService;
    QList<QUrl> _urlsForSharingService;
    LHMirrorMenus _mirrorMenusArray;
    QPointer<QMenu> m_menu;
    QPointer<QAction> m_faceItem;
};
