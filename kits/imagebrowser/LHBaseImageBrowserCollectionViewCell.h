// The parts of a grid cell and how they are laid out: a square image in a rounded container
// above a title of at most two lines, and a progress indicator over the image. The layout
// follows the cell's size and the title's line height; frames are kept top-down, converted
// once from the rules' bottom-up frames.
#pragma once

#include "lhimagebrowsercollectionviewkit_export.h"

#include "LHCollectionViewItem.h"
#include "LHImageBrowserCollectionViewCellTitleLabel.h"

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QRectF>
#include <QSizeF>

#include <memory>
#include <optional>

class LHIMAGEBROWSERCOLLECTIONVIEWKIT_EXPORT LHBaseImageBrowserCollectionViewCell
    : public LHCollectionViewItem
{
    Q_OBJECT

public:
    static constexpr qreal TitleLabelCornerRadius = 4.0;
    static constexpr qreal ContainerCornerRadius = 10.0;
    static constexpr qreal TitleGap = 4.0;
    static constexpr qreal ContainerWidthFraction = 0.9;
    static constexpr qreal ImageSideFraction = 0.8;
    static constexpr qreal MinimumTitleHeightWithTags = 17.0;

    // The rounded box behind the image; its fill shows selection and drop-target states.
    struct ContainerView
    {
        QRectF frame;
        QColor backgroundColor;
        qreal alphaValue = 1.0;
    };
    // The image, in the container's top-down coordinates; shows an image or an icon.
    struct ImageView
    {
        QRectF frame;
        QImage image;
        QIcon icon;
        qreal alphaValue = 1.0;
        QPixmap pixmap;
    };
    // Copy progress over the image, from 0 to 1.
    struct ProgressIndicator
    {
        QSizeF size {48, 8};
        QRectF frame;
        bool hidden = true;
        bool animating = false;
        double value = 0;
    };

    // `withInterface`: the parts a cell is normally made with (title, container, image and
    // progress indicator) are made and set up; without, the parts are connected one by one.
    explicit LHBaseImageBrowserCollectionViewCell(bool withInterface = true,
                                                  QObject *parent = nullptr);
    ~LHBaseImageBrowserCollectionViewCell() override;

    LHImageBrowserCollectionViewCellTitleLabel *titleLabel() const { return m_titleLabel.get(); }
    ContainerView *imageViewContainerView() const { return m_imageViewContainerView.get(); }
    ImageView *imageView() const { return m_imageView.get(); }
    ProgressIndicator *activityIndicator() const { return m_activityIndicator.get(); }
    void connectTitleLabel(std::unique_ptr<LHImageBrowserCollectionViewCellTitleLabel> label);
    void connectImageViewContainerView();
    void connectImageView();
    void connectActivityIndicator();

    // Set-up once the parts are there.
    virtual void viewDidLoad();
    void relayoutInterface();

    QFont font() const;
    void setFont(const QFont &font);
    // The appearance name the host gave; empty for none.
    QString appearance() const { return _appearance; }
    void setAppearance(const QString &appearanceName);
    QString effectiveAppearance() const;

    void setImage(const QImage &image);
    void setIcon(const QIcon &icon);
    void setImageViewAlphaValue(qreal alpha);
    void setContainerAlphaValue(qreal alpha);
    void setContainerBackgroundColor(const QColor &color);

    void paint(QPainter *painter) override;
    QString toolTipAtPoint(const QPointF &point) const override;
    // Frames of the parts in the cell's own top-down coordinates.
    QRectF imageFrameInCell() const;

protected:
    void viewFrameDidChange() override;
    void updateImagePixmap();

private:
    std::unique_ptr<LHImageBrowserCollectionViewCellTitleLabel> m_titleLabel;
    std::unique_ptr<ContainerView> m_imageViewContainerView;
    std::unique_ptr<ImageView> m_imageView;
    std::unique_ptr<ProgressIndicator> m_activityIndicator;
    QString _appearance;
};
