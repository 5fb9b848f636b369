// One icon of the grid: shows its item (file tags and hidden-file dimming read in the
// background, copy progress followed live), draws selection and highlight states, runs the
// in-place editing of its title and makes the images that stand for it while it is dragged.
#pragma once

#include "LHBaseImageBrowserCollectionViewCell.h"
#include "LHDraggingImageComponent.h"
#include "LHIBVKEditableTextField.h"
#include "lhimagebrowsercollectionviewkit_export.h"

#include "platform/runtime/NotificationCenter.h"

#include <QImage>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <memory>

class LHCollectionViewEditableItemProviderProtocol;

namespace platform {
class Operation;
class OperationQueue;
} // namespace platform

class LHIMAGEBROWSERCOLLECTIONVIEWKIT_EXPORT LHImageBrowserCollectionViewCell
    : public LHBaseImageBrowserCollectionViewCell
{
    Q_OBJECT

public:
    static constexpr qreal CopyingAlphaValue = 0.4;
    static constexpr qreal HiddenFileImageAlphaValue = 0.6;

    explicit LHImageBrowserCollectionViewCell(bool withInterface = true, QObject *parent = nullptr);
    ~LHImageBrowserCollectionViewCell() override;

    // The image shown before a real one arrives, for every cell of the process; a null image
    // restores the kit's own. Cells on screen keep theirs until reused.
    static QImage placeholderImage();
    static void setPlaceholderImage(const QImage &image);
    // Reads file tags and hidden flags for all cells, at most 6 at once.
    static platform::OperationQueue &metadataLoaderQueue();

    void setRepresentedObject(const std::shared_ptr<LHImageBrowserItem> &object) override;
    void syncWithRepresentedObject(const std::shared_ptr<LHImageBrowserItem> &item);
    void resyncWithRepresentedObject();
    void setTitle(const QString &title) override;
    void setSelected(bool selected) override;
    void setHighlightState(int state) override;
    void updateAppearanceForCurrentSelectionState(bool selected);
    void prepareForReuse() override;
    void viewWillBeRemovedFromCollectionView() override;

    bool mouseDown(QMouseEvent *event, const QPointF &point, int clickCount) override;
    // The title of this selected cell was clicked once and no second click followed: edit it when
    // the grid allows.
    void beginTitleEditingAfterClick();
    // Starts editing the title in place; answers whether the edit began (the field must take
    // the keyboard focus).
    bool _doStartTitleEditing();
    void titleLabelEditAction();
    void cancelOperation();
    bool isEditingTitle() const { return _isEditingTitle; }
    LHIBVKEditableTextField *editableTextField() const { return _editableTextField; }
    // Places the edit field over the title, across the cell's width.
    void updateEditableTextFieldGeometry();

    void
    bindProgressToPropertyWithKeyPathOfObject(const QString &keyPath,
                                              const std::shared_ptr<LHImageBrowserItem> &object);
    void unbindCurrentProgressBinding();
    void observeValueForKeyPathOfObject(const QString &keyPath, const LHImageBrowserItem *object);
    std::shared_ptr<LHImageBrowserItem> boundObjectForProgress() const
    {
        return m_boundObjectForProgress;
    }

    QList<LHDraggingImageComponent> draggingImageComponents() override;
    // The metadata read started by the last sync, while it exists.
    std::shared_ptr<platform::Operation> runningBlockOperation() const
    {
        return m_runningBlockOperation.lock();
    }

private:
    LHCollectionViewEditableItemProviderProtocol *editableItemProvider() const;
    void releaseEditableTextField();

    QPointer<LHIBVKEditableTextField> _editableTextField;
    bool _isEditingTitle = false;
    std::shared_ptr<LHImageBrowserItem> m_boundObjectForProgress;
    QString m_keyPathForProgressBind;
    platform::ObserverToken m_progressObservation;
    std::weak_ptr<platform::Operation> m_runningBlockOperation;
};

// The drag images a cell of `size` would make for an item with `imageRepresentation` (a file
// URL or an image) and `title` in the selected state, for an item that has no cell on screen.
// A null title shows no label.
LHIMAGEBROWSERCOLLECTIONVIEWKIT_EXPORT QList<LHDraggingImageComponent>
createDraggingImageComponentsForMissingDraggingCellOfSizeAndImageRepresentation(
    const QSizeF &size, const QVariant &imageRepresentation, const QString &title);
