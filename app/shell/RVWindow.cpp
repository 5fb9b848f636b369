#include "shell/RVWindow.h"

RVWindow::RVWindow(QWidget *parent, Qt::WindowFlags flags)
    // Whatever frame it is given, the window takes the keyboard focus.
    : QWidget(parent, (flags | Qt::Window) & ~Qt::WindowDoesNotAcceptFocus)
{ }
