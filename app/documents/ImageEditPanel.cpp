/*
 * Computes picture effects and offers them as buttons in a shared tool window. A click goes to
 * applyEffect(), which asks the data source for its picture, runs it through
 * imageeffects::applied() and hands the result back with the properties unchanged; the panel keeps
 * no picture itself. rebuild() remakes the contents when a source is set or its owner is
 * destroyed. Pixel work is done on premultiplied ARGB, where a colour channel may not exceed its
 * alpha.
 */
#include "documents/ImageEditPanel.h"

#include "documents/DocumentStrings.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace imageeffects {

namespace {

// `high` is the pixel's alpha in applied(), the largest value a premultiplied channel may hold. It
// must not be below 0, as std::clamp() needs ordered bounds.
inline int clampTo(int value, int high)
{
    return std::clamp(value, 0, high);
}

// A box blur of radius 1 over the premultiplied channels, edges repeated.
QImage boxBlurred(const QImage &source)
{
    // Two passes of three samples, rows then columns, give the 3 by 3 average. Each pass rounds
    // down: a lone 255 among zeros becomes 85 after the first and 28 after the second.
    const int width = source.width();
    const int height = source.height();
    QImage horizontal(source.size(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y) {
        const auto *in = reinterpret_cast<const QRgb *>(source.constScanLine(y));
        auto *out = reinterpret_cast<QRgb *>(horizontal.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const QRgb a = in[std::max(0, x - 1)], b = in[x], c = in[std::min(width - 1, x + 1)];
            out[x] = qRgba(
                (qRed(a) + qRed(b) + qRed(c)) / 3, (qGreen(a) + qGreen(b) + qGreen(c)) / 3,
                (qBlue(a) + qBlue(b) + qBlue(c)) / 3, (qAlpha(a) + qAlpha(b) + qAlpha(c)) / 3);
        }
    }
    QImage result(source.size(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y) {
        const auto *a =
            reinterpret_cast<const QRgb *>(horizontal.constScanLine(std::max(0, y - 1)));
        const auto *b = reinterpret_cast<const QRgb *>(horizontal.constScanLine(y));
        const auto *c =
            reinterpret_cast<const QRgb *>(horizontal.constScanLine(std::min(height - 1, y + 1)));
        auto *out = reinterpret_cast<QRgb *>(result.scanLine(y));
        for (int x = 0; x < width; ++x)
            out[x] = qRgba((qRed(a[x]) + qRed(b[x]) + qRed(c[x])) / 3,
                           (qGreen(a[x]) + qGreen(b[x]) + qGreen(c[x])) / 3,
                           (qBlue(a[x]) + qBlue(b[x]) + qBlue(c[x])) / 3,
                           (qAlpha(a[x]) + qAlpha(b[x]) + qAlpha(c[x])) / 3);
    }
    return result;
}

} // namespace

QImage applied(const QImage &image, Effect effect)
{
    // The copy may share its pixels with `image` when the format already matches; invertPixels()
    // and scanLine() detach it before writing, so the source's picture stays as it was.
    QImage result = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (result.isNull())
        return result;
    switch (effect) {
    case Effect::Invert:
        result.invertPixels();
        return result;
    case Effect::Blur:
        return boxBlurred(result);
    case Effect::Sharpen: {
        // Unsharp masking: the picture pushed away from its blurred self.
        const QImage blurred = boxBlurred(result);
        for (int y = 0; y < result.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(result.scanLine(y));
            const auto *soft = reinterpret_cast<const QRgb *>(blurred.constScanLine(y));
            for (int x = 0; x < result.width(); ++x) {
                const int alpha = qAlpha(line[x]);
                // Twice the value less the blurred one: 100 over a blur of 80 becomes 120, and 200
                // over 140 gives 260, cut to 255 in an opaque pixel. Flat areas stay as they are.
                line[x] = qRgba(clampTo(2 * qRed(line[x]) - qRed(soft[x]), alpha),
                                clampTo(2 * qGreen(line[x]) - qGreen(soft[x]), alpha),
                                clampTo(2 * qBlue(line[x]) - qBlue(soft[x]), alpha), alpha);
            }
        }
        return result;
    }
    case Effect::Mono:
    case Effect::Sepia:
        break;
    }
    const bool sepia = effect == Effect::Sepia;
    for (int y = 0; y < result.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x) {
            const QRgb pixel = line[x];
            const int r = qRed(pixel), g = qGreen(pixel), b = qBlue(pixel), alpha = qAlpha(pixel);
            if (!sepia) {
                // The weights add up to 256, so the shift divides them out: opaque white stays 255
                // and pure red gives 76. The result cannot exceed alpha, so no clamp is needed.
                const int gray = (r * 77 + g * 150 + b * 29) >> 8;
                line[x] = qRgba(gray, gray, gray, alpha);
            } else {
                // These weights add up to 346, 308 and 241, so bright pixels overflow: opaque
                // white gives 344, 306 and 240, and clamping makes it 255, 255, 240.
                line[x] = qRgba(clampTo((r * 101 + g * 197 + b * 48) >> 8, alpha),
                                clampTo((r * 89 + g * 176 + b * 43) >> 8, alpha),
                                clampTo((r * 70 + g * 137 + b * 34) >> 8, alpha), alpha);
            }
        }
    }
    return result;
}

QString title(Effect effect)
{
    switch (effect) {
    case Effect::Mono:
        return documentsText("Mono");
    case Effect::Sepia:
        return documentsText("Sepia");
    case Effect::Invert:
        return documentsText("Invert Colors");
    case Effect::Blur:
        return documentsText("Blur");
    case Effect::Sharpen:
        return documentsText("Sharpen");
    }
    return {};
}

QList<Effect> allEffects()
{
    return {Effect::Mono, Effect::Sepia, Effect::Invert, Effect::Blur, Effect::Sharpen};
}

} // namespace imageeffects

ImageEditPanel *ImageEditPanel::sharedImageEditPanel()
{
    // The pointer clears itself if the panel is destroyed, so the next call makes a new one.
    static QPointer<ImageEditPanel> panel;
    if (!panel)
        panel = new ImageEditPanel;
    return panel;
}

ImageEditPanel::ImageEditPanel(QWidget *parent)
    : QWidget(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("ImageEditPanel"));
    setWindowTitle(documentsText("Effects"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    // rebuild() casts layout() to this type, so the layout has to exist first.
    new QVBoxLayout(this);
    rebuild();
}

void ImageEditPanel::setDataSource(QObject *owner, ImageEditPanelDataSource *dataSource)
{
    // Without this, the old owner's end would still rebuild the panel, and setting the same owner
    // again would connect it twice.
    if (m_owner)
        disconnect(m_owner, nullptr, this, nullptr);
    m_owner = owner;
    m_dataSource = owner ? dataSource : nullptr;
    // A window that goes takes its effects with it.
    if (owner)
        connect(owner, &QObject::destroyed, this, &ImageEditPanel::rebuild);
    rebuild();
}

ImageEditPanelDataSource *ImageEditPanel::dataSource() const
{
    // QPointer is cleared before destroyed() is sent, so the rebuild() it triggers finds no source
    // and leaves the dangling m_dataSource alone.
    return m_owner ? m_dataSource : nullptr;
}

bool ImageEditPanel::applyEffect(imageeffects::Effect effect)
{
    ImageEditPanelDataSource *source = dataSource();
    if (!source || !source->hasEffectsMode())
        return false;
    const QImage image = source->image();
    if (image.isNull())
        return false;
    source->setImage(imageeffects::applied(image, effect), source->imageProperties());
    return true;
}

void ImageEditPanel::rebuild()
{
    qDeleteAll(m_effectButtons);
    m_effectButtons.clear();
    // The label of an empty panel is held in no field, so it is looked up among the children.
    const QList<QLabel *> labels = findChildren<QLabel *>(Qt::FindDirectChildrenOnly);
    qDeleteAll(labels);
    ImageEditPanelDataSource *source = dataSource();
    auto *column = static_cast<QVBoxLayout *>(layout());
    if (!source || !source->hasEffectsMode()) {
        column->addWidget(new QLabel(documentsText("No picture to edit"), this));
        return;
    }
    // Only the effects are built: adjustments and details are not offered by any window here.
    for (const imageeffects::Effect effect : imageeffects::allEffects()) {
        auto *button = new QPushButton(imageeffects::title(effect), this);
        connect(button, &QPushButton::clicked, this, [this, effect] { applyEffect(effect); });
        column->addWidget(button);
        m_effectButtons.append(button);
    }
}
