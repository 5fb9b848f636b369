// The widget the toolbar places for each item: the client's widget (the icon) with a label under
// it, showing or hiding either for the toolbar's display mode. Not flipped: its layout speaks of
// y from the bottom edge.
#pragma once

#include "lhviewbasedtoolbarkit_export.h"

#include <QPointer>
#include <QSizeF>
#include <QWidget>

#include <memory>

#include "LHVBTKLabel.h"

class LHVIEWBASEDTOOLBARKIT_EXPORT LHViewBasedToolbarItemWrapperView : public QWidget
{
    Q_OBJECT

public:
    // A null `view` gives no icon; a null `label` no label (an empty one is a label).
    LHViewBasedToolbarItemWrapperView(QWidget *view, const QString &label, const QSizeF &minSize,
                                      const QSizeF &maxSize);
    LHViewBasedToolbarItemWrapperView(QWidget *view, const QString &label);
    ~LHViewBasedToolbarItemWrapperView() override;

    bool hideLabel() const;
    // Lays the wrapper out at once.
    void setHideLabel(bool hide);
    bool hideIcon() const;
    // Takes effect at the next layout.
    void setHideIcon(bool hide);

    QSizeF preferredSizeForFittingContent() const;
    void _doLayout();

    bool spaceItemShouldDrawOutlineOnBoundingBox() const
    {
        return _spaceItemShouldDrawOutlineOnBoundingBox;
    }
    void setSpaceItemShouldDrawOutlineOnBoundingBox(bool draw);

    QWidget *iconView() const { return _iconView; }
    LHVBTKLabel *label() const { return _label; }
    QSizeF minSize() const { return _minSize; }
    QSizeF maxSize() const { return _maxSize; }
    bool hasMinMaxSize() const { return _hasMinMaxSize; }
    QSizeF originalViewSizeIfMinMaxSizeOn() const { return _originalViewSizeIfMinMaxSizeOn; }

    // Both sizes have no zero component and they differ.
    static bool isMinMaxSize(const QSizeF &minSize, const QSizeF &maxSize);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    std::unique_ptr<LHVBTKLabel> _measuringLabel;
    bool _spaceItemShouldDrawOutlineOnBoundingBox = false;
    bool _hasMinMaxSize = false;
    QPointer<QWidget> _iconView;
    QPointer<LHVBTKLabel> _label;
    QSizeF _minSize;
    QSizeF _maxSize;
    QSizeF _originalViewSizeIfMinMaxSizeOn;
};
