// A top-level window that may always become the key and the main window, whatever its frame.
#pragma once

#include <QWidget>

class RVWindow : public QWidget
{
    Q_OBJECT

public:
    explicit RVWindow(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::Window);

    bool canBecomeKeyWindow() const { return true; }
    bool canBecomeMainWindow() const { return true; }
};
