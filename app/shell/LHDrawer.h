// A drawer: a panel that slides out of one edge of a parent window and stays against it while the
// parent moves, resizes, closes and shows again. Its window lies behind the parent while closed;
// opening animates it outwards, closing back. The user drags its outer edge to resize it, or shut.
// A delegate may refuse opening and closing and adjust sizes; four notifications announce the
// transitions. Frames are bottom-left based (ScreenEnvironment::toYUp). Main thread only.
#pragma once

#include "shell/PopoverDrawer.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSizeF>

#include <functional>

class LHDrawerHost;
class LHDrawerWindow;
class QPropertyAnimation;
class QWidget;

inline constexpr const char *LHDrawerWillOpenNotification = "LHDrawerWillOpenNotification";
inline constexpr const char *LHDrawerDidOpenNotification = "LHDrawerDidOpenNotification";
inline constexpr const char *LHDrawerWillCloseNotification = "LHDrawerWillCloseNotification";
inline constexpr const char *LHDrawerDidCloseNotification = "LHDrawerDidCloseNotification";

class LHDrawer : public QObject, public PopoverDrawer
{
    Q_OBJECT

public:
    // How long the window system takes to resize a window, which opening and closing take when
    // the drawer has no duration of its own.
    static constexpr double ResizeAnimationSeconds = 0.2;
    // A drawer bigger than this both ways cannot be dragged smaller than it.
    static constexpr qreal MinimumDraggedContentSide = 45;
    // What a maximum of 0 or less stands for.
    static constexpr qreal UnlimitedContentSide = 10000;

    // A closed drawer on `edge` of the host's window.
    LHDrawer(QSizeF contentSize, LHRectEdge preferredEdge, LHDrawerHost *parentWindow,
             QObject *parent = nullptr);
    ~LHDrawer() override;

    LHDrawerHost *parentWindow() const { return m_parentWindow; }
    LHDrawerWindow *drawerWindow() const;
    LHRectEdge preferredEdge() const { return m_preferredEdge; }
    void setPreferredEdge(LHRectEdge edge) { m_preferredEdge = edge; }
    LHRectEdge currentEdge() const { return m_currentEdge; }

    // Seconds; 0 or less takes ResizeAnimationSeconds.
    double animationDuration() const { return m_animationDuration; }
    void setAnimationDuration(double seconds) { m_animationDuration = seconds; }
    // The animation moving the window now, if any (tests drive it).
    QPropertyAnimation *runningAnimation() const;
    // Moves the drawer window to a frame with the drawer's animation, then runs the completion.
    void animateDrawerWindowTo(const QRectF &frame, std::function<void()> completion = {});

    State state() const override { return m_state; }
    void open();
    void openOnEdge(LHRectEdge edge) override;
    void close() override;
    void toggle();
    // Leaves the parent for good; the drawer is of no use afterwards.
    void detachDrawerFromParentWindowAndInvalidate();
    void noteActiveSpaceChangeInconsistencyWithParentWindow() override;
    // The drawer window's frame against the parent for an edge, open or closed.
    QRectF computeDrawerWindowRectForEdge(LHRectEdge edge, bool closed) const;

    QWidget *contentView() const override { return m_contentView; }
    void setContentView(QWidget *view) override;
    QSizeF contentSize() const override { return m_contentSize; }
    void setContentSize(QSizeF size) override;
    QSizeF minContentSize() const { return m_minContentSize; }
    void setMinContentSize(QSizeF size);
    QSizeF maxContentSize() const { return m_maxContentSize; }
    void setMaxContentSize(QSizeF size);
    qreal leadingOffset() const override { return m_leadingOffset; }
    void setLeadingOffset(qreal offset) override;
    qreal trailingOffset() const override { return m_trailingOffset; }
    void setTrailingOffset(qreal offset) override;

    bool isAppearanceDark() const override { return m_appearanceDark; }
    void setAppearanceDark(bool dark) override;
    // The content's background; invalid gives the window's own.
    QColor backgroundColor() const;
    void setBackgroundColor(const QColor &color);
    bool canBecomeKeyWindow() const;
    bool isOnActiveSpace() const override;

    LHDrawerDelegate *delegate() const override { return m_delegate; }
    void setDelegate(LHDrawerDelegate *delegate) override { m_delegate = delegate; }

    // What the host reports of its window.
    void parentWindowDidChangeFrame();
    void parentWindowWillClose();
    void parentWindowDidOrderIn();
    // The host is going away: the drawer is left without a parent.
    void parentWindowWillBeDestroyed();

private:
    void configureDrawerWindowWithParentWindow(LHDrawerHost *parent);
    void updateDrawerResizeConstraints();
    void setSizeAndUpdateConstraints(QSizeF &field, QSizeF size);
    void setOpenFrameIfOpen();
    void finishOpening();
    void post(const char *name);

    bool didConfigureDrawerWindow = false;
    qreal m_leadingOffset = 0;
    qreal m_trailingOffset = 0;
    QPointer<QWidget> m_contentView;
    LHDrawerHost *m_parentWindow = nullptr;
    LHRectEdge m_preferredEdge = LHRectEdge::MinX;
    double m_animationDuration = 0;
    State m_state = Closed;
    LHDrawerDelegate *m_delegate = nullptr;
    QPointer<LHDrawerWindow> m_drawerWindow;
    LHRectEdge m_currentEdge = LHRectEdge::MinX;
    QSizeF m_minContentSize {0, 0};
    QSizeF m_maxContentSize {0, 0};
    QSizeF m_contentSize;
    bool m_appearanceDark = false;
    QPointer<QPropertyAnimation> m_animation;
};
