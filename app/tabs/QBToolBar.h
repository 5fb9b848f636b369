// The tabbed window's toolbar: the view-based toolbar with a title centred along its top edge
// (the selected tab's folder) and a close button in the top left corner, which the title never
// covers.
#pragma once

// The toolbar's header needs its items complete.
#include "toolbar/LHViewBasedToolbarItem.h"

#include "toolbar/LHViewBasedToolbar.h"

#include "shell/LHHoverButton.h"

#include <QLabel>
#include <QPointer>

class QBToolBar : public LHViewBasedToolbar
{
    Q_OBJECT
    Q_PROPERTY(QString title READ title WRITE setTitle)

public:
    explicit QBToolBar(QWidget *parent = nullptr);

    QLabel *titleLabel() const { return _titleLabel; }
    void setTitleLabel(QLabel *label) { _titleLabel = label; }
    LHHoverButton *closeButton() const { return _closeButton; }
    void setCloseButton(LHHoverButton *button) { _closeButton = button; }

    // The title label's text; setting a null string sets the empty one.
    QString title() const;
    void setTitle(const QString &title);

    // The height of the band from the top edge down to the close button's bottom edge: the title
    // line, which the items keep clear of.
    qreal titleAreaOffset() const;

    void _layoutTitleLabel();

protected:
    void viewDidMoveToWindow() override;
    void toolbarDidRelayoutSubviews() override;

private:
    QPointer<QLabel> _titleLabel;
    QPointer<LHHoverButton> _closeButton;
};
