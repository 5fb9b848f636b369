// A section header of the grid with a title the user can edit in place, and from which a whole
// section can be dragged.
#pragma once

#include "lhimagebrowsercollectionviewkit_export.h"

#include <QColor>
#include <QMutex>
#include <QPointer>
#include <QString>
#include <QWidget>

class LHIBVKEditableTextField;
class LHImageBrowserViewWorkaroundFixDragAndDropTargetingBugsBiteMe;

// A supplementary view of the kit: the grid it belongs to and the kind of element it is.
class LHImageBrowserCollectionViewSupplementaryElement
{
public:
    virtual ~LHImageBrowserCollectionViewSupplementaryElement() = default;
    virtual LHImageBrowserViewWorkaroundFixDragAndDropTargetingBugsBiteMe *
    collectionView() const = 0;
    virtual QString supplementaryElementKind() const = 0;
};

class LHIMAGEBROWSERCOLLECTIONVIEWKIT_EXPORT LHImageBrowserCollectionViewHeaderView
    : public QWidget,
      public LHImageBrowserCollectionViewSupplementaryElement
{
    Q_OBJECT

public:
    static constexpr qreal TitleOriginX = 6.0;
    static constexpr qreal TitleVerticalOffset = 1.0;

    explicit LHImageBrowserCollectionViewHeaderView(QWidget *parent = nullptr);

    static qreal preferredHeight() { return 20.0; }

    LHIBVKEditableTextField *titleLabel() const { return _titleLabel; }
    // Connects a title field: its action and the end of its editing come to the header.
    void setTitleLabel(LHIBVKEditableTextField *field);
    QString title() const { return _title; }
    void setTitle(const QString &title);
    bool hasTitleEditingSession() const { return _hasTitleEditingSession; }
    QColor backgroundColor() const;
    void setBackgroundColor(const QColor &color);

    LHImageBrowserViewWorkaroundFixDragAndDropTargetingBugsBiteMe *collectionView() const override;
    QString supplementaryElementKind() const override;

    void doRelayout();
    void prepareForReuse();
    void titleLabelAction();
    void controlTextDidEndEditing();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setTitleEditable(bool editable);

    QPointer<LHIBVKEditableTextField> _titleLabel;
    QString _title;
    QString _titlePriorToEdit;
    bool _hasTitleEditingSession = false;
    mutable QMutex m_backgroundMutex;
    QColor _backgroundColor;
};
