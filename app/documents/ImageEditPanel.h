// The small tool window of picture effects. It works on whatever its data source shows and hands
// the result back to it, so the source decides how an edit is kept and undone.
#pragma once

#include "documents/ImageDocument.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

class QPushButton;

class ImageEditPanelDataSource
{
public:
    virtual ~ImageEditPanelDataSource() = default;
    virtual QImage image() const = 0;
    virtual ImageProperties imageProperties() const = 0;
    virtual void setImage(const QImage &image, const ImageProperties &properties) = 0;
    virtual bool hasAdjustMode() const = 0;
    virtual bool hasEffectsMode() const = 0;
    virtual bool hasDetailsMode() const = 0;
};

namespace imageeffects {

enum class Effect { Mono, Sepia, Invert, Blur, Sharpen };

// The effect applied to a copy of `image`, in its premultiplied ARGB form; transparency is kept.
QImage applied(const QImage &image, Effect effect);
QString title(Effect effect);
QList<Effect> allEffects();

} // namespace imageeffects

class ImageEditPanel : public QWidget
{
    Q_OBJECT

public:
    // The one panel of the program, made on first use.
    static ImageEditPanel *sharedImageEditPanel();

    explicit ImageEditPanel(QWidget *parent = nullptr);

    // `owner` is the data source as an object, so that the panel lets go of it when it goes.
    void setDataSource(QObject *owner, ImageEditPanelDataSource *dataSource);
    ImageEditPanelDataSource *dataSource() const;

    // Applies one effect to the data source's picture; false when there is nothing to apply to.
    bool applyEffect(imageeffects::Effect effect);

    // The buttons offered, by effect; none when the data source has no effects mode.
    QList<QPushButton *> effectButtons() const { return m_effectButtons; }

private:
    void rebuild();

    QPointer<QObject> m_owner;
    ImageEditPanelDataSource *m_dataSource = nullptr;
    QList<QPushButton *> m_effectButtons;
};
