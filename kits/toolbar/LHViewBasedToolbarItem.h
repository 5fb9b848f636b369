// One entry of the toolbar: an identifier, the client's widget, its label, its palette label,
// an optional menu item that stands for it in the overflow menu and an optional minimum and
// maximum size between which the toolbar stretches it.
#pragma once

#include "lhviewbasedtoolbarkit_export.h"

#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QString>

class LHViewBasedToolbar;
#include "LHVBTKToolbarItemDraggingInfo.h"
#include "LHViewBasedToolbarItemWrapperView.h"
class LHViewBasedToolbarItemCustomizationPaletteImageView;
class QAction;
class QWidget;

class LHVIEWBASEDTOOLBARKIT_EXPORT LHViewBasedToolbarItem : public QObject
{
    Q_OBJECT

public:
    // The item keeps `view` (through its wrapper) and, when it has no parent,
    // `menuformRepresentation`.
    LHViewBasedToolbarItem(const QString &itemIdentifier, QWidget *view, const QString &label,
                           QAction *menuformRepresentation, const QString &paletteLabel,
                           const QSizeF &minSize, const QSizeF &maxSize, QObject *parent = nullptr);
    LHViewBasedToolbarItem(const QString &itemIdentifier, QWidget *view, const QString &label,
                           QAction *menuformRepresentation, const QString &paletteLabel,
                           QObject *parent = nullptr);
    LHViewBasedToolbarItem(const QString &itemIdentifier, QWidget *view, const QString &label,
                           const QString &paletteLabel, QObject *parent = nullptr);
    ~LHViewBasedToolbarItem() override;

    static LHViewBasedToolbarItem *flexibleSpaceItem(QObject *parent = nullptr);
    static LHViewBasedToolbarItem *regularSpaceItem(QObject *parent = nullptr);
    static LHViewBasedToolbarItem *
    temporaryDragAndDropGapPlaceholderItem(QObject *parent = nullptr);

    // Made on first call, then kept for the item's life.
    LHViewBasedToolbarItemWrapperView *wrapperViewToEmbedInToolbar();
    // The wrapper when it has been made, else null.
    LHViewBasedToolbarItemWrapperView *existingWrapperView() const { return _wrapperView; }
    void relayoutWrapperViewSubviews();
    QSizeF preferredSizeForFittingContent() const;
    // Shows or hides icon and label for the toolbar's display mode.
    void syncWithToolbarDislayMode();

    bool spaceItemShouldDrawOutlineOnBoundingBox() const;
    void setSpaceItemShouldDrawOutlineOnBoundingBox(bool draw);

    bool isFlexibleSpaceItem() const;
    bool isRegularSpaceItem() const;
    bool isAnySpaceItem() const;
    bool allowsDuplicatesInToolbar() const { return isAnySpaceItem(); }

    QString description() const;

    // What a drag of the item carries.
    LHVBTKToolbarItemDraggingInfo pboardWriter() const;
    // The item's picture for the customization palette, drawn in `appearance`; null when the
    // item cannot be drawn. The caller owns it.
    LHViewBasedToolbarItemCustomizationPaletteImageView *
    makePaletteSnapshotImageViewRepresentationWithAppearance(const QString &appearance);

    QString itemIdentifier() const { return _itemIdentifier; }
    QWidget *view() const { return _view; }
    QString label() const { return _label; }
    QString paletteLabel() const { return _paletteLabel; }
    QAction *menuformRepresentation() const { return _menuformRepresentation; }
    void setMenuformRepresentation(QAction *item);
    bool autoValidateMenuformRepresentation() const { return _autoValidateMenuformRepresentation; }
    void setAutoValidateMenuformRepresentation(bool on)
    {
        _autoValidateMenuformRepresentation = on;
    }
    QSizeF minSize() const { return _minSize; }
    QSizeF maxSize() const { return _maxSize; }
    bool hasMinMaxSize() const { return _hasMinMaxSize; }
    LHViewBasedToolbar *toolbar() const;
    void setToolbar(LHViewBasedToolbar *toolbar);
    QSizeF computedSizeFromMinAndMax() const { return _computedSizeFromMinAndMax; }
    void setComputedSizeFromMinAndMax(const QSizeF &size) { _computedSizeFromMinAndMax = size; }

private:
    QPointer<LHViewBasedToolbarItemWrapperView> _wrapperView;
    bool _autoValidateMenuformRepresentation = true;
    bool _hasMinMaxSize = false;
    QString _itemIdentifier;
    QPointer<QWidget> _view;
    QString _label;
    QString _paletteLabel;
    QPointer<QAction> _menuformRepresentation;
    QPointer<LHViewBasedToolbar> _toolbar;
    QSizeF _minSize;
    QSizeF _maxSize;
    QSizeF _computedSizeFromMinAndMax;
};
