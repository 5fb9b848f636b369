/*
 * Keeps the title and image representation given at construction and hands them back through
 * getters, with no setters. The static factory does the same as the constructor but returns the
 * object already held by a shared pointer.
 */
#include "LHImageBrowserViewDraggingSourceDragImageInfo.h"

LHImageBrowserViewDraggingSourceDragImageInfo::LHImageBrowserViewDraggingSourceDragImageInfo(
    const QString &title, const QVariant &imageRepresentation)
    : m_title(title)
    , m_imageRepresentation(imageRepresentation)
{ }

std::shared_ptr<LHImageBrowserViewDraggingSourceDragImageInfo>
LHImageBrowserViewDraggingSourceDragImageInfo::
    imageBrowserViewDraggingSourceDragImageInfoWithTitleImageRepresentation(
        const QString &title, const QVariant &imageRepresentation)
{
    return std::make_shared<LHImageBrowserViewDraggingSourceDragImageInfo>(title,
                                                                           imageRepresentation);
}
