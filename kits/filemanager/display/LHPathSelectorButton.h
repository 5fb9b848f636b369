// The toolbar's path pull-down: lists the folders on the path of the pane's current folder, the
// folder itself first, and sends its action when the user picks another one. The toolbar's
// overflow menu shows mirror menus of it that stay in step.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include "LHMirrorMenus.h"
#include "LHValidatePopUpButton.h"

#include <QList>
#include <QPointer>
#include <QUrl>

#include <memory>

class LHPathControl;
class QAction;
class QMenu;

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHPathSelectorButton : public LHValidatePopUpButton
{
    Q_OBJECT

public:
    // The first item of the menu: the button's face, never listed.
    static constexpr qint64 TitleItemTag = 245;
    static constexpr int ButtonWidth = 42;
    static constexpr int ButtonHeight = 25;
    static constexpr int ItemIconSize = 24;

    // As the toolbar makes it: a 42 x 25 pull-down listing the path of `url`.
    explicit LHPathSelectorButton(const QUrl &url, QWidget *parent = nullptr);
    // As a form makes it: no URL and no menu until setURL().
    explicit LHPathSelectorButton(QWidget *parent = nullptr);
    ~LHPathSelectorButton() override;

    LHPathControl *offscreenPathControl() const { return _offscreenPathControl.get(); }
    QList<QMenu *> mirrorMenusArray() const;

    QUrl URL() const;
    void setURL(const QUrl &url);

    void changeURLAction(QAction *item);

    // A copy of the current menu that is brought up to date each time it opens; the caller owns
    // it. Null while the button has no menu.
    QMenu *makeMirrorMenu();
    void detachMirrorMenu(QMenu *menu);
    void detachAllMirrorMenus();
    void menuNeedsUpdate(QMenu *menu);
    bool validateMenuItem(QAction *item);

    // The tag of a menu item (the title item's), 0 for the folder items.
    static qint64 tagOfItem(const QAction *item);

private:
    void buildMenu();
    QAction *makeFolderItem(const QString &title, const QIcon &image, const QUrl &url,
                            QObject *parent);
    void validateItemsOfMenu(QMenu *menu);

    std::unique_ptr<LHPathControl> _offscreenPathControl;
    LHMirrorMenus _mirrorMenusArray;
    QPointer<QMenu> m_menu;
};
