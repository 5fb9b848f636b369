// What the grid's data source tells about a dragged item so that the grid can draw it as one of
// its cells: the title under the icon and the image representation (a file URL or an image).
#pragma once

#include "lhimagebrowsercollectionviewkit_export.h"

#include <QString>
#include <QVariant>

#include <memory>

class LHIMAGEBROWSERCOLLECTIONVIEWKIT_EXPORT LHImageBrowserViewDraggingSourceDragImageInfo
{
public:
    LHImageBrowserViewDraggingSourceDragImageInfo(const QString &title,
                                                  const QVariant &imageRepresentation);
    static std::shared_ptr<LHImageBrowserViewDraggingSourceDragImageInfo>
    imageBrowserViewDraggingSourceDragImageInfoWithTitleImageRepresentation(
        const QString &title, const QVariant &imageRepresentation);

    QString title() const { return m_title; }
    QVariant imageRepresentation() const { return m_imageRepresentation; }

private:
    QString m_title;
    QVariant m_imageRepresentation;
};
