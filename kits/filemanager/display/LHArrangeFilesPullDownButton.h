// The pane's arrange-by pull-down: offers the policies of its arrange-by menu, serves the menu's
// key equivalents while its window is active, and is enabled by the receiver of its action.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include "LHMirrorMenus.h"
#include "LHValidatePopUpButton.h"

#include <QPointer>

#include <optional>
#include <utility>

class LHArrangeFilesByMenu;
class LHArrangeFilesPullDownButton;
class QAction;
class QKeyEvent;

// What the receiver of the pull-down's action answers: whether arranging is possible now.
class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHArrangeFilesPullDownButtonValidations
{
public:
    virtual ~LHArrangeFilesPullDownButtonValidations() = default;
    virtual bool validateArrangeFilesPullDownButton(LHArrangeFilesPullDownButton *button) = 0;
};

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHArrangeFilesPullDownButton : public LHValidatePopUpButton
{
    Q_OBJECT

public:
    // How long a key equivalent keeps the button shown pressed.
    static constexpr double HighlightSeconds = 0.4;

    explicit LHArrangeFilesPullDownButton(QWidget *parent = nullptr);
    ~LHArrangeFilesPullDownButton() override;

    LHArrangeFilesByMenu *arrangeMenu() const { return m_menu; }
    QAction *itemWithIconImage() const { return m_itemWithIconImage; }
    // The item last chosen, read by the action's receiver.
    QAction *selectedItem() const { return m_selectedItem; }
    qint64 arrangeFilesPolicyForItem(const QAction *item) const;

    void installKeyMonitor();
    bool keyMonitorInstalled() const { return _keyMonitorInstalled; }

    // Sends the action; afterwards every mirror menu is brought in step with the menu.
    bool sendAction();
    bool validateMenuItem(QAction *item);
    void windowDidUpdateNotification(const platform::Notification &notification) override;

    QMenu *makeMirrorMenu();
    void detachMirrorMenu(QMenu *menu) { _mirrorMenusArray.detach(menu); }
    void detachAllMirrorMenus() { _mirrorMenusArray.detachAll(); }
    QList<QMenu *> mirrorMenusArray() const { return _mirrorMenusArray.menus(); }
    void menuNeedsUpdate(QMenu *mirror);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void removeKeyMonitor();
    bool handleKeyDown(const QKeyEvent &event);
    // Notes a key press or release; true for a press that repeats a held key.
    bool noteKeyAndTellRepeat(const QKeyEvent &event);
    bool validate();
    void itemChosen(QAction *item);
    void mirrorAction(const QString &title);
    void bringMirrorInStep(QMenu *mirror);
    QAction *itemWithTitle(const QString &title) const;

    bool _keyMonitorInstalled = false;
    std::optional<quint32> m_heldKey;
    std::optional<std::pair<quint32, quint64>> m_lastReleasedKey;
    QPointer<LHArrangeFilesByMenu> m_menu;
    QPointer<QAction> m_itemWithIconImage;
    QPointer<QAction> m_selectedItem;
    LHMirrorMenus _mirrorMenusArray;
};
