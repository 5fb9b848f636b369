// An image button that shows one image while the mouse is over it, another otherwise, and a
// third while the program is not the active one (or for good, once made always inactive). It
// posts a notification whenever it switches to its hover or its normal image.
#pragma once

#include <QIcon>
#include <QRect>
#include <QToolButton>

class QEnterEvent;
class QEvent;

inline constexpr const char *HoverButtonStateChangedToHoverNotification =
    "HoverButtonStateChangedToHoverNotification";
inline constexpr const char *HoverButtonStateChangeToNormalNotification =
    "HoverButtonStateChangeToNormalNotification";

class LHHoverButton : public QToolButton
{
    Q_OBJECT

public:
    explicit LHHoverButton(QWidget *parent = nullptr);
    // Keeps the three images without showing any of them yet.
    LHHoverButton(const QIcon &normalImage, const QIcon &hoverImage, const QIcon &appNotActiveImage,
                  const QRect &frame, QWidget *parent = nullptr);

    QIcon normalImage() const { return m_normalImage; }
    void setNormalImage(const QIcon &image) { m_normalImage = image; }
    QIcon hoverImage() const { return m_hoverImage; }
    void setHoverImage(const QIcon &image) { m_hoverImage = image; }
    QIcon applicationNotActiveImage() const { return m_applicationNotActiveImage; }
    void setApplicationNotActiveImage(const QIcon &image) { m_applicationNotActiveImage = image; }

    bool isAlwaysInactive() const { return m_isAlwaysInactive; }
    // Made always inactive, the button shows its application-not-active image from now on.
    void setIsAlwaysInactive(bool alwaysInactive);

    void setToHoverState();
    void setToNormalState();
    void setToDeactiveState();

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void postInit();
    void applicationStateChanged(Qt::ApplicationState state);

    bool m_isAlwaysInactive = false;
    QIcon m_hoverImage;
    QIcon m_normalImage;
    QIcon m_applicationNotActiveImage;
};
