// The screens the shell places its windows on, and where the pointer is: Qt's own, or a fixed
// set in tests. Frames are Qt's global, y-down logical pixels; toYUp()/fromYUp() turn them into
// the bottom-left based frames that the popover's placement rules are written in, and back.
#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QString>

#include <optional>

struct ScreenFrame
{
    // The screen's name stands for its display number.
    QString name;
    QRect geometry;
    // The geometry without panels and docks.
    QRect availableGeometry;
};

class ScreenEnvironment
{
public:
    virtual ~ScreenEnvironment() = default;

    // The primary screen first.
    virtual QList<ScreenFrame> screens() const = 0;
    virtual QPoint cursorPosition() const = 0;

    // Qt's screens, unless a test installed others (nullptr restores Qt's). Main thread only.
    static ScreenEnvironment &current();
    static void setCurrentForTesting(ScreenEnvironment *environment);

    std::optional<ScreenFrame> primaryScreen() const;
    std::optional<ScreenFrame> screenNamed(const QString &name) const;
    // The screen whose geometry holds the point, else none.
    std::optional<ScreenFrame> screenAt(QPointF point) const;
    // The screen holding the rectangle's centre, else the one it overlaps most, else none.
    std::optional<ScreenFrame> screenFor(const QRectF &rect) const;

    // Flips a rectangle between Qt's global frame and the bottom-left based one, whose origin is
    // the bottom-left corner of the primary screen.
    QRectF toYUp(const QRectF &rect) const;
    QRectF fromYUp(const QRectF &rect) const;
    QPointF toYUp(QPointF point) const;
    QPointF fromYUp(QPointF point) const;
};

// A fixed set of screens for tests.
class FixedScreenEnvironment : public ScreenEnvironment
{
public:
    explicit FixedScreenEnvironment(QList<ScreenFrame> screens = {});
    QList<ScreenFrame> screens() const override { return m_screens; }
    void setScreens(QList<ScreenFrame> screens) { m_screens = std::move(screens); }
    QPoint cursorPosition() const override { return m_cursor; }
    void setCursorPosition(QPoint position) { m_cursor = position; }

private:
    QList<ScreenFrame> m_screens;
    QPoint m_cursor;
};
