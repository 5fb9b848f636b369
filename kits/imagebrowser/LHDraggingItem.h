// One item of a drag: what it puts on the pasteboard, its frame in the source view and the
// images that stand for it, made when the drag asks for them.
#pragma once

#include "LHDraggingImageComponent.h"
#include "lhimagebrowsercollectionviewkit_export.h"

#include <QByteArray>
#include <QList>
#include <QRectF>
#include <QString>
#include <QUrl>

#include <functional>

// What one dragged item puts on the pasteboard: a URL (URLs of all items travel together as
// text/uri-list) or data of one type.
struct LHIMAGEBROWSERCOLLECTIONVIEWKIT_EXPORT LHPasteboardWriter
{
    QUrl url;
    QString type;
    QByteArray data;

    static LHPasteboardWriter forURL(const QUrl &url) { return {url, {}, {}}; }
    static LHPasteboardWriter forData(const QString &type, const QByteArray &data)
    {
        return {{}, type, data};
    }
    bool isNull() const { return url.isEmpty() && type.isEmpty(); }
};

class LHIMAGEBROWSERCOLLECTIONVIEWKIT_EXPORT LHDraggingItem
{
public:
    using ImageComponentsProvider = std::function<QList<LHDraggingImageComponent>()>;

    // Every dragging frame with no width or no height becomes this small square, so that a
    // drag never has an item without an image area.
    static constexpr QRectF EmptyFrameReplacement {0, 0, 5, 5};

    explicit LHDraggingItem(const LHPasteboardWriter &writer);

    LHPasteboardWriter item() const { return m_writer; }

    QRectF draggingFrame() const { return m_draggingFrame; }
    void setDraggingFrame(const QRectF &frame);

    // Asked each time the drag needs the images; a provider may build them only then.
    ImageComponentsProvider imageComponentsProvider() const { return m_provider; }
    void setImageComponentsProvider(ImageComponentsProvider provider);
    void setImageComponents(const QList<LHDraggingImageComponent> &components);
    QList<LHDraggingImageComponent> imageComponents() const;

private:
    LHPasteboardWriter m_writer;
    QRectF m_draggingFrame;
    ImageComponentsProvider m_provider;
};
