// The image window's tool selector: a button with a menu of the four tools, whose face shows the
// chosen tool and whose menu checks it.
#pragma once

#include "documents/ImageView.h"

#include <QIcon>
#include <QPointer>
#include <QToolButton>

class QAction;

class ImageKitCurrentToolSelectorPullDownButton : public QToolButton
{
    Q_OBJECT

public:
    explicit ImageKitCurrentToolSelectorPullDownButton(QWidget *parent = nullptr);

    void setImageView(ImageView *view) { m_imageView = view; }
    ImageView *imageView() const { return m_imageView; }

    QAction *moveItem() const { return m_moveItem; }
    QAction *noToolItem() const { return m_noToolItem; }
    QAction *cropItem() const { return m_cropItem; }
    QAction *rectagleSelectItem() const { return m_rectagleSelectItem; }

    // The face images of the tools.
    static QIcon pullDownArrowCursorDisplayImage();
    static QIcon cropIcon();
    static QIcon selectionBoxIcon();
    static QIcon moveIcon();

    void noToolAction(QAction *item);
    void moveToolAction(QAction *item);
    void cropToolAction(QAction *item);
    void rectangleToolAction(QAction *item);

    // Checks `item` and unchecks every other item of the menu.
    void setOnMenuItem(QAction *item);
    // Chooses the item of `mode` as if the user had: the view, face, check marks and listeners
    // all follow.
    void selectToolMode(ImageView::ToolMode mode);

Q_SIGNALS:
    void didChangeToolMode(ImageView::ToolMode mode);

private:
    void choose(QAction *item, ImageView::ToolMode mode, const QIcon &face);

    QPointer<ImageView> m_imageView;
    QAction *m_moveItem = nullptr;
    QAction *m_noToolItem = nullptr;
    QAction *m_cropItem = nullptr;
    QAction *m_rectagleSelectItem = nullptr;
};
