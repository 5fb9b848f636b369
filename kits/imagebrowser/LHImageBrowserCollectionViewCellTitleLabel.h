// The name under a grid cell's image: centred text of at most two lines, middle-truncated, on a
// rounded background in the selection colours when selected, after the dots of the file's tags.
// Drawn by its cell, it keeps its frame in the cell's (top-down) coordinates.
#pragma once

#include "lhimagebrowsercollectionviewkit_export.h"

#include "LHMultilineMiddleTruncateRenderer.h"

#include <QColor>
#include <QFont>
#include <QMutex>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QPainter;

class LHIMAGEBROWSERCOLLECTIONVIEWKIT_EXPORT LHImageBrowserCollectionViewCellTitleLabel
{
public:
    LHImageBrowserCollectionViewCellTitleLabel();

    // The system font at 13 points.
    static QFont defaultFont();

    QString text() const;
    void setText(const QString &text);
    QFont font() const { return _font; }
    void setFont(const QFont &font);
    bool selectedState() const { return _selectedState; }
    void setSelectedState(bool selected);
    QStringList finderTagNames() const { return _finderTagNames; }
    void setFinderTagNames(const QStringList &tagNames);
    qreal labelCornerRadius() const { return _labelCornerRadius; }
    void setLabelCornerRadius(qreal radius);
    // The label's own appearance name; empty means the light appearance.
    QString appearance() const { return m_appearance; }
    void setAppearance(const QString &appearanceName) { m_appearance = appearanceName; }
    // Rebuilds the text after the appearance changed.
    void setNeedsAttributedStringDisplay() { doBuildAttributedString(); }

    QColor backgroundColor() const;
    QColor textColor() const;
    bool isEffectivelyInDarkMode() const;
    qreal heightOfSingleLine() const;
    LHMultilineMiddleTruncateRenderer *textRenderer() { return _textRenderer.get(); }

    QSizeF sizeThatFits(const QSizeF &size);
    // Draws the label at its frame; the painter is in the owner's coordinates.
    void draw(QPainter *painter);

    // View state the owning cell lays out and draws.
    QRectF frame() const { return m_frame; }
    void setFrame(const QRectF &frame);
    bool isHidden() const { return m_hidden; }
    void setHidden(bool hidden);
    qreal alphaValue() const { return m_alphaValue; }
    void setAlphaValue(qreal alpha);
    // Set at each drawing: the full title when it is truncated, else empty.
    QString toolTip() const { return m_toolTip; }
    void removeToolTip() { m_toolTip.clear(); }

    // Called whenever the label needs to be drawn again.
    void setNeedsDisplayHandler(std::function<void()> handler)
    {
        m_needsDisplay = std::move(handler);
    }
    void setNeedsDisplay();

private:
    void doBuildAttributedString();

    mutable QMutex m_textMutex;
    QString _text;
    QFont _font;
    bool _selectedState = false;
    QStringList _finderTagNames;
    qreal _labelCornerRadius = 0;
    QString m_appearance;
    std::unique_ptr<LHMultilineMiddleTruncateRenderer> _textRenderer;

    QRectF m_frame;
    bool m_hidden = false;
    qreal m_alphaValue = 1.0;
    QString m_toolTip;
    std::function<void()> m_needsDisplay;
};
