// The program's permanent presence on screen: a tray icon, or where there is no tray a small
// button at the top edge of the screen. It is what the popover hangs under.
#pragma once

#include "shell/PopoverAnchor.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>

#include <optional>

class QBStatusBarButton;
class QMenu;

class QBStatusItem : public QObject, public PopoverAnchor
{
    Q_OBJECT

public:
    // The width assumed for an icon whose geometry is not known.
    static constexpr int DefaultIconWidth = 24;

    ~QBStatusItem() override;

    // The tray icon when the desktop has a tray, else the fallback button; shown.
    static QBStatusItem *createForDesktop(QObject *parent = nullptr);
    static QBStatusItem *createFallback(QObject *parent = nullptr);

    // What a primary click on the icon does; the hot key and a second program start call it.
    virtual void performClick();
    // The menu a right-click opens; never toggles the popover. Not owned.
    virtual void setContextMenu(QMenu *menu);
    QMenu *contextMenu() const;

    // The shown image, by name (QBStatusBarButton's image names).
    virtual QString image() const = 0;
    virtual void setImage(const QString &name) = 0;
    virtual void setVisible(bool visible) = 0;

    // The icon's frame in Qt's global coordinates; empty while it is not known.
    virtual QRect iconGeometry() const = 0;
    // The name of the screen the icon is on; empty when that is not known.
    virtual QString screenName() const;
    // The drop target; none for a tray icon, which cannot take drops.
    virtual QBStatusBarButton *button() const { return nullptr; }

    // The pointer at the last click on the icon; none before the first (the hot key clicks
    // without a pointer).
    std::optional<QPoint> pointerAtActivation() const { return m_pointerAtActivation; }

    // The icon's geometry; else a spot in the panel band of the screen where the icon was
    // clicked, under the pointer; else none.
    std::optional<QRectF> anchorRectOnScreen() const override;
    qreal anchorWidth() const override;
    bool callWhenInPlace(QObject *context, std::function<void()> then) override;
    // Shown, but not yet in its place: a tray icon that the tray has not taken in so far.
    virtual bool isTakingItsPlace() const { return false; }

Q_SIGNALS:
    void clicked();
    void moved();
    void screenChanged();
    // The icon turned out not to be shown anywhere (a tray that never took it): the owner
    // replaces this item with the fallback button.
    void replacementNeeded();
    // It no longer takes its place: it has it, it was hidden, or it was replaced.
    void tookItsPlace();

protected:
    explicit QBStatusItem(QObject *parent = nullptr);

    // Records where the pointer is: the user clicked the icon there.
    void noteActivationAtPointer();
    // Tells of a move or a change of screen since the last look.
    void noteIconGeometry();

private:
    QPointer<QMenu> m_contextMenu;
    std::optional<QPoint> m_pointerAtActivation;
    QRect m_lastGeometry;
    QString m_lastScreenName;
};
