// One item of a collection view: the represented object, the selection and highlight state and
// the frame of its view in the collection view. Items are painted by the collection view and
// reused for other index paths as the view scrolls.
#pragma once

#include "lhimagebrowsercollectionviewkit_export.h"

#include "LHDraggingImageComponent.h"
#include "LHImageBrowserItem.h"

#include <QList>
#include <QObject>
#include <QRectF>
#include <QString>

#include <memory>

class LHCollectionView;
class QMouseEvent;
class QPainter;

class LHIMAGEBROWSERCOLLECTIONVIEWKIT_EXPORT LHCollectionViewItem : public QObject
{
    Q_OBJECT

public:
    enum HighlightState {
        HighlightStateNone = 0,
        HighlightStateForSelection = 1,
        HighlightStateForDeselection = 2,
        HighlightStateAsDropTarget = 3,
    };

    explicit LHCollectionViewItem(QObject *parent = nullptr);
    ~LHCollectionViewItem() override;

    LHCollectionView *collectionView() const { return m_collectionView; }
    void setCollectionView(LHCollectionView *view) { m_collectionView = view; }

    const std::shared_ptr<LHImageBrowserItem> &representedObject() const
    {
        return m_representedObject;
    }
    virtual void setRepresentedObject(const std::shared_ptr<LHImageBrowserItem> &object);
    QString title() const { return m_title; }
    virtual void setTitle(const QString &title);
    bool isSelected() const { return m_selected; }
    virtual void setSelected(bool selected);
    int highlightState() const { return m_highlightState; }
    virtual void setHighlightState(int state);

    // Frame of the item's view in the collection view's (top-down) coordinates.
    QRectF frame() const { return m_frame; }
    void setFrame(const QRectF &frame);

    // Returns the item to a neutral state before it shows another index path.
    virtual void prepareForReuse();
    // The item's view leaves the collection view (scrolled away or reloaded).
    virtual void viewWillBeRemovedFromCollectionView();

    // Paints the item at its frame; the painter is in the collection view's coordinates.
    virtual void paint(QPainter *painter);
    // A primary button press on the item's view; answers whether the item handled it. `point`
    // is in the view's own top-down coordinates.
    virtual bool mouseDown(QMouseEvent *event, const QPointF &point, int clickCount);
    // The tool tip at `point` (the view's own top-down coordinates), empty for none.
    virtual QString toolTipAtPoint(const QPointF &point) const;
    // The images that stand for the item while it is dragged, in the view's own coordinates;
    // none by default.
    virtual QList<LHDraggingImageComponent> draggingImageComponents() { return {}; }

    // Asks the collection view to paint `rect` (the view's own coordinates) again; the whole
    // view without an argument.
    void setNeedsDisplay();
    void setNeedsDisplayInRect(const QRectF &rect);

protected:
    // The view's size changed.
    virtual void viewFrameDidChange() { }

private:
    LHCollectionView *m_collectionView = nullptr;
    std::shared_ptr<LHImageBrowserItem> m_representedObject;
    QString m_title;
    bool m_selected = false;
    int m_highlightState = HighlightStateNone;
    QRectF m_frame;
};
