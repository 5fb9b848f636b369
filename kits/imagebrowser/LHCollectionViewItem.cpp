/*
 * Keeps the state of one item and turns changes of frame or selection into repaint requests. These
 * pass through setNeedsDisplayInRect, which shifts them from item to content coordinates for the
 * collection view. Painting, presses and tool tips are empty defaults for subclasses to override.
 */
#include "LHCollectionViewItem.h"

#include "LHCollectionView.h"

LHCollectionViewItem::LHCollectionViewItem(QObject *parent)
    : QObject(parent)
{ }

LHCollectionViewItem::~LHCollectionViewItem() = default;

void LHCollectionViewItem::setRepresentedObject(const std::shared_ptr<LHImageBrowserItem> &object)
{
    m_representedObject = object;
}

void LHCollectionViewItem::setTitle(const QString &title)
{
    m_title = title;
}

void LHCollectionViewItem::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    setNeedsDisplay();
}

void LHCollectionViewItem::setHighlightState(int state)
{
    m_highlightState = state;
}

// Requests a repaint before and after the change, so both the area left behind and the new one are
// painted. viewFrameDidChange runs with the new frame already set, and not for a mere move.
void LHCollectionViewItem::setFrame(const QRectF &frame)
{
    if (m_frame == frame)
        return;
    const bool sizeChanged = m_frame.size() != frame.size();
    setNeedsDisplay();
    m_frame = frame;
    if (sizeChanged)
        viewFrameDidChange();
    setNeedsDisplay();
}

void LHCollectionViewItem::prepareForReuse() { }

void LHCollectionViewItem::viewWillBeRemovedFromCollectionView() { }

void LHCollectionViewItem::paint(QPainter *) { }

bool LHCollectionViewItem::mouseDown(QMouseEvent *, const QPointF &, int)
{
    return false;
}

QString LHCollectionViewItem::toolTipAtPoint(const QPointF &) const
{
    return {};
}

void LHCollectionViewItem::setNeedsDisplay()
{
    setNeedsDisplayInRect(QRectF(QPointF(0, 0), m_frame.size()));
}

void LHCollectionViewItem::setNeedsDisplayInRect(const QRectF &rect)
{
    if (m_collectionView && !m_frame.isEmpty())
        m_collectionView->setNeedsDisplayInContentRect(rect.translated(m_frame.topLeft()));
}
