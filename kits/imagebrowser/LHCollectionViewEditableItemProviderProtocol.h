// What the grid's cells and section headers ask of the collection view that holds them while
// their titles are edited. The content type 0 is the title, the only type in use.
#pragma once

#include <QString>
#include <QtGlobal>

class LHImageBrowserCollectionViewCell;
class LHImageBrowserCollectionViewHeaderView;
class QMouseEvent;

class LHCollectionViewEditableItemProviderProtocol
{
public:
    static constexpr qint64 TitleContentType = 0;

    virtual ~LHCollectionViewEditableItemProviderProtocol() = default;

    virtual bool shouldEditableItemBeginEditing(LHImageBrowserCollectionViewCell *item,
                                                qint64 contentType,
                                                const QString &currentContent) = 0;
    // Whether the new text was accepted.
    virtual bool editableItemEditableItemContentTypeCommitEditableContent(
        LHImageBrowserCollectionViewCell *item, qint64 contentType, const QString &content) = 0;
    virtual void
    editableItemEditableItemContentTypeEditingSessionDidEnd(LHImageBrowserCollectionViewCell *item,
                                                            qint64 contentType) = 0;
    // The cell was allowed to begin but its field could not take the focus: no edit runs.
    virtual void editableItemEditableItemContentTypeEditingSessionDidFailToBegin(
        LHImageBrowserCollectionViewCell *item, qint64 contentType) = 0;

    virtual bool
    shouldEditableSupplementaryViewBeginEditing(LHImageBrowserCollectionViewHeaderView *view,
                                                qint64 contentType,
                                                const QString &currentContent) = 0;
    virtual bool editableSupplementaryViewEditableSupplementaryViewTypeCommitEditableContent(
        LHImageBrowserCollectionViewHeaderView *view, qint64 contentType,
        const QString &content) = 0;
    // The header was allowed to begin but its field could not take the focus: no edit runs.
    virtual void editableSupplementaryViewEditableSupplementaryViewTypeEditingSessionDidFailToBegin(
        LHImageBrowserCollectionViewHeaderView *view, qint64 contentType) = 0;

    virtual bool isSupplementaryViewDraggableWithEvent(LHImageBrowserCollectionViewHeaderView *view,
                                                       QMouseEvent *event) = 0;
    virtual void
    createDraggingSessionForSupplementaryViewWithEvent(LHImageBrowserCollectionViewHeaderView *view,
                                                       QMouseEvent *event) = 0;
};
