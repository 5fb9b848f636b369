// Questions about the program's windows: its visible top-level widgets, in their order.
// Main thread only.
#pragma once

#include <QList>
#include <QPointF>
#include <QString>

#include <functional>

class QWidget;

// Some window is in full-screen state.
bool doesApplicationHaveFullScreenWindow();
// Some window is in full-screen state and on the current desktop.
bool doesApplicationHaveFullScreenWindowOnActiveSpace();
// Some window belongs to a document (as the installed document-window query answers); false
// while no query is installed.
bool doesApplicationHaveDocumentWindowControllerOpen();
// The windows that belong to documents, as that query answers, minimized ones included; none
// while no query is installed.
QList<QWidget *> applicationDocumentWindows();
// Some window on the screen named `screenName` has a frame that holds `point` (global
// coordinates). The left and top edges are inside the frame, the right and bottom edges
// outside, so that the pixels of two windows side by side never overlap.
bool doesApplicationHaveWindowShowingInScreen(const QString &screenName, QPointF point);

// Answers whether a window belongs to a document of the shared document controller. The
// documents install it; an empty function removes it.
using DocumentWindowQuery = std::function<bool(QWidget *window)>;
void setDocumentWindowQuery(DocumentWindowQuery query);
