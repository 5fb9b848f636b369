/*
 * Builds and paints the small controls beside the tabs. Clicks on the add and scroll buttons land
 * on an inner QToolButton, whose clicked signal is passed on as triggered, while the outer widget
 * paints the background and separator lines from the theme. The scroll button is the add button
 * with a direction, arrow images and auto-repeat. The list button keeps a QAction for each tab in
 * a QMenu, with the TabItem pointer as the action's data, and removal, selection and a menu choice
 * all work from that pointer. A choice is handed to the item's tab view; the check mark moves in
 * selectTabViewItem, not in the click handler.
 */
#include "tabs/LHTabBarViewAddNewTabButton.h"

#include "tabs/TabBarGeometry.h"
#include "tabs/TabItem.h"

#include <QAction>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

#include <algorithm>

namespace {

// The inner button's first frame, before the view's own size reaches it.
constexpr int InitialInnerButtonSide = 30;
// The images are small template-like glyphs; a larger button does not enlarge them.
constexpr int NaturalImageSide = 12;
constexpr qreal DisabledListButtonAlpha = 0.5;

// The separator lines of the small buttons, over bounds `w` by `h` (Qt coordinates).
void drawSmallButtonEdges(QPainter &painter, const LHTabBarViewTheme &theme, int w, int h,
                          bool rightEdge, bool leftEdge)
{
    const QColor color = theme.lineSeparatorColor();
    // The lines lie inside the bounds and cover what is already painted, so callers fill the
    // background first. Y grows downward here: with h = 24 the bottom line is pixel row 23.
    if (theme.drawLineSeperatorAtBottomOfTabBar())
        painter.fillRect(QRect(0, h - 1, w, 1), color);
    if (theme.drawLineSeperatorAtTopOfTabBar())
        painter.fillRect(QRect(0, 0, w, 1), color);
    if (rightEdge)
        painter.fillRect(QRect(w - 1, 0, 1, h), color);
    if (leftEdge)
        painter.fillRect(QRect(0, 0, 1, h), color);
}

// Borderless, and no highlight while pressed or hovered: only the image shows, at the icon size,
// centred. Painted here rather than through a style sheet, whose style costs every button that
// has one a parse and a polish of its own.
class ImageOnlyToolButton final : public QToolButton
{
public:
    using QToolButton::QToolButton;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // boundedTo takes the smaller width and the smaller height, so a 12 by 12 icon in a button
        // 9 wide and 20 high is painted into 9 by 12.
        QRect imageRect(QPoint(), iconSize().boundedTo(size()));
        imageRect.moveCenter(rect().center());
        icon().paint(&painter, imageRect, Qt::AlignCenter,
                     isEnabled() ? QIcon::Normal : QIcon::Disabled);
    }
};

// A title shown as typed: "&" would otherwise mark a mnemonic.
QString tabMenuTitle(const QString &label)
{
    QString title = label;
    // "R&D" becomes "R&&D", which a Qt menu shows as "R&D".
    title.replace(QLatin1Char('&'), QLatin1String("&&"));
    return title;
}

} // namespace

LHTabBarViewImageView::LHTabBarViewImageView(QWidget *parent)
    : QWidget(parent)
{
    // The picture covers part of the list button, so presses on it must pass through to that
    // button's mousePressEvent.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void LHTabBarViewImageView::setImage(const QIcon &image)
{
    m_image = image;
    update();
}

void LHTabBarViewImageView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The tint is taken from the palette at each paint, so this view keeps no coloured copy that a
    // palette change would make stale.
    lhtb_templateImage(m_image, palette().color(QPalette::WindowText))
        .paint(&painter, rect(), Qt::AlignCenter);
}

LHTabBarViewAddNewTabButton::LHTabBarViewAddNewTabButton(const LHTabBarViewThemePointer &theme,
                                                         const QRectF &frame, QWidget *parent)
    : QWidget(parent)
    , m_tabBarTheme(theme ? theme : LHTabBarViewDefaultTheme::make())
{
    // The inner button has to exist before setImage and before the frame is set, since both
    // setImage and resizeEvent use it without a check.
    m_innerButton = new ImageOnlyToolButton(this);
    m_innerButton->setGeometry(0, 0, InitialInnerButtonSide, InitialInnerButtonSide);
    m_innerButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_innerButton->setFocusPolicy(Qt::NoFocus);
    setImage(lhtb_addImage());
    m_innerButton->setIconSize(QSize(NaturalImageSide, NaturalImageSide));
    connect(m_innerButton, &QToolButton::clicked, this, &LHTabBarViewAddNewTabButton::triggered);
    lhtb_setFrame(this, frame);
}

// The fallback theme is made here too, because the frame is computed before the other constructor
// picks its own fallback.
LHTabBarViewAddNewTabButton::LHTabBarViewAddNewTabButton(const LHTabBarViewThemePointer &theme,
                                                         QWidget *parent)
    : LHTabBarViewAddNewTabButton(
          theme,
          QRectF(0, 0,
                 (theme ? theme : LHTabBarViewDefaultTheme::make())->defaultAddNewTabButtonWidth(),
                 (theme ? theme : LHTabBarViewDefaultTheme::make())->defaultAddNewTabButtonWidth()),
          parent)
{ }

void LHTabBarViewAddNewTabButton::setImage(const QIcon &image)
{
    // The untinted image is kept so that a later palette change can colour it afresh instead of
    // tinting an already tinted icon.
    m_image = image;
    m_innerButton->setIcon(lhtb_templateImage(image, palette().color(QPalette::WindowText)));
}

void LHTabBarViewAddNewTabButton::changeEvent(QEvent *event)
{
    // The icon on the inner button carries the text colour it was made with, so a new palette
    // needs a new icon.
    if (event->type() == QEvent::PaletteChange)
        setImage(m_image);
    QWidget::changeEvent(event);
}

bool LHTabBarViewAddNewTabButton::isEnabled() const
{
    // QWidget's function of this name is not virtual: asked through a QWidget pointer, the answer
    // is the outer widget's state, not the inner button's.
    return m_innerButton->isEnabled();
}

void LHTabBarViewAddNewTabButton::setEnabled(bool enabled)
{
    m_innerButton->setEnabled(enabled);
}

void LHTabBarViewAddNewTabButton::performClick()
{
    // Takes the same path as a real click, ending in triggered; Qt ignores the call while the
    // inner button is disabled.
    m_innerButton->click();
}

void LHTabBarViewAddNewTabButton::setDrawLineSeperatorOnRightEdge(bool draw)
{
    if (draw == m_drawLineSeperatorOnRightEdge)
        return;
    m_drawLineSeperatorOnRightEdge = draw;
    update();
}

void LHTabBarViewAddNewTabButton::setTabBarTheme(const LHTabBarViewThemePointer &theme)
{
    // Covers colours and lines only. The image is left alone, which is why the scroll button
    // overrides this to change its arrow.
    if (!lhtb_isNewTheme(m_tabBarTheme, theme))
        return;
    m_tabBarTheme = theme;
    update();
}

QString LHTabBarViewAddNewTabButton::description() const
{
    const QRectF frame = lhtb_frame(this);
    return QStringLiteral("{{%1, %2}, {%3, %4}}")
        .arg(frame.x())
        .arg(frame.y())
        .arg(frame.width())
        .arg(frame.height());
}

void LHTabBarViewAddNewTabButton::resizeEvent(QResizeEvent *)
{
    m_innerButton->setGeometry(0, 0, width(), height());
    // The image shrinks with the button but does not grow past 12: a button of 24 by 20 gives 12,
    // one of 24 by 9 gives 9.
    const int side = std::min({NaturalImageSide, width(), height()});
    m_innerButton->setIconSize(QSize(side, side));
}

void LHTabBarViewAddNewTabButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_tabBarTheme->unselectedTabColor());
    // The left line is fixed on and only the right one follows the flag; the theme decides on top
    // and bottom.
    drawSmallButtonEdges(painter, *m_tabBarTheme, width(), height(), m_drawLineSeperatorOnRightEdge,
                         true);
}

LHTabBarViewScrollOverflowButton::LHTabBarViewScrollOverflowButton(
    qint64 direction, const LHTabBarViewThemePointer &theme, QWidget *parent)
    : LHTabBarViewAddNewTabButton(theme,
                                  QRectF(0, 0,
                                         (theme ? theme : LHTabBarViewDefaultTheme::make())
                                             ->defaultScrollOverflowButtonsWidth(),
                                         (theme ? theme : LHTabBarViewDefaultTheme::make())
                                             ->defaultScrollOverflowButtonsWidth()),
                                  parent)
    , m_direction(direction)
{
    // Replaces the add image that the base constructor has just set. It reads m_tabBarTheme, not
    // the parameter, because the parameter may be null and the member has the fallback.
    setImage(direction != 0 ? m_tabBarTheme->scrollRightIndicatorButtonImage()
                            : m_tabBarTheme->scrollLeftIndicatorButtonImage());
    // With auto-repeat Qt emits clicked again and again while the button is held, and the base
    // class's connection passes each one on as triggered.
    innerButton()->setAutoRepeat(true);
}

void LHTabBarViewScrollOverflowButton::setTabBarTheme(const LHTabBarViewThemePointer &theme)
{
    LHTabBarViewAddNewTabButton::setTabBarTheme(theme);
    // The arrow images are read straight from the parameter, so a null theme has to stop here.
    // With a theme they are set even when the base class found nothing new.
    if (!theme)
        return;
    setImage(m_direction != 0 ? theme->scrollRightIndicatorButtonImage()
                              : theme->scrollLeftIndicatorButtonImage());
}

LHTabBarViewListAllTabsPopUpButton::LHTabBarViewListAllTabsPopUpButton(
    const LHTabBarViewThemePointer &theme, const QRectF &frame, QWidget *parent)
    : QWidget(parent)
    , m_tabBarTheme(theme ? theme : LHTabBarViewDefaultTheme::make())
{
    m_tabsMenuformRepresentation = new QMenu(this);
    connect(m_tabsMenuformRepresentation, &QMenu::triggered, this,
            &LHTabBarViewListAllTabsPopUpButton::menuItemAction);
    const qreal side = m_tabBarTheme->defaultScrollOverflowButtonsWidth();
    m_displayImageView = new LHTabBarViewImageView(this);
    m_displayImageView->setImage(m_tabBarTheme->showTabListPopUpButtonImage());
    // A starting frame; relayout replaces it as soon as the button has a size of its own.
    lhtb_setFrame(m_displayImageView, QRectF(0, 0, side, side));
    lhtb_setFrame(this, frame);
}

qint64 LHTabBarViewListAllTabsPopUpButton::numberOfItems() const
{
    return m_tabsMenuformRepresentation->actions().size();
}

// The item must not be null; both callers check before they come here. The menu is the action's
// parent, so entries still present are deleted with it.
QAction *LHTabBarViewListAllTabsPopUpButton::makeMenuItem(TabItem *item)
{
    auto *action = new QAction(m_tabsMenuformRepresentation);
    action->setText(tabMenuTitle(item->label()));
    // Only the selected tab's entry is checkable, so the menu shows one check mark and no empty
    // boxes.
    action->setCheckable(false);
    // The entry does not own the item, and the stored pointer is not cleared when the item is
    // deleted, so removeTabViewItem has to be called while the item is still alive.
    action->setData(QVariant::fromValue<QObject *>(item));
    // The entry's title follows the tab's label until the entry goes.
    connect(item, &TabItem::labelChanged, action,
            [action](const QString &label) { action->setText(tabMenuTitle(label)); });
    return action;
}

void LHTabBarViewListAllTabsPopUpButton::addTabViewItem(TabItem *item)
{
    if (item)
        m_tabsMenuformRepresentation->addAction(makeMenuItem(item));
}

void LHTabBarViewListAllTabsPopUpButton::insertTabViewItemAtIndex(TabItem *item, qint64 index)
{
    if (!item)
        return;
    const QList<QAction *> actions = m_tabsMenuformRepresentation->actions();
    // An index outside the list leaves this null, and insertAction then appends. With three
    // entries, index 1 goes in before the second, while 3 and -1 both go to the end.
    QAction *before = index >= 0 && index < actions.size() ? actions.at(index) : nullptr;
    m_tabsMenuformRepresentation->insertAction(before, makeMenuItem(item));
}

void LHTabBarViewListAllTabsPopUpButton::removeTabViewItem(TabItem *item)
{
    const QList<QAction *> actions = m_tabsMenuformRepresentation->actions();
    for (QAction *action : actions) {
        if (action->data().value<QObject *>() == item) {
            m_tabsMenuformRepresentation->removeAction(action);
            // Taking an action out of a menu does not delete it. If it was the marked entry, the
            // QPointer in m_selectedMenuItem turns null by itself.
            delete action;
            return;
        }
    }
}

void LHTabBarViewListAllTabsPopUpButton::selectTabViewItem(TabItem *item)
{
    // The old mark goes first, whatever follows, so a null item or one without an entry leaves the
    // menu with no check mark.
    if (m_selectedMenuItem) {
        m_selectedMenuItem->setChecked(false);
        m_selectedMenuItem->setCheckable(false);
    }
    if (!item)
        return;
    const QList<QAction *> actions = m_tabsMenuformRepresentation->actions();
    for (QAction *action : actions) {
        if (action->data().value<QObject *>() == item) {
            // The entry has to be checkable before it is checked, or Qt shows no mark for it.
            action->setCheckable(true);
            action->setChecked(true);
            m_selectedMenuItem = action;
            return;
        }
    }
}

void LHTabBarViewListAllTabsPopUpButton::setHighlight(bool highlight)
{
    if (highlight == m_highlight)
        return;
    m_highlight = highlight;
    update();
}

qreal LHTabBarViewListAllTabsPopUpButton::alphaValue() const
{
    // The opacity lives in the graphics effect alone; having no effect means fully opaque.
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(graphicsEffect());
    return effect ? effect->opacity() : 1.0;
}

void LHTabBarViewListAllTabsPopUpButton::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange) {
        if (isEnabled()) {
            // The widget owns its effect: passing null deletes the installed one, and installing
            // another replaces it, so neither branch has to delete anything.
            setGraphicsEffect(nullptr);
        } else {
            auto *effect = new QGraphicsOpacityEffect(this);
            effect->setOpacity(DisabledListButtonAlpha);
            setGraphicsEffect(effect);
        }
    }
    QWidget::changeEvent(event);
}

void LHTabBarViewListAllTabsPopUpButton::setTabBarTheme(const LHTabBarViewThemePointer &theme)
{
    if (!lhtb_isNewTheme(m_tabBarTheme, theme))
        return;
    m_tabBarTheme = theme;
    update();
    // A theme that differs only in colours needs just the repaint; the image view moves when the
    // wanted size is not the one it has.
    if (QSizeF(m_displayImageView->size()) != theme->sizeForShowTabListPopUpButtonImage())
        relayout();
}

void LHTabBarViewListAllTabsPopUpButton::relayout()
{
    const qreal w = width();
    const qreal h = height();
    // Without an area there is nothing to centre in; the next resize comes back here.
    if (w <= 0 || h <= 0)
        return;
    const QSizeF s = m_tabBarTheme->sizeForShowTabListPopUpButtonImage();
    // A theme size of zero or less in one direction means the button's own extent in that
    // direction. The image sits at the left edge, centred in height: h = 24 with an image 16 high
    // gives y = 12 - 8 = 4.
    const qreal iw = s.width() > 0 ? s.width() : w;
    const qreal ih = s.height() > 0 ? s.height() : h;
    lhtb_setFrame(m_displayImageView, QRectF(0, h * 0.5 - ih * 0.5, iw, ih));
}

void LHTabBarViewListAllTabsPopUpButton::resizeEvent(QResizeEvent *)
{
    relayout();
}

void LHTabBarViewListAllTabsPopUpButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_tabBarTheme->unselectedTabColor());
    drawSmallButtonEdges(painter, *m_tabBarTheme, width(), height(), true, false);
    // Painted last, so the highlight tints the separator lines as well as the background. The
    // image view is a child and is drawn above all of it.
    if (m_highlight)
        painter.fillRect(rect(), m_tabBarTheme->buttonHighlightColor());
}

void LHTabBarViewListAllTabsPopUpButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        // Ignored presses travel on to the parent widget, so other mouse buttons over this button
        // can still be handled there.
        event->ignore();
        return;
    }
    popUpMenu();
}

void LHTabBarViewListAllTabsPopUpButton::popUpMenu()
{
    // A disabled widget gets no mouse presses from Qt; this check is for direct callers.
    if (!isEnabled())
        return;
    setHighlight(true);
    // The menu's right edge meets the button's right edge, 3 points below the button.
    const QPoint anchor = mapToGlobal(QPoint(width(), height() + 3));
    const QSize size = m_tabsMenuformRepresentation->sizeHint();
    // exec runs its own event loop until the menu closes, so the highlight stays on meanwhile, and
    // menuItemAction may already have switched tabs before it returns. With the button's right
    // edge at x = 500 and a menu 180 wide, the menu opens at x = 320.
    m_tabsMenuformRepresentation->exec(QPoint(anchor.x() - size.width(), anchor.y()));
    setHighlight(false);
}

void LHTabBarViewListAllTabsPopUpButton::menuItemAction(QAction *action)
{
    // An entry without a TabItem, or one whose item belongs to no tab view, is passed over.
    auto *item = action ? qobject_cast<TabItem *>(action->data().value<QObject *>()) : nullptr;
    if (!item || !item->tabView())
        return;
    // The checked entry unchecks itself when chosen; the mark stays where the selection is.
    if (m_selectedMenuItem)
        m_selectedMenuItem->setChecked(true);
    // Choosing the tab that is already selected sends no new selection to the tab view.
    if (item->tabView()->selectedTabViewItem() != item)
        item->tabView()->selectTabViewItem(item);
}
