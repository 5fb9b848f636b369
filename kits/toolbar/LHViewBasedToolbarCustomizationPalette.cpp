/*
 * Shows a dialog from which toolbar items are dragged as pictures. Populating fills a wrapped
 * stack and a default-set picture in the controller's view, then _doLayout places them and may
 * grow that view. The view's resize event, caught by an event filter, makes the controller post a
 * notification, and the palette answers by growing itself or by moving the view into a scroll
 * area. Presses run from ContainerView to mouseDown, which starts a drag. Done, closing and
 * display-mode choices only reach the delegate, which decides what follows. The drag runner and
 * the test screen height are shared by the whole process.
 */
#include "LHViewBasedToolbarCustomizationPalette.h"

#include "LHVBTKAppearance.h"
#include "LHVBTKToolbarItemDraggingInfo.h"
#include "LHViewBasedToolbarItem.h"
#include "LHViewBasedToolbarItemCustomizationPaletteImageView.h"
#include "LHViewBasedToolbarKit.h"

#include <QComboBox>
#include <QDrag>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace {

// Stack of pictures.
constexpr int StackFirstX = 8;
constexpr int StackRightMargin = 8;
constexpr int StackSpacing = 20;
// Item area.
constexpr int InstructionX = 16;
constexpr int InstructionY = 8;
constexpr int StackGapBelowLabel = 6;
constexpr int DefaultSetX = 20;
constexpr int DefaultSetGapBelowLabel = 6;
constexpr int DefaultSetBorder = 1;
constexpr int InitialStackHeight = 60;
constexpr int InitialDefaultSetHeight = 40;
constexpr int InitialItemAreaHeight = 200;

// Values above zero replace the real screen height in every palette; zero or less turns the
// override off.
int g_availableScreenHeightForTesting = 0;
// The runner lives in a function-local static, so it is constructed on first use. An empty
// function means that runDrag executes the drag itself.
std::function<void(QDrag *)> &dragRunner()
{
    static std::function<void(QDrag *)> runner;
    return runner;
}

// The item area's own widget: it hands presses (also those its children leave alone) to its
// controller.
class ContainerView : public LHVBTKFlippedView
{
public:
    // Held weakly because a view that sits in a window is not deleted by its controller and can
    // outlive it; presses then fall through to the base class.
    ContainerView(LHVBTKCustomizationPaletteCustomizableItemsContainerViewController *controller)
        : m_controller(controller)
    { }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && m_controller && m_controller->mouseDown(event))
            return;
        LHVBTKFlippedView::mousePressEvent(event);
    }

private:
    QPointer<LHVBTKCustomizationPaletteCustomizableItemsContainerViewController> m_controller;
};

QPixmap pixmapOf(const QImage &image)
{
    return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}

} // namespace

// ---- Stack of pictures

void _CustomizationPaletteAvailableItemsStackView::removeAllSubviews()
{
    // Deletes the pictures, which became the stack's children on insertion. findChildren returns a
    // separate list, so deleting inside the loop is fine. The widget's height stays as it was, so
    // a stack that has grown does not shrink again.
    _numberOfRows = 0;
    for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        delete child;
    m_views.clear();
}

void _CustomizationPaletteAvailableItemsStackView::insertSubviewInStack(
    const QList<QWidget *> &views)
{
    // One row height, that of the tallest picture passed in, serves all rows of this call.
    // Placement starts at the top left each time, so the stack has to be emptied before a new set
    // goes in.
    int rowHeight = 0;
    for (const QWidget *view : views)
        rowHeight = std::max(rowHeight, view->height());
    // With the initial stack width of 584 the limit is 576. Pictures 100 wide land at x 8, 128,
    // 248 and 368; a fifth at 488 would reach 588, so it wraps to x 8 on the next row.
    const int limit = width() - StackRightMargin;
    quint64 rows = views.isEmpty() ? 0 : 1;
    int x = StackFirstX;
    int y = 0;
    QWidget *last = nullptr;
    for (QWidget *view : views) {
        // Hands ownership to the stack. Reparenting also hides a widget, which is why show()
        // follows the move.
        view->setParent(this);
        // The first picture starts a row of its own too, so the rows start one row height down.
        if (x + view->width() >= limit) {
            y += rowHeight;
            x = StackFirstX;
            ++rows;
        }
        // Shorter pictures are pushed down to stand on the row's bottom line: in a row 60 high at
        // y 0, a picture 40 high gets top 20.
        const int top = view->height() == rowHeight ? y : y + rowHeight - view->height();
        view->move(x, top);
        view->show();
        m_views.append(view);
        // QRect::right() is the last column inside the rectangle, one less than x plus width,
        // hence the + 1 before the spacing.
        x = view->geometry().right() + 1 + StackSpacing;
        last = view;
    }
    // Bottom alignment makes the last picture end at y + rowHeight, so this tests whether the rows
    // reach the widget's end. Two rows of 50 give 100, which enlarges the initial 60; one row of
    // 50 leaves it alone.
    if (last && last->geometry().bottom() + 1 >= height())
        resize(width(), y + rowHeight);
    _numberOfRows = rows;
}

// Takes the point in the stack's own coordinates. Gaps between pictures give null, which mouseDown
// treats as no drag.
QWidget *_CustomizationPaletteAvailableItemsStackView::subviewAtPoint(const QPoint &point) const
{
    for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (child->geometry().contains(point))
            return child;
    return nullptr;
}

// ---- Default-set picture

void LHVBTKDefaultSetImageView::setImage(const QImage &image)
{
    m_image = image;
    update();
}

void LHVBTKDefaultSetImageView::setBorderColor(const QColor &color)
{
    m_borderColor = color;
    update();
}

void LHVBTKDefaultSetImageView::paintEvent(QPaintEvent *)
{
    // The image starts one pixel in, leaving room for the border. Shrinking the rectangle by half
    // a pixel centres the 1-pixel pen on the outermost pixels: at width 10 the lines run at 0.5
    // and 9.5 and stay inside the widget.
    QPainter painter(this);
    if (!m_image.isNull())
        painter.drawImage(QPoint(DefaultSetBorder, DefaultSetBorder), m_image);
    painter.setPen(QPen(m_borderColor, DefaultSetBorder));
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

// ---- Item area

LHVBTKCustomizationPaletteCustomizableItemsContainerViewController::
    LHVBTKCustomizationPaletteCustomizableItemsContainerViewController(QObject *parent)
    : QObject(parent)
{ }

LHVBTKCustomizationPaletteCustomizableItemsContainerViewController::
    ~LHVBTKCustomizationPaletteCustomizableItemsContainerViewController()
{
    // A view placed in a window goes with the window; one never placed is the controller's.
    if (m_view && !m_view->parentWidget())
        delete m_view.data();
}

// Builds the view on first use. m_view must be set before viewDidLoad, which reads it, and the
// labels need their final size by then because _doLayout stacks everything by label height.
QWidget *LHVBTKCustomizationPaletteCustomizableItemsContainerViewController::view()
{
    if (!m_view) {
        auto *view = new ContainerView(this);
        view->resize(LHViewBasedToolbarCustomizationPalette::DefaultWidth, InitialItemAreaHeight);
        m_view = view;
        _dragYourFavoriteItemsIntoTheToolbarLabel = new QLabel(
            lhvbtk_LocalizedString(QStringLiteral("Drag your favorite items into the toolbar...")),
            view);
        _availableItemsContainerView = new _CustomizationPaletteAvailableItemsStackView(view);
        _availableItemsContainerView->setGeometry(StackFirstX, 0, view->width() - 2 * StackFirstX,
                                                  InitialStackHeight);
        _orDragTheDefaultSetIntoTheToolbarLabel = new QLabel(
            lhvbtk_LocalizedString(QStringLiteral("...or drag the default set into the toolbar.")),
            view);
        _defaultItemsDisplayImageView = new LHVBTKDefaultSetImageView(view);
        _defaultItemsDisplayImageView->setGeometry(DefaultSetX, 0, view->width() - 2 * DefaultSetX,
                                                   InitialDefaultSetHeight);
        for (QLabel *label : {_dragYourFavoriteItemsIntoTheToolbarLabel.data(),
                              _orDragTheDefaultSetIntoTheToolbarLabel.data()})
            label->adjustSize();
        viewDidLoad();
    }
    return m_view;
}

void LHVBTKCustomizationPaletteCustomizableItemsContainerViewController::viewDidLoad()
{
    // Qt holds back the resize event of a hidden widget until it is shown, so growth caused by
    // populating a hidden palette is announced when the palette appears.
    m_view->installEventFilter(this);
    _lastKnownSize = m_view->size();
    _doLayout();
}

// Only watches: the event still goes on to the view, since the base class result is returned.
bool LHVBTKCustomizationPaletteCustomizableItemsContainerViewController::eventFilter(
    QObject *watched, QEvent *event)
{
    if (watched == m_view && event->type() == QEvent::Resize)
        viewFrameDidChange();
    return QObject::eventFilter(watched, event);
}

void LHVBTKCustomizationPaletteCustomizableItemsContainerViewController::viewFrameDidChange()
{
    // Drops resize events that bring no new size, so they cause neither a layout nor a
    // notification.
    if (QSizeF(m_view->size()) == _lastKnownSize)
        return;
    // Recorded before _doLayout, which may itself enlarge the view and re-enter this method
    // through the event filter. The nested call then compares against the size being handled here
    // and stores the newer one.
    _lastKnownSize = m_view->size();
    _doLayout();
    platform::NotificationCenter::defaultCenter().post(
        QString::fromLatin1(
            LHVBTKCustomizationPaletteCustomizableItemsContainerViewControllerViewFrameSizeChangedNotification),
        this);
}

void LHVBTKCustomizationPaletteCustomizableItemsContainerViewController::
    populateWithAllowedItemsInCustomizationPalette(
        const QList<LHViewBasedToolbarItem *> &allowedItems,
        const QList<LHViewBasedToolbarItem *> &defaultItems)
{
    // Ensures that the view and its children exist before they are used below.
    view();
    const bool dark = lhvbtk_isDarkAppearance(lhvbtk_effectiveAppearance(m_view));
    _defaultItemsDisplayImageView->setBorderColor(dark ? QColor::fromRgbF(0.75, 0.75, 0.75, 0.5)
                                                       : QColor(Qt::black));
    populateAllowedItemsInCustomizationPalette(allowedItems);
    populateDefaultItemsInCustomizationPalette(defaultItems);
    // Also without a default set the pictures go under their instruction.
    _doLayout();
}

// Replaces the stack's contents with fresh pictures drawn for the view's current appearance. Items
// that yield no picture are skipped. The stack owns the pictures from insertion until the next
// call deletes them.
void LHVBTKCustomizationPaletteCustomizableItemsContainerViewController::
    populateAllowedItemsInCustomizationPalette(const QList<LHViewBasedToolbarItem *> &items)
{
    view();
    _availableItemsContainerView->removeAllSubviews();
    const QString appearance = lhvbtk_effectiveAppearance(m_view);
    QList<QWidget *> pictures;
    for (LHViewBasedToolbarItem *item : items)
        if (QWidget *picture =
                item->makePaletteSnapshotImageViewRepresentationWithAppearance(appearance))
            pictures.append(picture);
    _availableItemsContainerView->insertSubviewInStack(pictures);
    // Keeps the size that insertion may have enlarged and changes only the position. The y set
    // here is provisional: _doLayout, which ends the combined populate call, places the stack
    // below the label.
    QRect frame = _availableItemsContainerView->geometry();
    frame.moveBottom(_dragYourFavoriteItemsIntoTheToolbarLabel->y() - 1);
    _availableItemsContainerView->setGeometry(frame);
}

void LHVBTKCustomizationPaletteCustomizableItemsContainerViewController::
    populateDefaultItemsInCustomizationPalette(const QList<LHViewBasedToolbarItem *> &items)
{
    view();
    // An empty list leaves the present picture and its size untouched and does no layout; the
    // combined populate call runs _doLayout itself for that case.
    if (items.isEmpty())
        return;
    const QString appearance = lhvbtk_effectiveAppearance(m_view);
    QList<QWidget *> pictures;
    for (LHViewBasedToolbarItem *item : items)
        if (QWidget *picture =
                item->makePaletteSnapshotImageViewRepresentationWithAppearance(appearance))
            pictures.append(picture);
    // The item pictures serve only as input for one combined image, so they are deleted right
    // after it is made. On the first call the view is 560 wide, and the width passed is 558,
    // without the two border columns.
    const QImage image = LHViewBasedToolbarItemCustomizationPaletteImageView::
        generateImageForArrayOfPaletteImageViews(
            pictures, _defaultItemsDisplayImageView->width() - 2 * DefaultSetBorder);
    qDeleteAll(pictures);
    // Adds the border on both sides: an image of 300 by 40 makes a widget of 302 by 42.
    _defaultItemsDisplayImageView->resize(image.width() + 2 * DefaultSetBorder,
                                          image.height() + 2 * DefaultSetBorder);
    _defaultItemsDisplayImageView->setImage(image);
    _doLayout();
}

// Stacks the four parts from top to bottom. The order matters, because each position is computed
// from the geometry of the part above. With labels 16 high and the initial sizes, the label sits
// at 8, the stack at 30, the second label at 98 and the default set at 120, ending at 160, within
// the initial 200.
void LHVBTKCustomizationPaletteCustomizableItemsContainerViewController::_doLayout()
{
    // The window may already have deleted the view, which clears this weak pointer.
    if (!m_view)
        return;
    QLabel *first = _dragYourFavoriteItemsIntoTheToolbarLabel;
    QLabel *second = _orDragTheDefaultSetIntoTheToolbarLabel;
    first->move(InstructionX, InstructionY);
    _availableItemsContainerView->move(_availableItemsContainerView->x(),
                                       first->y() + first->height() + StackGapBelowLabel);
    const QRect stack = _availableItemsContainerView->geometry();
    second->move(first->x(), stack.y() + stack.height() + int(std::floor(second->height() * 0.5)));
    _defaultItemsDisplayImageView->move(DefaultSetX,
                                        second->y() + second->height() + DefaultSetGapBelowLabel);
    const QRect defaults = _defaultItemsDisplayImageView->geometry();
    const int bottom = defaults.y() + defaults.height();
    // Grows the view but does not shrink it. This resize is what leads, through the event filter,
    // to the palette's own resizing.
    if (bottom > m_view->height())
        m_view->resize(m_view->width(), bottom);
}

bool LHVBTKCustomizationPaletteCustomizableItemsContainerViewController::mouseDown(
    QMouseEvent *event)
{
    // Running a drag processes events, so another press can arrive before the first drag ends; it
    // is refused here.
    if (!m_view || _draggingSession)
        return false;
    const QPoint inView = event->position().toPoint();
    const QPoint inStack = _availableItemsContainerView->mapFrom(m_view, inView);
    if (_availableItemsContainerView->rect().contains(inStack)) {
        // The cast gives null both for a gap between pictures and for a child of another type.
        auto *picture = qobject_cast<LHViewBasedToolbarItemCustomizationPaletteImageView *>(
            _availableItemsContainerView->subviewAtPoint(inStack));
        if (!picture)
            return false;
        auto *drag = new QDrag(_availableItemsContainerView);
        // QDrag takes ownership of the mime data.
        drag->setMimeData(new LHVBTKDraggingPasteboard(picture->pboardWriter(), this));
        drag->setPixmap(pixmapOf(picture->image()));
        // The grab point relative to the picture keeps the pixmap under the cursor where it was
        // pressed: a press at (140, 30) on a picture at (128, 20) gives (12, 10).
        drag->setHotSpot(inStack - picture->pos());
        runDrag(drag);
        return true;
    }
    // The default set travels as one identifier standing for the whole set, not as a list of
    // items. Without an image there is nothing to drag, and the press is declined.
    const QPoint inImage = _defaultItemsDisplayImageView->mapFrom(m_view, inView);
    if (_defaultItemsDisplayImageView->rect().contains(inImage) &&
        !_defaultItemsDisplayImageView->image().isNull()) {
        auto *drag = new QDrag(_defaultItemsDisplayImageView);
        drag->setMimeData(new LHVBTKDraggingPasteboard(
            LHVBTKToolbarItemDraggingInfo(
                QString::fromLatin1(LHViewBasedToolbarCustomizationPaletteDefaultItemsIdentifier),
                false),
            this));
        drag->setPixmap(pixmapOf(_defaultItemsDisplayImageView->image()));
        drag->setHotSpot(inImage);
        runDrag(drag);
        return true;
    }
    return false;
}

void LHVBTKCustomizationPaletteCustomizableItemsContainerViewController::runDrag(QDrag *drag)
{
    // exec() returns only when the drag has ended, so isDragging() is true for exactly that span
    // and mouseDown can refuse a second one.
    _draggingSession = drag;
    // Copy only: a drop outside the program is refused, since the data only travels inside it.
    if (dragRunner())
        dragRunner()(drag);
    else
        drag->exec(Qt::CopyAction);
    _draggingSession = nullptr;
    // Needed here because a replaced runner need not go through exec(). Deferred deletion leaves
    // the object valid for code still on the stack.
    drag->deleteLater();
}

void LHVBTKCustomizationPaletteCustomizableItemsContainerViewController::setDragRunnerForTesting(
    std::function<void(QDrag *)> runner)
{
    dragRunner() = std::move(runner);
}

// ---- Palette window

LHViewBasedToolbarCustomizationPaletteDelegate::~LHViewBasedToolbarCustomizationPaletteDelegate() =
    default;

LHViewBasedToolbarCustomizationPalette::LHViewBasedToolbarCustomizationPalette(QWidget *parent)
    : QDialog(parent)
{
    setWindowModality(Qt::WindowModal);
    setWindowTitle(lhvbtk_LocalizedString(QStringLiteral("Customize Toolbar")));
    windowDidLoad();
}

LHViewBasedToolbarCustomizationPalette::~LHViewBasedToolbarCustomizationPalette()
{
    // The observer's lambda captures this palette, so the registration must end before the palette
    // does.
    platform::NotificationCenter::defaultCenter().removeObserver(m_resizeToken);
}

void LHViewBasedToolbarCustomizationPalette::windowDidLoad()
{
    // The palette starts at 600 by 245. Being still hidden, it gets its resize event only when
    // shown, so resizeEvent does not run before the widgets it positions have been created.
    resize(DefaultWidth, InitialItemAreaHeight + BottomStripHeight);
    _contentContainerView = new LHVBTKFlippedView(this);
    _customizableItemsContainerViewController =
        new LHVBTKCustomizationPaletteCustomizableItemsContainerViewController(this);
    QWidget *items = _customizableItemsContainerViewController->view();
    // From here on the view belongs to the window, and the controller's destructor leaves it
    // alone.
    items->setParent(_contentContainerView);
    items->move(0, 0);
    _contentContainerView->setGeometry(0, 0, width(), items->height());

    _showLabel = new QLabel(lhvbtk_LocalizedString(QStringLiteral("Show")), this);
    _showLabel->adjustSize();
    _displayModePopUpButton = new QComboBox(this);
    // The tags are stored as quint64 and must be looked up as quint64 too, as
    // setCurrentDisplayMode does with findData.
    const std::pair<quint64, const char *> modes[] = {
        {0, "Icon and Text"}, {1, "Icon Only"}, {2, "Text Only"}};
    for (const auto &[tag, title] : modes)
        _displayModePopUpButton->addItem(lhvbtk_LocalizedString(QString::fromLatin1(title)),
                                         QVariant::fromValue(tag));
    _displayModePopUpButton->adjustSize();
    // activated is emitted for the user's choices only, so setCurrentDisplayMode can change the
    // index without calling the delegate back.
    connect(_displayModePopUpButton, &QComboBox::activated, this,
            [this] { displayModePopUpButtonAction(); });
    m_doneButton = new QPushButton(lhvbtk_LocalizedString(QStringLiteral("Done")), this);
    m_doneButton->setDefault(true);
    m_doneButton->adjustSize();
    connect(m_doneButton, &QPushButton::clicked, this, [this] { doneButtonAction(); });

    m_resizeToken = platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(
            LHVBTKCustomizationPaletteCustomizableItemsContainerViewControllerViewFrameSizeChangedNotification),
        _customizableItemsContainerViewController.data(),
        [this](const platform::Notification &note) {
            customizeItemsContainerViewControllerDidResize(note);
        },
        this);
    // Both calls use the label and the pop-up, and the second one the Done button as well, so they
    // come after all widgets are made.
    setCanToggleDisplayMode(_canToggleDisplayMode);
    relayoutInterface();
}

void LHViewBasedToolbarCustomizationPalette::populateWithAllowedItemsInCustomizationPalette(
    const QList<LHViewBasedToolbarItem *> &allowedItems,
    const QList<LHViewBasedToolbarItem *> &defaultItems)
{
    _customizableItemsContainerViewController->populateWithAllowedItemsInCustomizationPalette(
        allowedItems, defaultItems);
}

void LHViewBasedToolbarCustomizationPalette::setCanToggleDisplayMode(bool on)
{
    _canToggleDisplayMode = on;
    _displayModePopUpButton->setHidden(!on);
    _showLabel->setHidden(!on);
}

void LHViewBasedToolbarCustomizationPalette::setCurrentDisplayMode(quint64 mode)
{
    // Any value is stored, but the pop-up follows only if it has a matching entry: mode 5 would be
    // kept while the old entry stays selected.
    _currentDisplayMode = mode;
    const int index = _displayModePopUpButton->findData(QVariant::fromValue(mode));
    if (index >= 0)
        _displayModePopUpButton->setCurrentIndex(index);
}

void LHViewBasedToolbarCustomizationPalette::setAppearance(const QString &appearance)
{
    if (appearance == _appearance)
        return;
    _appearance = appearance;
    setPalette(lhvbtk_paletteForAppearance(appearance));
    setAutoFillBackground(true);
}

// Does not close the dialog; that is left to the delegate. Without a delegate nothing happens.
void LHViewBasedToolbarCustomizationPalette::doneButtonAction()
{
    if (LHViewBasedToolbarCustomizationPaletteDelegate *delegate = _delegate.get())
        delegate->customizationPaletteDidFinish(this);
}

// QDialog::reject is deliberately not called, so the dialog stays visible until the delegate hides
// it. QDialog routes both Escape and its close event here.
void LHViewBasedToolbarCustomizationPalette::reject()
{
    doneButtonAction();
}

void LHViewBasedToolbarCustomizationPalette::displayModePopUpButtonAction()
{
    // Reports the choice without storing it: _currentDisplayMode changes only through
    // setCurrentDisplayMode.
    const quint64 mode = _displayModePopUpButton->currentData().toULongLong();
    if (LHViewBasedToolbarCustomizationPaletteDelegate *delegate = _delegate.get())
        delegate->customizationPaletteDidChangeDisplayMode(this, mode);
}

// Prefers the screen of the parent window over the palette's own. Zero means that no screen was
// found, and the caller then sets no limit.
int LHViewBasedToolbarCustomizationPalette::availableScreenHeight() const
{
    if (g_availableScreenHeightForTesting > 0)
        return g_availableScreenHeightForTesting;
    const QScreen *screen = this->screen();
    if (parentWidget() && parentWidget()->screen())
        screen = parentWidget()->screen();
    return screen ? screen->availableGeometry().height() : 0;
}

void LHViewBasedToolbarCustomizationPalette::setAvailableScreenHeightForTesting(int height)
{
    g_availableScreenHeightForTesting = height;
}

void LHViewBasedToolbarCustomizationPalette::setWindowHeight(int height)
{
    resize(width(), height);
    // A hidden dialog gets no resizeEvent until it is shown, so the layout is done directly.
    relayoutInterface();
}

void LHViewBasedToolbarCustomizationPalette::customizeItemsContainerViewControllerDidResize(
    const platform::Notification &note)
{
    // Accepts only this palette's controller, as other palettes post under the same notification
    // name.
    if (note.object != _customizableItemsContainerViewController.data())
        return;
    QWidget *items = _customizableItemsContainerViewController->view();
    const int needed = items->height() + BottomStripHeight;
    // The window only grows: when the items already fit above the strip, the size and any scroll
    // area remain as they are.
    if (height() >= needed)
        return;
    const int available = availableScreenHeight();
    // Items 700 high need 745. On a screen offering 600 the window becomes 600 high and the items
    // scroll in the upper 555. An unknown height, or one no larger than the strip, skips this
    // branch and the window takes the full height.
    if (available > 0 && available - BottomStripHeight > 0 && available < needed) {
        // Never taller than the screen: the items scroll inside what it offers.
        const int newHeight = std::min(available, std::max(height(), needed));
        if (!_scrollViewToWrapTallCustomizableContainerIn) {
            auto *scroll = new QScrollArea(this);
            scroll->setFrameShape(QFrame::NoFrame);
            // The items view keeps its own size; it is that size exceeding the viewport that makes
            // scrolling possible.
            scroll->setWidgetResizable(false);
            scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
            scroll->viewport()->setAutoFillBackground(false);
            scroll->setGeometry(0, 0, width(), newHeight - BottomStripHeight);
            _scrollViewToWrapTallCustomizableContainerIn = scroll;
        }
        QScrollArea *scroll = _scrollViewToWrapTallCustomizableContainerIn;
        // A child added to a window that is already visible stays hidden until shown explicitly.
        scroll->show();
        if (newHeight > height())
            setWindowHeight(newHeight);
        // setWidget moves the view out of the content container and makes the scroll area its
        // owner.
        if (scroll->widget() != items)
            scroll->setWidget(items);
        relayoutInterface();
        return;
    }
    if (_scrollViewToWrapTallCustomizableContainerIn) {
        // The view must be taken out before the scroll area goes, or it would be deleted along
        // with it.
        QWidget *taken = _scrollViewToWrapTallCustomizableContainerIn->takeWidget();
        if (taken) {
            taken->setParent(_contentContainerView);
            taken->show();
        }
        _scrollViewToWrapTallCustomizableContainerIn->deleteLater();
        // Cleared at once, while the object itself is deleted later, so that relayoutInterface no
        // longer positions it and a later overflow creates a new one.
        _scrollViewToWrapTallCustomizableContainerIn = nullptr;
    }
    if (items->parentWidget() != _contentContainerView) {
        items->setParent(_contentContainerView);
        items->show();
    }
    // Resets the offset that scrolling may have left on the view.
    items->move(0, 0);
    _contentContainerView->setGeometry(0, 0, width(), items->height());
    setWindowHeight(needed);
}

// Needs the label, the pop-up and the Done button to exist. At height 245 the strip starts at 200
// and its middle is 222, so a label 16 high goes to y 214. Done is placed from the right edge and
// therefore follows the width.
void LHViewBasedToolbarCustomizationPalette::relayoutInterface()
{
    const int stripTop = height() - BottomStripHeight;
    if (_scrollViewToWrapTallCustomizableContainerIn)
        _scrollViewToWrapTallCustomizableContainerIn->setGeometry(0, 0, width(), stripTop);
    const int middle = stripTop + BottomStripHeight / 2;
    _showLabel->move(20, middle - _showLabel->height() / 2);
    _displayModePopUpButton->move(_showLabel->x() + _showLabel->width() + 8,
                                  middle - _displayModePopUpButton->height() / 2);
    m_doneButton->move(width() - 20 - m_doneButton->width(), middle - m_doneButton->height() / 2);
}

void LHViewBasedToolbarCustomizationPalette::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // Skips a repeated event for a size already laid out.
    if (event->size() == _lastKnownWindowSize)
        return;
    _lastKnownWindowSize = event->size();
    relayoutInterface();
}
