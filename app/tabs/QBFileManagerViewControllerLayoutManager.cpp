/*
 * Places the bars, the tab area and the bottom bar's controls, colours them for light or dark
 * mode, and keeps the tab context menu in step with the tab that was clicked. Frames are computed
 * with y growing upwards from the container's lower edge; bar widths come from the container,
 * while heights are read back from the widgets. The bars are framed first, then the slider, then
 * the progress indicator and the status label, because later steps read earlier frames. The menu's
 * close items carry their tab as data, set when the menu is requested and cleared after closing or
 * when that tab is removed.
 */
#include "tabs/QBFileManagerViewControllerLayoutManager.h"

#include "tabs/LHTabBarView.h"
#include "tabs/QBRestoringTabsProgressView.h"
#include "tabs/QBStringValueLabel.h"
#include "tabs/QBTabBarViewTheme.h"
#include "tabs/QBToolBar.h"

#include "shell/ColorExtras.h"
#include "shell/RVView.h"

#include "filemanager/display/LHPathControl.h"

#include "platform/desktop/KeyModifiers.h"

#include "toolbar/LHVBTKMenuItem.h"
#include "toolbar/LHViewBasedToolbarKit.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QSlider>
#include <QToolButton>

#include <cmath>

namespace {

// The slider sits this fraction of its width in from the bar's right edge.
constexpr qreal ZoomSliderInsetDivisor = 1.7;
// The status label's width when the pop-up and the slider leave no gap.
constexpr qreal NoGapStatusWidth = 20;
// Stands in when the label's size hint has no height, so that its frame is not flat.
constexpr qreal CollapsedStatusHeight = 2;

QColor lightPathBarColor()
{
    // The grey 246 of 255 as a fraction: 246 / 255 = 0.964706.
    return QColor::fromRgbF(0.964706f, 0.964706f, 0.964706f, 1.0f);
}

QColor lightLineColor()
{
    return QColor::fromRgbF(197.0f / 255, 197.0f / 255, 197.0f / 255, 1.0f);
}

// An RVView takes a colour of its own. Another widget gets it through its palette, and needs
// autoFillBackground as well, since a plain child widget does not paint its Window colour by
// itself.
void fillBackground(QWidget *view, const QColor &color)
{
    if (auto *rv = qobject_cast<RVView *>(view)) {
        rv->setBackgroundColor(color);
        return;
    }
    QPalette palette = view->palette();
    palette.setColor(QPalette::Window, color);
    view->setPalette(palette);
    view->setAutoFillBackground(true);
}

// Gives null both for a sender that is not an action and for an action whose data was cleared, so
// callers need a single check.
TabItem *tabItemOf(QObject *sender)
{
    auto *item = qobject_cast<QAction *>(sender);
    return item ? item->data().value<TabItem *>() : nullptr;
}

// The variant holds a bare pointer that does not turn null when the tab is destroyed. That is why
// the data must be cleared on every path by which a tab goes away.
void setRepresentedTab(QAction *item, TabItem *tab)
{
    if (item)
        item->setData(tab ? QVariant::fromValue(tab) : QVariant());
}

// A missing view counts as 0, which lets the layout arithmetic run without a special case for it.
qreal widthOf(const QWidget *view)
{
    return view ? view->width() : 0;
}

qreal heightOf(const QWidget *view)
{
    return view ? view->height() : 0;
}

} // namespace

QBFileManagerViewControllerLayoutManager::QBFileManagerViewControllerLayoutManager(QObject *parent)
    : QObject(parent)
{ }

QBFileManagerViewControllerLayoutManager::~QBFileManagerViewControllerLayoutManager()
{
    // QObject's own destructor would cut this connection too, but only after the members of this
    // class are gone. Cutting it here keeps a late text change from running the layout on them.
    disconnect(m_labelObservation);
}

void QBFileManagerViewControllerLayoutManager::awakeFromNib()
{
    // Covers a tab bar that was set after the last setDarkModeEnabled call and so has not received
    // a theme from it.
    if (_tabBarView)
        _tabBarView->setTabBarTheme(_darkModeEnabled ? QBTabBarViewThemeDarkMode::make()
                                                     : QBTabBarViewTheme::make());
    if (QAction *about = _aboutQuillboxPlusMenuItemInSettingsPopUpButton) {
        about->setText(tr("About Quillbox Plus"));
        // Without this a second awakening would add another handler, and one click would open two
        // boxes.
        disconnect(m_aboutConnection);
        m_aboutConnection = connect(about, &QAction::triggered, this, [] {
            QMessageBox::about(
                nullptr, tr("About Quillbox Plus"),
                QStringLiteral("%1 %2").arg(QGuiApplication::applicationDisplayName(),
                                            QCoreApplication::applicationVersion()));
        });
    }
    // Only the layout places the two bars: they do not follow their parent's size by themselves.
    for (QWidget *bar :
         {static_cast<QWidget *>(_bottomBarView), static_cast<QWidget *>(_toolbarView)})
        if (bar)
            bar->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (LHTabBarView *tabBar = _tabBarView) {
        using namespace platform;
        // Desktops keep Meta+Tab for themselves: the tab keys use Ctrl as the other ones do.
        tabBar->setHotkeyForNewTabAction(
            std::make_shared<LHTabBarViewHotKey>(QStringLiteral("t"), KeyModifierCommand));
        tabBar->setHotkeyForSelectNextTabAction(
            std::make_shared<LHTabBarViewHotKey>(QStringLiteral("\t"), KeyModifierCommand));
        // The cast passes a 16-bit number, where the other three hotkeys pass a string.
        tabBar->setHotkeyForSelectPreviousTabAction(std::make_shared<LHTabBarViewHotKey>(
            quint16(48), KeyModifierCommand | KeyModifierShift));
        tabBar->setHotkeyForToggleTabBarAction(std::make_shared<LHTabBarViewHotKey>(
            QStringLiteral("t"), KeyModifierCommand | KeyModifierShift));
    }
}

void QBFileManagerViewControllerLayoutManager::setSelectionStatusDisplayLabel(
    QBStringValueLabel *label)
{
    if (label == _selectionStatusDisplayLabel)
        return;
    disconnect(m_labelObservation);
    _selectionStatusDisplayLabel = label;
    // The label's width depends on its text, so each change of text needs a new frame; otherwise
    // the label would keep the one that fitted the old text.
    if (label)
        m_labelObservation = connect(label, &QBStringValueLabel::stringValueChanged, this,
                                     [this] { layoutSelectionStatusDisplayLabel(); });
}

void QBFileManagerViewControllerLayoutManager::setCloseTabMenuItem(QAction *item)
{
    // Cutting the old connection first keeps a replaced item from closing tabs, and keeps the same
    // item set twice from acting twice.
    disconnect(m_closeTabConnection);
    _closeTabMenuItem = item;
    if (item)
        m_closeTabConnection = connect(item, &QAction::triggered, this,
                                       [this, item] { closeTabContextMenuItemAction(item); });
}

void QBFileManagerViewControllerLayoutManager::setCloseOtherTabsMenuItem(QAction *item)
{
    disconnect(m_closeOtherTabsConnection);
    _closeOtherTabsMenuItem = item;
    if (item)
        m_closeOtherTabsConnection = connect(item, &QAction::triggered, this, [this, item] {
            closeOtherTabsContextMenuItemAction(item);
        });
}

// For an 800 by 600 container with bars of 60, 24 and 22, the toolbar gets y 540, the path bar y
// 24, and the tab area starts at 46 with height 600 - 84 - 22 = 494, which ends at the toolbar's
// edge. With the path bar hidden the tab area starts at 24 and is 516 high.
void QBFileManagerViewControllerLayoutManager::layoutAllSubviewsInContainer(QWidget *container)
{
    if (!container)
        return;
    const qreal W = container->width();
    const qreal H = container->height();
    const qreal toolbarHeight = heightOf(_toolbarView);
    const qreal bottomBarHeight = heightOf(_bottomBarView);
    const qreal pathBarHeight = heightOf(_pathControl);

    if (_toolbarView)
        lhvbtk_setFrame(_toolbarView, QRectF(0, H - toolbarHeight, W, toolbarHeight));
    if (_bottomBarView)
        lhvbtk_setFrame(_bottomBarView, QRectF(0, 0, W, bottomBarHeight));
    const qreal bottomBarTop = bottomBarHeight;
    if (_pathControl)
        lhvbtk_setFrame(_pathControl, QRectF(0, bottomBarTop, W, pathBarHeight));

    // isHidden tells only whether the bar itself was hidden. isVisible would also be false while
    // the window is not yet shown, and the bar would lose its space.
    const bool pathBarHidden = !_pathControl || _pathControl->isHidden();
    qreal contentStart = bottomBarTop;
    qreal contentHeight = H - (toolbarHeight + bottomBarHeight);
    if (!pathBarHidden) {
        contentStart = bottomBarTop + pathBarHeight;
        contentHeight -= pathBarHeight;
    }
    if (RVView *line = _bottomBarLineTop) {
        // The line separates the path bar from the bottom bar, so it goes away together with the
        // path bar.
        line->setHidden(pathBarHidden);
        if (!pathBarHidden) {
            const qreal lineHeight = line->height();
            // The line lies inside the bottom bar along its top edge.
            lhvbtk_setFrame(
                line, QRectF(0, bottomBarTop - lineHeight, widthOf(_bottomBarView), lineHeight));
        }
    }
    if (_tabBarView)
        lhvbtk_setFrame(_tabBarView, QRectF(0, contentStart, W, contentHeight));

    if (QSlider *slider = _zoomSlider) {
        QWidget *superview = slider->parentWidget();
        // The slider's centre, not its edge: in an 800 wide bar a slider of 85 has its centre at
        // 800 - 85 / 1.7 = 750 and its left side at 707.5.
        const qreal centreX =
            std::trunc(widthOf(superview) - slider->width() / ZoomSliderInsetDivisor);
        // The extra half pixel suits an odd slider height: in a bar of 24 the centre is 12.5, and
        // a slider of 21 gets the whole y 12.5 - 10.5 = 2.
        const qreal centreY = superview ? std::trunc(superview->height() * 0.5) + 0.5 : 0.5;
        lhvbtk_setFrame(slider,
                        QRectF(centreX - slider->width() / 2.0, centreY - slider->height() / 2.0,
                               slider->width(), slider->height()));
        if (QProgressBar *indicator = _progressIndicator) {
            const QRectF sliderFrame = lhvbtk_frame(slider);
            // The centre lies one indicator width left of the slider, which leaves half a width
            // between them: 8 pixels for an indicator of 16.
            const qreal indicatorCentreX = sliderFrame.x() - indicator->width();
            lhvbtk_setFrame(indicator,
                            QRectF(indicatorCentreX - indicator->width() / 2.0,
                                   centreY - indicator->height() / 2.0, indicator->width(),
                                   indicator->height()));
        }
    }
    // Has to follow the slider, whose frame limits the label's width.
    layoutSelectionStatusDisplayLabel();
    if (_restoringTabsProgressView && _tabBarView)
        _restoringTabsProgressView->setGeometry(_tabBarView->geometry());
}

void QBFileManagerViewControllerLayoutManager::layoutSelectionStatusDisplayLabel()
{
    QBStringValueLabel *label = _selectionStatusDisplayLabel;
    if (!label)
        return;
    const QRectF popUpFrame =
        _settingsAndQuitMenuPopUpButton ? lhvbtk_frame(_settingsAndQuitMenuPopUpButton) : QRectF();
    const qreal left = popUpFrame.x() + popUpFrame.width();
    qreal gap = (_zoomSlider ? lhvbtk_frame(_zoomSlider).x() : widthOf(_bottomBarView)) - left;
    if (gap <= 0)
        gap = NoGapStatusWidth;
    const QSize fitted = label->sizeHint();
    // The label is as wide as its text but at most as wide as the gap, and is centred on the whole
    // bar, not on the gap. In a bar of 800 by 24 a hint of 200 by 16 gives x = 400 - 100 = 300 and
    // y = 12 - 8 = 4. The pop-up's right edge is the lowest x allowed.
    const qreal width = std::min<qreal>(gap, fitted.width());
    const qreal labelHeight = fitted.height();
    const qreal x = std::max(left, std::ceil(widthOf(_bottomBarView) / 2 - width / 2));
    const qreal y = std::ceil(heightOf(_bottomBarView) / 2 - labelHeight / 2);
    const qreal height = labelHeight > 0 ? labelHeight : CollapsedStatusHeight;
    lhvbtk_setFrame(label, QRectF(x, y, width, height));
}

void QBFileManagerViewControllerLayoutManager::togglePathControlVisibilityInContainer(
    QWidget *container)
{
    if (_pathControl)
        _pathControl->setHidden(!_pathControl->isHidden());
    // Runs even without a path bar. It gives the freed space to the tab area or takes it back.
    layoutAllSubviewsInContainer(container);
}

void QBFileManagerViewControllerLayoutManager::setDarkModeEnabled(bool enabled)
{
    // Does not return early when the value is unchanged, so a repeated call also colours outlets
    // that were set in the meantime.
    _darkModeEnabled = enabled;
    const QColor window =
        enabled ? qbp_windowBackgroundColorDarkMode() : qbp_windowBackgroundColorLightMode();
    if (_bottomBarView)
        _bottomBarView->setBackgroundColor(window);
    if (_toolbarView) {
        _toolbarView->setBackgroundColor(window);
        _toolbarView->setColorForOverflowIndicator(enabled ? Qt::white : Qt::black);
    }
    if (_pathControl)
        fillBackground(_pathControl,
                       enabled ? qbp_windowBackgroundColorDarkMode() : lightPathBarColor());
    if (_bottomBarLineTop)
        _bottomBarLineTop->setBackgroundColor(enabled ? QColor::fromRgbF(0, 0, 0, 0.1f)
                                                      : lightLineColor());
    if (_tabBarView)
        _tabBarView->setTabBarTheme(enabled ? QBTabBarViewThemeDarkMode::make()
                                            : QBTabBarViewTheme::make());
}

// One menu serves every request, so each call sets the visibility of its items anew. With two or
// more tabs the close items show if a tab was hit, and Hide Tab Bar is hidden; with fewer tabs it
// is the other way round. A null tab view counts as no tabs.
QMenu *QBFileManagerViewControllerLayoutManager::tabViewMenuForEventOnTabViewItem(
    LHTabBarView *tabView, const QPointF &, TabItem *item)
{
    if (_makeNewTabMenuItem)
        _makeNewTabMenuItem->setVisible(true);
    const qint64 count = tabView ? tabView->numberOfTabViewItems() : 0;
    if (count >= 2) {
        for (QAction *closeItem : {_closeTabMenuItem.data(), _closeOtherTabsMenuItem.data()}) {
            if (!closeItem)
                continue;
            closeItem->setVisible(item != nullptr);
            // A click beside the tabs passes null, which also clears the tab remembered from an
            // earlier click.
            setRepresentedTab(closeItem, item);
        }
        if (_hideTabBarMenuItem)
            _hideTabBarMenuItem->setVisible(false);
    } else {
        for (QAction *closeItem : {_closeTabMenuItem.data(), _closeOtherTabsMenuItem.data()}) {
            if (!closeItem)
                continue;
            closeItem->setVisible(false);
            setRepresentedTab(closeItem, nullptr);
        }
        if (_hideTabBarMenuItem)
            _hideTabBarMenuItem->setVisible(true);
    }
    return _tabBarContextMenu;
}

void QBFileManagerViewControllerLayoutManager::closeTabContextMenuItemAction(QObject *sender)
{
    TabItem *tab = tabItemOf(sender);
    if (!tab)
        return;
    if (_tabBarView)
        _tabBarView->performCloseTabViewItem(tab);
    // The tab may be gone by now, so both close items forget it. The pointer is not used again
    // after the close call.
    setRepresentedTab(qobject_cast<QAction *>(sender), nullptr);
    setRepresentedTab(_closeOtherTabsMenuItem, nullptr);
}

void QBFileManagerViewControllerLayoutManager::closeOtherTabsContextMenuItemAction(QObject *sender)
{
    TabItem *tab = tabItemOf(sender);
    if (!tab)
        return;
    if (LHTabBarView *tabBar = _tabBarView) {
        // Closing changes the bar's list: the snapshot holds weak references.
        QList<QPointer<TabItem>> snapshot;
        for (TabItem *other : tabBar->tabViewItems())
            snapshot.append(other);
        // Closing one tab can destroy others, so each reference is checked just before its use.
        for (const QPointer<TabItem> &other : snapshot)
            if (other && other != tab)
                tabBar->performCloseTabViewItem(other);
    }
    setRepresentedTab(qobject_cast<QAction *>(sender), nullptr);
    setRepresentedTab(_closeTabMenuItem, nullptr);
}

void QBFileManagerViewControllerLayoutManager::informLayoutManagerOfTabItemRemoval(TabItem *item)
{
    // Only items that still refer to the removed tab are reset; a menu prepared for another tab
    // keeps its target.
    for (QAction *closeItem : {_closeOtherTabsMenuItem.data(), _closeTabMenuItem.data()})
        if (closeItem && item && tabItemOf(closeItem) == item)
            setRepresentedTab(closeItem, nullptr);
}

void QBFileManagerViewControllerLayoutManager::showRestoringTabsProgressViewInContainer(
    QWidget *container)
{
    if (!container)
        return;
    if (!_restoringTabsProgressView) {
        auto *overlay = new QBRestoringTabsProgressView(container);
        if (_tabBarView)
            overlay->setGeometry(_tabBarView->geometry());
        _restoringTabsProgressView = overlay;
    } else if (_restoringTabsProgressView->parentWidget() != container) {
        // setParent hides a widget, which is one reason show() has to come after it.
        _restoringTabsProgressView->setParent(container);
    }
    // Raised on each call, as siblings added since the last one would otherwise lie on top.
    _restoringTabsProgressView->raise();
    _restoringTabsProgressView->show();
}

void QBFileManagerViewControllerLayoutManager::killRestoringTabsProgressView()
{
    if (QBRestoringTabsProgressView *overlay = _restoringTabsProgressView) {
        // The field is cleared first, so a later request builds a new overlay instead of reviving
        // this one, which lives on until the event loop deletes it.
        _restoringTabsProgressView = nullptr;
        overlay->hide();
        overlay->setParent(nullptr);
        overlay->deleteLater();
    }
}
