// The customization palette: a window-modal dialog that drops from the toolbar's lower edge with
// a picture of every allowed item and one of the whole default set, which the user drags into
// the toolbar, the display-mode choice and Done. Its item area only grows; when it needs more
// height than the screen has, the items scroll above the bottom strip.
#pragma once

#include "lhviewbasedtoolbarkit_export.h"

#include "platform/runtime/NotificationCenter.h"
#include "platform/runtime/WeakInterface.h"

#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSizeF>

#include <functional>

class LHViewBasedToolbarCustomizationPalette;
class LHViewBasedToolbarItem;
class LHViewBasedToolbarItemCustomizationPaletteImageView;
class QDrag;
class QMouseEvent;

// A widget whose coordinates run y-down, as Qt's always do; the class names the palette's
// containers as such.
class LHVIEWBASEDTOOLBARKIT_EXPORT LHVBTKFlippedView : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;
    bool isFlipped() const { return true; }
};

// The pictures of the allowed items in rows.
class LHVIEWBASEDTOOLBARKIT_EXPORT _CustomizationPaletteAvailableItemsStackView
    : public LHVBTKFlippedView
{
    Q_OBJECT

public:
    using LHVBTKFlippedView::LHVBTKFlippedView;

    void removeAllSubviews();
    // Adds `views` left to right, on their rows' bottom lines, wrapping before the width less 8.
    void insertSubviewInStack(const QList<QWidget *> &views);
    QWidget *subviewAtPoint(const QPoint &point) const;
    quint64 numberOfRows() const { return _numberOfRows; }
    void setNumberOfRows(quint64 rows) { _numberOfRows = rows; }

private:
    quint64 _numberOfRows = 0;
    QList<QPointer<QWidget>> m_views;
};

// The picture of the default set with its 1-pixel border.
class LHVIEWBASEDTOOLBARKIT_EXPORT LHVBTKDefaultSetImageView : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;
    QImage image() const { return m_image; }
    void setImage(const QImage &image);
    QColor borderColor() const { return m_borderColor; }
    void setBorderColor(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_image;
    QColor m_borderColor = Qt::black;
};

// The palette's item area: the two instructions, the stack of pictures and the default set. It
// starts the drags out of the palette.
class LHVIEWBASEDTOOLBARKIT_EXPORT
    LHVBTKCustomizationPaletteCustomizableItemsContainerViewController : public QObject
{
    Q_OBJECT

public:
    explicit LHVBTKCustomizationPaletteCustomizableItemsContainerViewController(
        QObject *parent = nullptr);
    ~LHVBTKCustomizationPaletteCustomizableItemsContainerViewController() override;

    QWidget *view();
    bool isViewLoaded() const { return m_view != nullptr; }

    void populateWithAllowedItemsInCustomizationPalette(
        const QList<LHViewBasedToolbarItem *> &allowedItems,
        const QList<LHViewBasedToolbarItem *> &defaultItems);
    void populateAllowedItemsInCustomizationPalette(const QList<LHViewBasedToolbarItem *> &items);
    void populateDefaultItemsInCustomizationPalette(const QList<LHViewBasedToolbarItem *> &items);
    void _doLayout();
    // A press in the item area (local coordinates of the view): starts a drag of a picture or
    // of the default set. False when the press is not the palette's.
    bool mouseDown(QMouseEvent *event);

    QLabel *dragYourFavoriteItemsIntoTheToolbarLabel() const
    {
        return _dragYourFavoriteItemsIntoTheToolbarLabel;
    }
    QLabel *orDragTheDefaultSetIntoTheToolbarLabel() const
    {
        return _orDragTheDefaultSetIntoTheToolbarLabel;
    }
    _CustomizationPaletteAvailableItemsStackView *availableItemsContainerView() const
    {
        return _availableItemsContainerView;
    }
    LHVBTKDefaultSetImageView *defaultItemsDisplayImageView() const
    {
        return _defaultItemsDisplayImageView;
    }
    bool isDragging() const { return _draggingSession != nullptr; }

    // How a drag runs; the default executes it. Tests replace it.
    static void setDragRunnerForTesting(std::function<void(QDrag *)> runner);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void viewDidLoad();
    void viewFrameDidChange();
    void runDrag(QDrag *drag);

    QPointer<QDrag> _draggingSession;
    QSizeF _lastKnownSize;
    QPointer<QLabel> _dragYourFavoriteItemsIntoTheToolbarLabel;
    QPointer<QLabel> _orDragTheDefaultSetIntoTheToolbarLabel;
    QPointer<_CustomizationPaletteAvailableItemsStackView> _availableItemsContainerView;
    QPointer<LHVBTKDefaultSetImageView> _defaultItemsDisplayImageView;
    QPointer<QWidget> m_view;
};

class LHVIEWBASEDTOOLBARKIT_EXPORT LHViewBasedToolbarCustomizationPaletteDelegate
{
public:
    virtual ~LHViewBasedToolbarCustomizationPaletteDelegate();
    virtual void customizationPaletteDidFinish(LHViewBasedToolbarCustomizationPalette *palette) = 0;
    virtual void
    customizationPaletteDidChangeDisplayMode(LHViewBasedToolbarCustomizationPalette *palette,
                                             quint64 displayMode) = 0;
};

class LHVIEWBASEDTOOLBARKIT_EXPORT LHViewBasedToolbarCustomizationPalette : public QDialog
{
    Q_OBJECT

public:
    // The height of the strip with the display-mode choice and Done.
    static constexpr int BottomStripHeight = 45;
    static constexpr int DefaultWidth = 600;

    explicit LHViewBasedToolbarCustomizationPalette(QWidget *parent = nullptr);
    ~LHViewBasedToolbarCustomizationPalette() override;

    void populateWithAllowedItemsInCustomizationPalette(
        const QList<LHViewBasedToolbarItem *> &allowedItems,
        const QList<LHViewBasedToolbarItem *> &defaultItems);

    bool canToggleDisplayMode() const { return _canToggleDisplayMode; }
    void setCanToggleDisplayMode(bool on);
    quint64 currentDisplayMode() const { return _currentDisplayMode; }
    void setCurrentDisplayMode(quint64 mode);
    QString appearance() const { return _appearance; }
    QString effectiveAppearance() const { return _appearance; }
    void setAppearance(const QString &appearance);

    LHViewBasedToolbarCustomizationPaletteDelegate *delegate() const { return _delegate.get(); }
    void setDelegate(LHViewBasedToolbarCustomizationPaletteDelegate *delegate)
    {
        _delegate.reset(delegate);
    }

    void doneButtonAction();
    void displayModePopUpButtonAction();
    void customizeItemsContainerViewControllerDidResize(const platform::Notification &note);
    void relayoutInterface();

    QWidget *contentContainerView() const { return _contentContainerView; }
    LHVBTKCustomizationPaletteCustomizableItemsContainerViewController *
    customizableItemsContainerViewController() const
    {
        return _customizableItemsContainerViewController;
    }
    QComboBox *displayModePopUpButton() const { return _displayModePopUpButton; }
    QLabel *showLabel() const { return _showLabel; }
    QPushButton *doneButton() const { return m_doneButton; }
    QScrollArea *scrollViewToWrapTallCustomizableContainerIn() const
    {
        return _scrollViewToWrapTallCustomizableContainerIn;
    }

    // The screen height the palette may use; tests set a small one. Zero means the screen's.
    static void setAvailableScreenHeightForTesting(int height);

public Q_SLOTS:
    // Closing the dialog (Escape, the window's close button) finishes it as Done does.
    void reject() override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void windowDidLoad();
    int availableScreenHeight() const;
    void setWindowHeight(int height);

    bool _canToggleDisplayMode = true;
    quint64 _currentDisplayMode = 0;
    QString _appearance;
    platform::WeakInterface<LHViewBasedToolbarCustomizationPaletteDelegate> _delegate;
    QPointer<QWidget> _contentContainerView;
    QPointer<LHVBTKCustomizationPaletteCustomizableItemsContainerViewController>
        _customizableItemsContainerViewController;
    QPointer<QComboBox> _displayModePopUpButton;
    QPointer<QLabel> _showLabel;
    QPointer<QScrollArea> _scrollViewToWrapTallCustomizableContainerIn;
    QPointer<QPushButton> m_doneButton;
    QSize _lastKnownWindowSize;
    platform::ObserverToken m_resizeToken;
};
