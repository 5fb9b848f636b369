/*
 * Holds a drag item's frame and a provider that is run again for each request for images.
 */
#include "LHDraggingItem.h"

LHDraggingItem::LHDraggingItem(const LHPasteboardWriter &writer)
    : m_writer(writer)
{ }

void LHDraggingItem::setDraggingFrame(const QRectF &frame)
{
    m_draggingFrame = frame.width() <= 0 || frame.height() <= 0 ? EmptyFrameReplacement : frame;
}

void LHDraggingItem::setImageComponentsProvider(ImageComponentsProvider provider)
{
    m_provider = std::move(provider);
}

void LHDraggingItem::setImageComponents(const QList<LHDraggingImageComponent> &components)
{
    // The list is captured by value and handed out unchanged at every request, replacing an
    // earlier provider.
    m_provider = [components] { return components; };
}

QList<LHDraggingImageComponent> LHDraggingItem::imageComponents() const
{
    return m_provider ? m_provider() : QList<LHDraggingImageComponent>();
}
