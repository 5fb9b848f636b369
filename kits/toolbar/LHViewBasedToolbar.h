// A toolbar drawn as an ordinary widget: a row of items, each any widget with a label, in one of
// three display modes, with spaces, flexible spaces and items stretched between a minimum and a
// maximum width. What does not fit hides behind a ">>" indicator with a menu. The client
// supplies the items through its delegate; the item list can be restored per toolbar identifier
// from the system's user defaults.
#pragma once

#include "lhviewbasedtoolbarkit_export.h"

#include "LHVBTKToolbarItemDraggingInfo.h"
#include "LHViewBasedToolbarCustomizationPalette.h"
#include "LHViewBasedToolbarDelegate.h"
#include "_LHVBTKLocalMouseDownEventDispatcher.h"

#include "platform/desktop/DragOperations.h"

#include "platform/runtime/NotificationCenter.h"
#include "platform/runtime/WeakInterface.h"

#include <QColor>
#include <QDrag>
#include <QList>
#include <QPointer>
#include <QRectF>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

class LHViewBasedToolBarWrapItemsThatDontFitInWidthView;
class LHViewBasedToolbarItem;
class QAction;
class QDrag;
class QMenu;

class LHVIEWBASEDTOOLBARKIT_EXPORT LHViewBasedToolbar
    : public QWidget,
      public _LHVBTKLocalMouseDownEventDispatcherDelegate,
      public LHViewBasedToolbarCustomizationPaletteDelegate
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

    // ---- Customization palette
    LHViewBasedToolbarCustomizationPalette *customizationPalette() const
    {
        return _customizationPalette;
    }
    void customizationPaletteDidFinish(LHViewBasedToolbarCustomizationPalette *palette) override;
    void customizationPaletteDidChangeDisplayMode(LHViewBasedToolbarCustomizationPalette *palette,
                                                  quint64 displayMode) override;
    // The items for `identifiers`: the toolbar's own where it shows them, else new ones (the
    // caller ends the new ones: they have no parent).
    QList<LHViewBasedToolbarItem *> _getItemsForIdentifiersArray(const QStringList &identifiers);
    LHViewBasedToolbarItem *_existingItemForIdentifier(const QString &identifier) const;

    // ---- Drops of toolbar items (while the palette runs)
    // One moment of a drag over the toolbar: where the pointer is (toolbar coordinates) and what
    // the drag carries.
    struct DraggingInfo
    {
        QPointF location;
        const QMimeData *pasteboard = nullptr;
    };
    platform::DragOperation draggingEntered(const DraggingInfo &info);
    platform::DragOperation draggingUpdated(const DraggingInfo &info);
    void draggingExited(const DraggingInfo &info);
    bool prepareForDragOperation(const DraggingInfo &info);
    bool performDragOperation(const DraggingInfo &info);
    void concludeDragOperation(const DraggingInfo &info);
    void draggingEnded(const DraggingInfo &info);
    // X11 sends nothing while the pointer rests; a timer repeats the last update meanwhile.
    bool wantsPeriodicDraggingUpdates() const { return true; }
    static constexpr int PeriodicDraggingUpdateIntervalMs = 100;
    // How often and how many times the palette looks whether its window was framed yet.
    static constexpr int PaletteFramingCheckIntervalMs = 50;
    static constexpr int PaletteFramingChecks = 60;
    // Whether the palette shown is still waiting for its frame, to be placed under the toolbar.
    bool isPlacingCustomizationPalette() const { return m_paletteFramePosition.has_value(); }
    platform::DragOperation _computeDragOperationForDraggingInfo(const DraggingInfo &info) const;
    qint64 _getNearestInsertionIndexForOutsideDragAndOpenDropGap(const DraggingInfo &info);
    LHViewBasedToolbarItem *temporaryDragAndDropGapPlaceholderItem();

    // ---- Drags of the toolbar's own items (while the palette runs)
    platform::DragOperation
    draggingSessionSourceOperationMaskForDraggingContext(bool withinApplication) const;
    // The drag of the toolbar's item ended at `screenPoint`: outside the toolbar it is removed.
    void draggingSessionEndedAtPoint(const QPointF &screenPoint);
    bool ignoreModifierKeysForDraggingSession() const { return true; }
    bool _isScreenPointInsideOurBounds(const QPointF &screenPoint) const;
    LHViewBasedToolbarItem *currentDraggingToolbarItem() const
    {
        return _currentDraggingToolbarItem;
    }
    // How an item drag runs and where it ends (a screen point); the default executes it and
    // reads the pointer. Tests replace it.
    static void setDragRunnerForTesting(std::function<QPointF(QDrag *)> runner);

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
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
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
    void _syncCurrentItemIdentifierWithCurrentItemsAfterDragAndDrop();
    void _doSetCurrentToolbarItemIdentifiersInUserDefaultsIfAppropriate();
    LHViewBasedToolbarItem *movingItemFor(const LHVBTKToolbarItemDraggingInfo &info) const;
    // False when no drag could start.
    bool startDraggingItem(LHViewBasedToolbarItem *item, const QPoint &point);
    void runItemDrag(QDrag *drag);
    void setSpaceOutlines(bool on);
    void periodicDraggingUpdate();
    void removeCurrentItems();
    void discardItems(const QList<LHViewBasedToolbarItem *> &items);
    bool windowShowsOtherSheet() const;
    void placePaletteFrame();

    QStringList _currentItemIdentifiers;
    QList<LHViewBasedToolbarItem *> _currentItems;
    LHViewBasedToolBarWrapItemsThatDontFitInWidthView *_wrapItemsThatDontFitView = nullptr;
    QPointer<LHViewBasedToolbarCustomizationPalette> _customizationPalette;
    QPointer<QDrag> _draggingItemSession;
    QPointer<LHViewBasedToolbarItem> _currentDraggingToolbarItem;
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
    QPointer<LHViewBasedToolbarItem> _temporaryDragAndDropGapPlaceholderItem;

    QString m_identifier;
    QTimer m_periodicDraggingUpdates;
    QPointF m_lastDraggingLocation;
    QPointer<const QMimeData> m_lastDraggingPasteboard;
    QPointer<QWidget> m_window;
    platform::ObserverToken m_configurationToken;
    // Where the palette's frame (the window manager's, title bar included) goes while the
    // palette is placed; the frame is known only once the window manager framed it.
    std::optional<QPoint> m_paletteFramePosition;
    int m_paletteFramingChecks = 0;
};
