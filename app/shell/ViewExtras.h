// Helpers for the program's views.
#pragma once

class QWidget;

// Puts `view` above all its siblings in `superview`, first moving it into `superview` when it
// lies elsewhere (it keeps its own shown or hidden state).
void bringSubviewToFront(QWidget *superview, QWidget *view);
