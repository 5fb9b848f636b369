// The small always-on-top button window that stands for the status item where there is no tray,
// and the only drop target of the status item: a drag of files over it is reported to a delegate
// (which opens the popover, so that the files can be dropped into a folder there). The button
// never acts on dropped files itself.
#pragma once

#include <QIcon>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>

class QBStatusBarButton;
class QMenu;

// What the button tells of drags over it. Every method is optional.
class NSStatusBarButtonDragAndDropDelegate
{
public:
    virtual ~NSStatusBarButtonDragAndDropDelegate() = default;

    // Asked when a drag enters; false refuses the drag, whose end is then not reported.
    virtual bool shouldStartDraggingSession(QBStatusBarButton *) { return true; }
    virtual void draggingDidEnterStatusBarButton(QBStatusBarButton *) { }
    virtual void draggingDidExitStatusBarButton(QBStatusBarButton *) { }
    // An accepted drag ended, dropped on the button, elsewhere or nowhere.
    virtual void draggingDidEndStatusBarButton(QBStatusBarButton *) { }
};

class QBStatusBarButton : public QWidget
{
    Q_OBJECT

public:
    explicit QBStatusBarButton(QWidget *parent = nullptr);
    ~QBStatusBarButton() override;

    // The icon images, by name.
    static QString qbpMenuBarIconImageNormalState();
    // The normal image's rule on a given system version ("major.minor[.patch]"): an old or
    // unreadable version takes the image that avoids the old system's fault.
    static QString qbpMenuBarIconImageNormalStateForSystemVersion(const QString &version);
    static QString qbpMenuBarIconImageActiveState();
    static QString qbpMenuBarIconDragHighlightedState();
    // The image of that name from the program's resources; null when there is none.
    static QIcon imageNamed(const QString &name);

    QString image() const { return m_image; }
    void setImage(const QString &name);
    // On while an accepted drag is over the button.
    bool state() const { return m_state; }
    void setState(bool on);

    // Held weakly: its owner clears it before it goes.
    NSStatusBarButtonDragAndDropDelegate *dragAndDropDelegate() const { return m_delegate; }
    void setDragAndDropDelegate(NSStatusBarButtonDragAndDropDelegate *delegate);
    QString draggingSessionHighlightedImage() const { return m_highlightedImage; }
    void setDraggingSessionHighlightedImage(const QString &name);
    QString regularImage() const { return m_regularImage; }
    void setRegularImage(const QString &name);
    bool didDelegateDenyDraggingSessionStart() const { return m_denied; }
    void setDidDelegateDenyDraggingSessionStart(bool denied);

    // Takes drags of URLs from now on.
    void setupStatusButtonDragAndDrop();
    void doShowHighlightedState();

    // Whether the primary pointer button is held; a drag that left the button has ended when it
    // no longer is. Tests replace it; an empty function restores the default.
    void setPointerButtonProbeForTesting(std::function<bool()> probe);

Q_SIGNALS:
    void clicked();
    void contextMenuRequested(const QPoint &globalPosition);
    void moved();
    void screenChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void restoreRegularImage();
    void draggingEnded();
    void checkDraggingSessionEnd();
    bool isPrimaryPointerButtonPressed() const;

    QString m_image;
    bool m_state = false;
    bool m_pressed = false;
    NSStatusBarButtonDragAndDropDelegate *m_delegate = nullptr;
    QString m_highlightedImage;
    QString m_regularImage;
    bool m_denied = false;
    // An accepted drag entered and its end has not been reported yet.
    bool m_inDraggingSession = false;
    // That drag is over the button now.
    bool m_overAcceptedDrag = false;
    QTimer m_sessionWatch;
    std::function<bool()> m_pointerButtonProbe;
};
