// The strip's item layers: plain painted records owned by the cover-flow view. A layer has a
// size, an opacity, a 3D transform and a hidden flag; the view places and paints it. The item
// layer shows a thumbnail aspect-fit and centred with the file's title on a rounded plate.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include <QImage>
#include <QMatrix4x4>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <memory>
#include <vector>

class QPainter;

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHCoverFlowLayer
{
public:
    LHCoverFlowLayer() = default;
    virtual ~LHCoverFlowLayer();

    // The layer's bounds, with y down from its top left corner.
    QSizeF size() const { return m_size; }
    void setSize(const QSizeF &size) { m_size = size; }
    qreal opacity() const { return m_opacity; }
    void setOpacity(qreal opacity) { m_opacity = opacity; }
    bool isHidden() const { return m_hidden; }
    void setHidden(bool hidden) { m_hidden = hidden; }
    // Applied about the layer's centre; column-vector convention.
    QMatrix4x4 transform() const { return m_transform; }
    void setTransform(const QMatrix4x4 &transform) { m_transform = transform; }
    qreal contentsScale() const { return m_contentsScale; }
    virtual void setContentsScale(qreal scale) { m_contentsScale = scale; }

    // Whether the point (layer coordinates) is inside the layer's bounds.
    bool containsPoint(const QPointF &point) const;

    // Paints the layer into (0, 0, size) of the painter's coordinates.
    virtual void paint(QPainter *painter) const;
    // A part of the layer kept ready at its contents scale: premultiplied `pixels` that cover
    // `rect` of the layer, with the `opaquePixels` known to hide what lies behind.
    struct Picture
    {
        QImage pixels;
        QRectF rect;
        QRect opaquePixels;
    };
    // The layer as ready pictures drawn in this order, when it keeps them; false when only
    // paint() draws it.
    virtual bool pictures(std::vector<Picture> *) const { return false; }

    // A 0.4 s cross-fade from what the layer showed before `startTime` (media seconds); the
    // view's timer drives it.
    void beginFade(double startTime);
    bool isFading() const { return m_fadeStart >= 0; }
    // Ends the fade once its time is up; answers whether it still runs.
    bool advanceFade(double now);
    // How far the running fade has got, 0..1; 1 without a fade.
    qreal fadeProgress() const { return m_fadeProgress; }
    static constexpr double FadeDuration = 0.4;

protected:
    // What the layer showed before the fade started; the item layer keeps its old image.
    virtual void snapshotForFade() { }
    virtual void dropFadeSnapshot() { }

private:
    QSizeF m_size;
    qreal m_opacity = 1.0;
    bool m_hidden = false;
    QMatrix4x4 m_transform;
    qreal m_contentsScale = 1.0;
    double m_fadeStart = -1;
    qreal m_fadeProgress = 1.0;
};

using LHCoverFlowLayerPtr = std::shared_ptr<LHCoverFlowLayer>;

// The thumbnail of an item, drawn at its own size or smaller, never enlarged.
class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHFMAKImageViewLayer
{
public:
    QImage image() const { return m_image; }
    void setImage(const QImage &image) { m_image = image; }
    // The drawn size of an image with these pixels in a rectangle of this size.
    static QSizeF sizeForImageToDraw(const QSize &imagePixels, const QSizeF &boundingSize);
    // Where the image goes in bounds of this size: its drawn size, centred.
    static QRectF rectForImageToDraw(const QSize &imagePixels, const QSizeF &bounds);
    void draw(QPainter *painter, const QSizeF &bounds, const QImage &image) const;

private:
    QImage m_image;
};

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHCoverFlowItemLayer : public LHCoverFlowLayer
{
public:
    static constexpr qreal TitleFontPointSize = 14;
    static constexpr qreal PlateCornerRadius = 4;
    static constexpr qreal PlateAlpha = 0.8;

    LHCoverFlowItemLayer()
        : LHCoverFlowItemLayer(QString(), QImage())
    { }
    LHCoverFlowItemLayer(const QString &title, const QImage &image);

    QImage image() const { return m_imageLayer.image(); }
    void setImage(const QImage &image) { m_imageLayer.setImage(image); }
    QString title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }

    // The title measured in the plate's font, both sides rounded up.
    QSizeF sizeThatFitsForTitle() const;
    // The plate in the layer's y-down coordinates: centred, its bottom edge two plate heights
    // above the item's bottom.
    QRectF plateFrame() const { return plateFrameForTitleSize(size(), sizeThatFitsForTitle()); }
    static QRectF plateFrameForTitleSize(const QSizeF &itemSize, const QSizeF &titleSize);
    // The title as the plate shows it: cut in the middle when it does not fit.
    QString displayedTitle() const;
    // The thumbnail at the size it has in the strip; null without an image.
    QImage provideDragImage() const;

    void paint(QPainter *painter) const override;
    // The thumbnail and the plate, each made once per change of what it shows; every frame only
    // projects them. None while a fade runs.
    bool pictures(std::vector<Picture> *out) const override;

protected:
    void snapshotForFade() override { m_previousImage = m_imageLayer.image(); }
    void dropFadeSnapshot() override { m_previousImage = QImage(); }

private:
    void paintPlate(QPainter *painter) const;
    void paintContents(QPainter *painter) const;

    // The thumbnail as drawn at the layer's size and scale, for the image with this cache key.
    mutable Picture m_thumbnailPicture;
    mutable qint64 m_thumbnailKey = 0;
    // The plate as drawn, for this title.
    mutable Picture m_platePicture;
    mutable QString m_plateTitle;
    LHFMAKImageViewLayer m_imageLayer;
    QImage m_previousImage;
    QString m_title;
};
