// The list's cells. A cell is a light object per visible cell: what the row shows (title, icon,
// tag dots, colours, frames) laid out in the cell's own coordinates, painted by the outline's item
// delegate. A real editor exists only while a title is renamed (the outline's line edit).
// The info rows show their label only: the kind as it is, dates shortened to fit their column,
// sizes as decimal byte counts. Main thread.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include "filemanager/display/DateFormatter.h"
#include "filemanager/model/LHFileURLImageBrowserItem.h"

#include "platform/runtime/NotificationCenter.h"

#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QMutex>
#include <QPalette>
#include <QRectF>
#include <QSizeF>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

// What the row of a cell tells it; adopted by every list cell.
class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHFileManagerListViewTableRowViewSubview
{
public:
    virtual ~LHFileManagerListViewTableRowViewSubview();
    virtual bool rowSelected() const = 0;
    virtual void setRowSelected(bool selected) = 0;
};

// A cell's text label: its text, font and colour, and its frame in the cell.
struct LHFILEMANAGERAPPLICATIONKIT_EXPORT LHListCellLabel
{
    QString text;
    QFont font;
    QColor textColor;
    QRectF frame;
    qreal alpha = 1.0;
    bool editable = false;
    QString toolTip;

    // The frame's size becomes the text's, with the small margins a text field keeps.
    void sizeToFit();
};

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHFileManagerListViewRow
    : public LHFileManagerListViewTableRowViewSubview
{
public:
    LHFileManagerListViewRow();
    ~LHFileManagerListViewRow() override;

    QSizeF size() const { return m_size; }
    // A resize lays the cell out again.
    void setSize(const QSizeF &size);

    LHListCellLabel &titleLabel() { return m_titleLabel; }
    const LHListCellLabel &titleLabel() const { return m_titleLabel; }
    QIcon image() const { return m_image; }
    void setImage(const QIcon &image) { m_image = image; }
    qreal imageAlpha() const { return m_imageAlpha; }
    void setImageAlpha(qreal alpha) { m_imageAlpha = alpha; }
    QRectF imageFrame() const { return m_imageFrame; }
    // Hidden while the file is copied in: the progress bar takes its place.
    bool imageHidden() const { return m_imageHidden; }
    QRectF tagsFrame() const { return m_tagsFrame; }
    // The dots of the tags shown; null without tags.
    QImage tagsImage() const { return m_tagsImage; }

    // The copy progress bar: shown while the represented file is being copied in.
    bool progressHidden() const { return m_progressHidden; }
    bool progressAnimating() const { return m_progressAnimating; }
    double progressValue() const { return m_progressValue; }
    QRectF progressFrame() const { return m_progressFrame; }
    static constexpr qreal ProgressBarHeight = 6.0;
    static constexpr qreal CopyingTitleAlpha = 0.4;
    // Start and stop following an item's copy progress; null is ignored.
    void doBindCurrentItemValueCopyProgressValue(const LHFileURLImageBrowserItemPtr &item);
    void unbindItemValueCopyProgressBinding(const LHFileURLImageBrowserItemPtr &item);
    // Shows the copy state for a progress from 0 to 1 (1 and above: copied).
    void copyFileProgressValueDidChange(double value);
    // Called when what the cell shows changed outside a paint (copy progress), so that its view
    // redraws it.
    void setNeedsDisplayHandler(std::function<void()> handler)
    {
        m_needsDisplay = std::move(handler);
    }

    LHFileURLImageBrowserItemPtr representedItem() const { return m_representedItem; }
    void setRepresentedItem(const LHFileURLImageBrowserItemPtr &item);
    QStringList finderTagNames() const { return m_finderTagNames; }
    void setFinderTagNames(const QStringList &names);
    QFont font() const { return m_titleLabel.font; }
    void setFont(const QFont &font);

    bool rowSelected() const override;
    void setRowSelected(bool selected) override;
    // Whether the list has the keyboard in an active window: selected text is then white.
    bool emphasized() const { return m_emphasized; }
    void setEmphasized(bool emphasized) { m_emphasized = emphasized; }
    virtual QColor textColorForNormalState() const;
    // The palette's highlighted text while the list has the keyboard, the normal colour otherwise.
    virtual QColor textColorForSelectedState() const;
    // The colours of the list the cell is painted in (the application's until set).
    const QPalette &palette() const { return m_palette; }
    void setPalette(const QPalette &palette);

    virtual void prepareForReuse();
    virtual void doRelayout();
    // Whether the title can be renamed in place.
    virtual bool supportsTitleLabelEditing() const { return true; }

protected:
    void recolorTitle();

    mutable QMutex m_lock;

private:
    void copyProgressNotice(const LHFileURLImageBrowserItem *item);
    void unbindAll();

    QSizeF m_size;
    LHListCellLabel m_titleLabel;
    QIcon m_image;
    qreal m_imageAlpha = 1.0;
    bool m_imageHidden = false;
    QRectF m_imageFrame;
    QRectF m_tagsFrame;
    QImage m_tagsImage;
    bool m_progressHidden = true;
    bool m_progressAnimating = false;
    double m_progressValue = 0.0;
    QRectF m_progressFrame;
    // Items whose copy progress this cell follows, with their observations.
    QList<std::pair<LHFileURLImageBrowserItemPtr, platform::ObserverToken>>
        m_boundCopyProgressObjects;
    std::function<void()> m_needsDisplay;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    LHFileURLImageBrowserItemPtr m_representedItem;
    QStringList m_finderTagNames;
    bool m_rowSelected = false;
    bool m_emphasized = true;
    QPalette m_palette;
};

// The kind column's cell and the base of the other info rows: the label fills the cell.
class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHFileManagerListViewInfoRow
    : public LHFileManagerListViewRow
{
public:
    LHFileManagerListViewInfoRow();

    QColor textColorForNormalState() const override;
    void prepareForReuse() override;
    void doRelayout() override;
    bool supportsTitleLabelEditing() const override { return false; }
};

// A date shared by the cache and the cells; the same object is not formatted twice.
using LHDisplayDate = std::shared_ptr<const QDateTime>;

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHFileManagerListViewDisplayDateInfoRow
    : public LHFileManagerListViewInfoRow
{
public:
    LHFileManagerListViewDisplayDateInfoRow();

    const DateFormatter &dateFormatter() const { return m_dateFormatter; }
    LHDisplayDate displayDate() const;
    void setDisplayDate(const LHDisplayDate &date);

    void prepareForReuse() override;
    void doRelayout() override;

    void formateDateInformationLabelsWithDateStyle(DateFormatter::Style dateStyle,
                                                   DateFormatter::Style timeStyle);
    void shortenFormatterAndUpdateLabels();
    void attemptToLengthenFormatterAndUpdateLabels();
    bool doDateDisplayLabelsFit() const;

private:
    void doSetUpOnInit();
    void centreLabel();
    QString formattedDate() const;

    DateFormatter m_dateFormatter;
    LHDisplayDate m_displayDate;
};

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHFileManagerListViewFileSizeInfoRow
    : public LHFileManagerListViewInfoRow
{
public:
    LHFileManagerListViewFileSizeInfoRow();

    std::optional<quint64> fileSizeInBytes() const;
    void setFileSizeInBytes(std::optional<quint64> size);
    void prepareForReuse() override;

    // Decimal units, as the platform's file byte counts are written.
    static QString byteCountString(quint64 bytes);

private:
    void setUpOnInit();

    std::optional<quint64> m_fileSizeInBytes;
};
