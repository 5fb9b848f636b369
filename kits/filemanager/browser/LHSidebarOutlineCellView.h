// The data cell of a sidebar row: where its icon, label and optional eject button go for a given
// size, the right-click highlight of its row, and how it paints. The outline's item delegate
// keeps one and sets it up for each row it paints; the drag image of a row is drawn from one too.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include "imagebrowser/LHDraggingImageComponent.h"

#include <QColor>
#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QRectF>
#include <QString>
#include <QUrl>

#include <optional>

class QPainter;
class QPalette;

inline constexpr const char *LHSidebarEjectButtonImageRegular = "EjectButtonImageRegular";
inline constexpr const char *LHSidebarEjectButtonImageHover = "EjectButtonImageHover";

// The eject button's images, by name: regular and under the pointer.
// The first of `names` the icon theme has, for a sidebar row: its symbolic form, a mask drawn in
// the row's text colour, where the theme has one; else the full-colour icon as it is (a colour
// icon used as a mask fills its whole opaque area, a solid block). Null when none is found.
LHFILEMANAGERAPPLICATIONKIT_EXPORT QIcon lhfmk_sidebarThemeIcon(const QStringList &names);
LHFILEMANAGERAPPLICATIONKIT_EXPORT QPixmap lhfmk_sidebarEjectButtonImage(const QString &name,
                                                                         const QColor &color);

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHSidebarOutlineCellView
{
public:
    static constexpr qreal EjectButtonSide = 19;
    static constexpr qreal LabelHeight = 17;
    static constexpr qreal IconLabelGap = 5;

    struct EjectButton
    {
        QRectF frame;
        bool hidden = false;
        bool enabled = true;
        bool hovered = false;
    };

    explicit LHSidebarOutlineCellView(const QRectF &frame = QRectF(0, 0, 100, 22));

    QRectF frame() const { return m_frame; }
    // Lays the cell out again for its new size.
    void setFrame(const QRectF &frame);
    QRectF iconFrame() const { return m_iconFrame; }
    void setIconFrame(const QRectF &frame) { m_iconFrame = frame; }
    QRectF labelFrame() const { return m_labelFrame; }
    void setLabelFrame(const QRectF &frame) { m_labelFrame = frame; }

    QString title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }
    QIcon icon() const { return m_icon; }
    void setIcon(const QIcon &icon) { m_icon = icon; }
    qreal alphaValue() const { return m_alpha; }
    void setAlphaValue(qreal alpha) { m_alpha = alpha; }

    bool hasEjectButton() const { return m_ejectButton.has_value(); }
    std::optional<EjectButton> ejectButton() const { return m_ejectButton; }
    void setEjectButtonEnabled(bool enabled);
    void setEjectButtonHovered(bool hovered);
    // Makes the button when the cell has none and lays the cell out.
    void attachEjectButton();
    // Ready for another row: no button until one is attached again, no highlight.
    void prepareForReuse();

    bool highlightRightClicked() const { return m_highlightRightClicked; }
    void setHighlightRightClicked(bool flag) { m_highlightRightClicked = flag; }

    void _doLayoutInterface();

    // Paints the cell at its frame; `textColor` is the label's.
    void paint(QPainter *painter, const QColor &textColor) const;

    // The image of a sidebar row for `url` when it is dragged: a cell at least 96 × 22 drawn with
    // the item's icon and name; empty when not even an icon can be had.
    static QList<LHDraggingImageComponent>
    createCellViewDragComponentsForURL(const QUrl &url, const QSizeF &prefSize,
                                       const QString &appearanceName);

private:
    QRectF m_frame;
    QRectF m_iconFrame {3, 2, 17, 17};
    QRectF m_labelFrame {25, 3, 5, LabelHeight};
    QString m_title;
    QIcon m_icon;
    qreal m_alpha = 1.0;
    std::optional<EjectButton> m_ejectButton;
    bool m_highlightRightClicked = false;
};
