/*
 * Shows a section title in a line edit that is normally read-only and transparent to the mouse,
 * and turns it into an editor when the title is pressed. The press asks the grid, if it implements
 * the editable item protocol, for permission; titleLabelAction later offers it the new text and
 * restores the saved title on refusal. Moves with the left button held ask the same grid to start
 * a section drag. The title's geometry is computed by doRelayout, which runs on resize, on
 * setTitle and after an accepted edit.
 */
#include "LHImageBrowserCollectionViewHeaderView.h"

#include "LHCollectionViewEditableItemProviderProtocol.h"
#include "LHCollectionViewFlowLayout.h"
#include "LHIBVKEditableTextField.h"
#include "LHIBVKGeometry.h"
#include "LHImageBrowserViewWorkaroundFixDragAndDropTargetingBugsBiteMe.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QMutexLocker>
#include <QPainter>

#include <cmath>

LHImageBrowserCollectionViewHeaderView::LHImageBrowserCollectionViewHeaderView(QWidget *parent)
    : QWidget(parent)
{
    auto *field = new LHIBVKEditableTextField(this);
    field->setFrame(false);
    field->setTextMargins(0, 0, 0, 0);
    QFont font = field->font();
    font.setBold(true);
    field->setFont(font);
    setTitleLabel(field);
    doRelayout();
}

void LHImageBrowserCollectionViewHeaderView::setTitleLabel(LHIBVKEditableTextField *field)
{
    // Drops the old field's connections to this header, so that its signals can no longer end an
    // edit of the new one. The old field is not deleted here.
    if (_titleLabel)
        _titleLabel->disconnect(this);
    _titleLabel = field;
    if (!field)
        return;
    connect(field, &LHIBVKEditableTextField::action, this,
            &LHImageBrowserCollectionViewHeaderView::titleLabelAction);
    connect(field, &QLineEdit::editingFinished, this,
            &LHImageBrowserCollectionViewHeaderView::controlTextDidEndEditing);
    // The field is its own receiver here: cancelling ends the editing in the field without passing
    // through titleLabelAction.
    connect(field, &LHIBVKEditableTextField::cancelRequested, field,
            [field] { field->endEditing(); });
    setTitleEditable(false);
}

void LHImageBrowserCollectionViewHeaderView::setTitleEditable(bool editable)
{
    if (!_titleLabel)
        return;
    _titleLabel->setReadOnly(!editable);
    _titleLabel->setFocusPolicy(editable ? Qt::StrongFocus : Qt::NoFocus);
    // A title that is not being edited lets clicks through to the header.
    _titleLabel->setAttribute(Qt::WA_TransparentForMouseEvents, !editable);
}

void LHImageBrowserCollectionViewHeaderView::setTitle(const QString &title)
{
    // A null title becomes an empty, non-null string.
    _title = title.isNull() ? QString(QLatin1String("")) : title;
    if (_titleLabel)
        _titleLabel->setText(_title);
    doRelayout();
}

QColor LHImageBrowserCollectionViewHeaderView::backgroundColor() const
{
    QMutexLocker locker(&m_backgroundMutex);
    return _backgroundColor;
}

void LHImageBrowserCollectionViewHeaderView::setBackgroundColor(const QColor &color)
{
    {
        QMutexLocker locker(&m_backgroundMutex);
        if (_backgroundColor == color)
            return;
        _backgroundColor = color;
    }
    // The lock covers the comparison and the store; the repaint reads the colour through
    // backgroundColor(), which takes the same lock.
    update();
}

// The search stops at the nearest collection view above the header. If that one is not the kit's
// grid the result is null, even if such a grid lies further up.
LHImageBrowserViewWorkaroundFixDragAndDropTargetingBugsBiteMe *
LHImageBrowserCollectionViewHeaderView::collectionView() const
{
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        if (auto *view = qobject_cast<LHCollectionView *>(w))
            return qobject_cast<LHImageBrowserViewWorkaroundFixDragAndDropTargetingBugsBiteMe *>(
                view);
    }
    return nullptr;
}

QString LHImageBrowserCollectionViewHeaderView::supplementaryElementKind() const
{
    return QString::fromLatin1(LHCollectionElementKindSectionHeader);
}

void LHImageBrowserCollectionViewHeaderView::doRelayout()
{
    if (!_titleLabel)
        return;
    const QFontMetrics metrics(_titleLabel->font());
    // The field is made as wide as its text plus 8 pixels, so presses beyond the title fall on the
    // header and not on the field.
    const QSize fitting(metrics.horizontalAdvance(_titleLabel->text()) + 8,
                        _titleLabel->sizeHint().height());
    // Centres the field, then raises it by the offset, measured from the bottom edge. In a header
    // 20 high, a field 16 high gets floor(10 - 8) + 1 = 3; the result is turned into the widget's
    // top-down coordinates below.
    const qreal bottomUpY =
        std::floor(height() / 2.0 - fitting.height() / 2.0) + TitleVerticalOffset;
    _titleLabel->setGeometry(
        lhibvk_rectFromBottomUp(QRectF(QPointF(TitleOriginX, bottomUpY), fitting), height())
            .toAlignedRect());
}

// Makes the title read-only and forgets the text saved for an edit. The title and background
// colour stay until they are set again.
void LHImageBrowserCollectionViewHeaderView::prepareForReuse()
{
    setTitleEditable(false);
    _titlePriorToEdit.clear();
}

void LHImageBrowserCollectionViewHeaderView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    doRelayout();
}

// A press on the title either starts an edit, and is accepted, or is ignored and so passed to the
// parent widget. A press elsewhere is accepted unless an edit is under way, when it goes to the
// parent as well.
void LHImageBrowserCollectionViewHeaderView::mousePressEvent(QMouseEvent *event)
{
    auto *provider = dynamic_cast<LHCollectionViewEditableItemProviderProtocol *>(collectionView());
    const QPointF point = event->position();
    // The geometry is tested by hand because a title that is not being edited is transparent to
    // the mouse and gets no press of its own.
    if (_titleLabel && _titleLabel->geometry().contains(point.toPoint())) {
        if (provider &&
            provider->shouldEditableSupplementaryViewBeginEditing(
                this, LHCollectionViewEditableItemProviderProtocol::TitleContentType,
                _titleLabel->text())) {
            setTitleEditable(true);
            _titleLabel->setFocus(Qt::MouseFocusReason);
            // Asks the window which child holds its focus, which also works while the window is
            // inactive, unlike hasFocus(). Visibility is checked too, since a hidden field can be
            // recorded as the focus child without being usable.
            const bool focused =
                _titleLabel->isVisible() && _titleLabel->window()->focusWidget() == _titleLabel;
            if (focused) {
                _hasTitleEditingSession = true;
                // Saved before the session begins, as titleLabelAction puts this text back if the
                // edit is refused.
                _titlePriorToEdit = _titleLabel->text();
                _titleLabel->beginEditingSession();
            } else {
                // Undoes the switch to an editable field before the provider hears that no session
                // began.
                setTitleEditable(false);
                provider
                    ->editableSupplementaryViewEditableSupplementaryViewTypeEditingSessionDidFailToBegin(
                        this, LHCollectionViewEditableItemProviderProtocol::TitleContentType);
            }
            event->accept();
            return;
        }
        event->ignore();
        return;
    }
    if (_hasTitleEditingSession)
        event->ignore();
    else
        event->accept();
}

void LHImageBrowserCollectionViewHeaderView::titleLabelAction()
{
    auto *provider = dynamic_cast<LHCollectionViewEditableItemProviderProtocol *>(collectionView());
    // Without a provider the edit counts as refused, so the earlier title returns.
    const bool accepted = provider && _titleLabel &&
        provider->editableSupplementaryViewEditableSupplementaryViewTypeCommitEditableContent(
            this, LHCollectionViewEditableItemProviderProtocol::TitleContentType,
            _titleLabel->text());
    if (accepted)
        doRelayout();
    else if (_titleLabel)
        _titleLabel->setText(_titlePriorToEdit);
    setTitleEditable(false);
    // Must follow the restoring above, which still reads the saved title.
    _titlePriorToEdit.clear();
    _hasTitleEditingSession = false;
}

// Reached when editing finishes, by Return or by loss of focus. From then on a press beside the
// title is accepted again.
void LHImageBrowserCollectionViewHeaderView::controlTextDidEndEditing()
{
    _hasTitleEditingSession = false;
}

void LHImageBrowserCollectionViewHeaderView::mouseMoveEvent(QMouseEvent *event)
{
    LHImageBrowserViewWorkaroundFixDragAndDropTargetingBugsBiteMe *grid = collectionView();
    auto *provider = dynamic_cast<LHCollectionViewEditableItemProviderProtocol *>(grid);
    // buttons() gives the buttons held during the move; button() reports none for move events.
    if (!grid || !provider || !(event->buttons() & Qt::LeftButton))
        return;
    // Moves keep coming during a drag, so the check for a running session prevents a second one
    // from being created.
    if (provider->isSupplementaryViewDraggableWithEvent(this, event) && !grid->hasDraggingSession())
        provider->createDraggingSessionForSupplementaryViewWithEvent(this, event);
}

void LHImageBrowserCollectionViewHeaderView::paintEvent(QPaintEvent *)
{
    const QColor color = backgroundColor();
    // The colour is invalid until one is set; nothing is filled then and what lies behind the
    // header shows through.
    if (!color.isValid())
        return;
    QPainter painter(this);
    painter.fillRect(rect(), color);
}
