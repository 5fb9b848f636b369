// One picture in the customization palette and the item it stands for; the palette drags it into
// the toolbar.
#pragma once

#include "lhviewbasedtoolbarkit_export.h"

#include "LHVBTKToolbarItemDraggingInfo.h"

#include <QImage>
#include <QList>
#include <QWidget>

class LHVIEWBASEDTOOLBARKIT_EXPORT LHViewBasedToolbarItemCustomizationPaletteImageView
    : public QWidget
{
    Q_OBJECT

public:
    LHViewBasedToolbarItemCustomizationPaletteImageView(const QRect &frame,
                                                        const QString &itemIdentifier,
                                                        bool allowsDuplicatesInToolbar,
                                                        QWidget *parent = nullptr);

    QString itemIdentifier() const { return _itemIdentifier; }
    bool allowsDuplicatesInToolbar() const { return _allowsDuplicatesInToolbar; }
    LHVBTKToolbarItemDraggingInfo pboardWriter() const;

    QImage image() const { return m_image; }
    // Shown scaled proportionally into the view.
    void setImage(const QImage &image);

    // The pictures' images in rows, from the left, on their rows' bottom lines; a limit above 0
    // wraps rows at that width. Null for no pictures.
    static QImage generateImageForArrayOfPaletteImageViews(const QList<QWidget *> &pictures,
                                                           qreal constrainRowsToWidth);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool _allowsDuplicatesInToolbar = false;
    QString _itemIdentifier;
    QImage m_image;
};
