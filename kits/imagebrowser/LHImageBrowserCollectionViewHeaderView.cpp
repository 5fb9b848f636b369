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
    if (m_titleLabel)
        m_titleLabel->disconnect(this);
    m_titleLabel = field;
    if (!field)
        return;
    connect(field, &LHIBVKEditableTextField::action, this,
            &LHImageBrowserCollectionViewHeaderView::titleLabelAction);
    connect(field, &QLineEdit::editingFinished, this,
            &LHImageBrowserCollectionViewHeaderView::controlTextDidEndEditing);
    connect(field, &LHIBVKEditableTextField::cancelRequested, field,
            [field] { field->endEditing(); });
    setTitleEditable(false);
}

void LHImageBrowserCollectionViewHeaderView::setTitleEditable(bool editable)
{
    if (!m_titleLabel)
        return;
    m_titleLabel->setReadOnly(!editable);
    m_titleLabel->setFocusPolicy(editable ? Qt::StrongFocus : Qt::NoFocus);
    // A title that is not being edited lets clicks through to the header.
    m_titleLabel->setAttribute(Qt::WA_TransparentForMouseEvents, !editable);
}

void LHImageBrowserCollectionViewHeaderView::setTitle(const QString &title)
{
    m_title = title.isNull() ? QString(QLatin1String("")) : title;
    if (m_titleLabel)
        m_titleLabel->setText(m_title);
    doRelayout();
}

QColor LHImageBrowserCollectionViewHeaderView::backgroundColor() const
{
    QMutexLocker locker(&m_backgroundMutex);
    return m_backgroundColor;
}

void LHImageBrowserCollectionViewHeaderView::setBackgroundColor(const QColor &color)
{
    {
        QMutexLocker locker(&m_backgroundMutex);
        if (m_backgroundColor == color)
            return;
        m_backgroundColor = color;
    }
    update();
}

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
    if (!m_titleLabel)
        return;
    const QFontMetrics metrics(m_titleLabel->font());
    const QSize fitting(metrics.horizontalAdvance(m_titleLabel->text()) + 8,
                        m_titleLabel->sizeHint().height());
    const qreal bottomUpY =
        std::floor(height() / 2.0 - fitting.height() / 2.0) + TitleVerticalOffset;
    m_titleLabel->setGeometry(
        lhibvk_rectFromBottomUp(QRectF(QPointF(TitleOriginX, bottomUpY), fitting), height())
            .toAlignedRect());
}

void LHImageBrowserCollectionViewHeaderView::prepareForReuse()
{
    setTitleEditable(false);
    m_titlePriorToEdit.clear();
}

void LHImageBrowserCollectionViewHeaderView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    doRelayout();
}

void LHImageBrowserCollectionViewHeaderView::mousePressEvent(QMouseEvent *event)
{
    auto *provider = dynamic_cast<LHCollectionViewEditableItemProviderProtocol *>(collectionView());
    const QPointF point = event->position();
    if (m_titleLabel && m_titleLabel->geometry().contains(point.toPoint())) {
        if (provider &&
            provider->shouldEditableSupplementaryViewBeginEditing(
                this, LHCollectionViewEditableItemProviderProtocol::TitleContentType,
                m_titleLabel->text())) {
            setTitleEditable(true);
            m_titleLabel->setFocus(Qt::MouseFocusReason);
            const bool focused =
                m_titleLabel->isVisible() && m_titleLabel->window()->focusWidget() == m_titleLabel;
            if (focused) {
                m_hasTitleEditingSession = true;
                m_titlePriorToEdit = m_titleLabel->text();
                m_titleLabel->beginEditingSession();
            } else {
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
    if (m_hasTitleEditingSession)
        event->ignore();
    else
        event->accept();
}

void LHImageBrowserCollectionViewHeaderView::titleLabelAction()
{
    auto *provider = dynamic_cast<LHCollectionViewEditableItemProviderProtocol *>(collectionView());
    const bool accepted = provider && m_titleLabel &&
        provider->editableSupplementaryViewEditableSupplementaryViewTypeCommitEditableContent(
            this, LHCollectionViewEditableItemProviderProtocol::TitleContentType,
            m_titleLabel->text());
    if (accepted)
        doRelayout();
    else if (m_titleLabel)
        m_titleLabel->setText(m_titlePriorToEdit);
    setTitleEditable(false);
    m_titlePriorToEdit.clear();
    m_hasTitleEditingSession = false;
}

void LHImageBrowserCollectionViewHeaderView::controlTextDidEndEditing()
{
    m_hasTitleEditingSession = false;
}

void LHImageBrowserCollectionViewHeaderView::mouseMoveEvent(QMouseEvent *event)
{
    LHImageBrowserViewWorkaroundFixDragAndDropTargetingBugsBiteMe *grid = collectionView();
    auto *provider = dynamic_cast<LHCollectionViewEditableItemProviderProtocol *>(grid);
    if (!grid || !provider || !(event->buttons() & Qt::LeftButton))
        return;
    if (provider->isSupplementaryViewDraggableWithEvent(this, event) && !grid->hasDraggingSession())
        provider->createDraggingSessionForSupplementaryViewWithEvent(this, event);
}

void LHImageBrowserCollectionViewHeaderView::paintEvent(QPaintEvent *)
{
    const QColor color = backgroundColor();
    if (!color.isValid())
        return;
    QPainter painter(this);
    painter.fillRect(rect(), color);
}
