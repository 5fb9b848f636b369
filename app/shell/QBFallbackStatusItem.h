// The status item where the desktop has no tray: a small button window at the top right of the
// primary screen, above other windows, on every desktop and outside the taskbar. It is also the
// status item's drop target.
#pragma once

#include "shell/QBStatusItem.h"

#include <QSize>

#include <memory>

class QBFallbackStatusItem : public QBStatusItem
{
    Q_OBJECT

public:
    static constexpr QSize ButtonSize {28, 24};

    explicit QBFallbackStatusItem(QObject *parent = nullptr);
    ~QBFallbackStatusItem() override;

    QString image() const override;
    void setImage(const QString &name) override;
    void setVisible(bool visible) override;
    QRect iconGeometry() const override;
    QBStatusBarButton *button() const override { return m_button.get(); }

    // Where the button goes: the top right corner of the primary screen's free area.
    static QRect buttonFrameOnPrimaryScreen();

private:
    void placeButton();
    void showContextMenu(const QPoint &globalPosition);

    std::unique_ptr<QBStatusBarButton> m_button;
};
