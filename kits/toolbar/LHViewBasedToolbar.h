// A toolbar drawn as an ordinary widget: a row of items, each any widget with a label, in one of
// three display modes, with spaces, flexible spaces and items stretched between a minimum and a
// maximum width. What does not fit hides behind a ">>" indicator with a menu. The client
// supplies the items through its delegate; the item list can be restored per toolbar identifier
// from the system's user defaults.
#pragma once

#include "lhviewbasedtoolbarkit_export.h"

#include "LHViewBasedToolbarDelegate.h"
#include "_LHVBTKLocalMouseDownEventDispatcher.h"

#include "platform/runtime/NotificationCenter.h"
#include "platform/runtime/WeakInterface.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QRectF>
#include <QStringList>
#include <QWidget>

class LHViewBasedToolBarWrapItemsThatDontFitInWidthView;
class LHViewBasedToolbarItem;
class QAction;
class QMenu;

class LHVIEWBASEDTOOLBARKIT_EXPORT LHViewBasedToolbar
    : public QWidget,
      public _LHVBTKLocalMouseDownEventDispatcherDelegate
{
    Q_OBJECT

public:
    enum DisplayMode : quint64 { IconAndText = 0, IconOnly = 1, TextOnly = 2 };

    // Made in code: restores the identifier list saved for `identifier`; nothing is built until
    // a delegate is set or the toolbar is placed.
    LHViewBasedToolbar(const QString &identifier, const QRect &frame, QWidget *parent = nullptr);
    // Made by a form: the form sets identifier, delegate and flags, then calls awakeFromNib().
    explicit LHViewBasedToolbar(QWidget *parent = nullptr);
    ~LHViewBasedToolbar() override;

    // Once only: restores the saved identifier list and builds.
    void awakeFromNib();

    QString identifier() const { return m_identifier; }
    void setIdentifier(const QString &identifier) { m_identifier = identifier; }

    LHViewBasedToolbarDelegate *delegate() const { return _delegate.get(); }
    // A different, non-null delegate builds the toolbar at once.
    void setDelegate(LHViewBasedToolbarDelegate *delegate);

    quint64 displayMode() const { return _displayMode; }
    void setDisplayMode(quint64 mode);
    QList<quint64> allowedDisplayModes() const { return _allowedDisplayModes; }
    void setAllowedDisplayModes(const QList<quint64> &modes);
    bool canToggleDisplayModeInContextMenu() const { return _canToggleDisplayModeInContextMenu; }
    void setCanToggleDisplayModeInContextMenu(bool on) { _canToggleDisplayModeInContextMenu = on; }
    bool allowsUserCustomization() const { return _allowsUserCustomization; }
    void setAllowsUserCustomization(bool on);
    bool autosavesConfiguration() const { return _autosavesConfiguration; }
    void setAutosavesConfiguration(bool on);
    bool customizationPaletteIsRunning() const { return _customizationPaletteIsRunning; }
    void setCustomizationPaletteIsRunning(bool running)
    {
        _customizationPaletteIsRunning = running;
    }

    QColor backgroundColor() const { return _backgroundColor; }
    void setBackgroundColor(const QColor &color);
    QColor colorForOverflowIndicator() const;
    void setColorForOverflowIndicator(const QColor &color);
    LHViewBasedToolBarWrapItemsThatDontFitInWidthView *overflowIndicator() const
    {
        return _wrapItemsThatDontFitView;
    }

    QList<LHViewBasedToolbarItem *> items() const;
    // The items whose widget ends within the clipping edge.
    QList<LHViewBasedToolbarItem *> visibleItems() const;
    QStringList currentItemIdentifiers() const { return _currentItemIdentifiers; }

    void reloadItems();
    void reloadItemsInvalidatingAllowedItemIdentifiers();
    void
    reloadItemsInvalidatingAllowedItemIdentifiersAttemptToRestoreAutosavedInformationIfPossible(
        bool restore);

    // `proposedRect` (in the window's coordinates) moved to the toolbar's lower edge, where a
    // window-modal dialog of the toolbar's window should appear.
    QRectF recommendedRectForSheetPositioningForProposedRect(const QRectF &proposedRect) const;

    // The context menu for a click on the toolbar, or null; the caller owns it.
    QMenu *menuForEvent(QEvent *event = nullptr);
    bool validateMenuItem(QAction *item) const;
    Q_INVOKABLE void changeDisplayModeContextMenuItemAction(QObject *sender);
    Q_INVOKABLE void runCustomizationPaletteMenuItemAction(QObject *sender);

    bool mouseDownEventDispatcherDetectedEvent(_LHVBTKLocalMouseDownEventDispatcher *dispatcher,
                                               QMouseEvent *event) override;

    // Geometry of the layout, y-up in the toolbar's coordinates.
    QRectF _doGetInteriorRect();
    bool _willItemFitInWidth(LHViewBasedToolbarItem *item);

protected:
    // Sent only after the relayout that follows a change of the toolbar's frame.
    virtual void toolbarDidRelayoutSubviews();
    virtual void viewDidMoveToWindow();
    virtual void viewDidMoveToSuperview();

    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void _setUpOnInit();
    void _doBuildToolbar();
    // One item's place as a layout works it out; the widgets get their frames once, at the end,
    // so that a resize step moves each widget once.
    struct Placement
    {
        LHViewBasedToolbarItem *item = nullptr;
        qreal preferredWidth = 0;
        QRectF frame;
        bool hidden = false;
    };
    using Placements = QList<Placement>;

    void _doLayoutToolbarItems(const QList<LHViewBasedToolbarItem *> &items);
    void _doAdjustLayoutOfItemsForFlexSpacesWithFlexIndexes(const QList<int> &flexIndexes,
                                                            Placements &placements,
                                                            const QRectF &interior);
    void _doAdjustLayoutOfItemsForMinMaxSizeIndexes(const QList<int> &minMaxIndexes,
                                                    Placements &placements, const QRectF &interior);
    void _doCommitLayoutAdjustmentOfCurrentItems(Placements &placements, qreal flexibleWidth,
                                                 const QRectF &interior);
    void _ourFrameDidChangeNotification();
    void _toolbarItemConfigurationChangedNotification(const platform::Notification &note);
    void _attemptToRestoreCurrentItemIdentifiersFromUserDefaults();
    void removeCurrentItems();
    void discardItems(const QList<LHViewBasedToolbarItem *> &items);
    bool windowShowsOtherSheet() const;

    QStringList _currentItemIdentifiers;
    QList<LHViewBasedToolbarItem *> _currentItems;
    LHViewBasedToolBarWrapItemsThatDontFitInWidthView *_wrapItemsThatDontFitView = nullptr;
    QPointer<_LHVBTKLocalMouseDownEventDispatcher>
        _mouseDownEventDispatcherDuringCustomizationPalettePresentation;
    bool _wasAwokenFromNibBefore = false;
    bool _loadedFromInterfaceBuilder = false;
    bool _autosavesConfiguration = false;
    bool _allowsUserCustomization = false;
    bool _canToggleDisplayModeInContextMenu = true;
    bool _customizationPaletteIsRunning = false;
    platform::WeakInterface<LHViewBasedToolbarDelegate> _delegate;
    quint64 _displayMode = IconAndText;
    QList<quint64> _allowedDisplayModes;
    QColor _backgroundColor;

    QString m_identifier;
    QPointer<QWidget> m_window;
    platform::ObserverToken m_configurationToken;
};
