// The rows of the column browser: a 16-point icon, the file's tag dots and its name, or, while
// the file is being copied in, a dimmed name and a small progress bar. The cell also prepares
// renaming in place: it announces its editor and selects the name without its extension.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include "filemanager/model/LHFileURLImageBrowserItem.h"

#include "platform/runtime/NotificationCenter.h"

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <utility>
#include <vector>

class QLineEdit;
class QPainter;
class QWidget;

// Posted by a cell, with the cell as object, when it sets up its rename editor.
LHFILEMANAGERAPPLICATIONKIT_EXPORT extern const char
    LHFileSystemBrowserCellSetUpFieldEditorAttributesNotification[];

class LHFILEMANAGERAPPLICATIONKIT_EXPORT BaseFileSystemBrowserCell
{
public:
    static constexpr qreal IconInset = 4;
    static constexpr qreal IconSize = 16;
    static constexpr qreal TitleInset = 22;
    static constexpr qreal CellHeight = 20;
    static constexpr qreal IconTagGap = 4;
    static constexpr qreal TagTitleGap = 2;
    static constexpr qreal ProgressBarWidth = 60;
    static constexpr qreal ProgressBarHeight = 6;
    static constexpr qreal LabelTintOpacity = 0.2;

    BaseFileSystemBrowserCell();
    virtual ~BaseFileSystemBrowserCell();
    BaseFileSystemBrowserCell(const BaseFileSystemBrowserCell &) = delete;
    BaseFileSystemBrowserCell &operator=(const BaseFileSystemBrowserCell &) = delete;

    QImage image() const { return m_image; }
    void setImage(const QImage &image) { m_image = image; }
    QColor labelBackgroundColor() const { return m_labelBackgroundColor; }
    void setLabelBackgroundColor(const QColor &color) { m_labelBackgroundColor = color; }
    QImage tagImage() const { return m_tagImage; }
    void setTagImage(const QImage &image) { m_tagImage = image; }
    double alphaValueForIconImage() const { return m_alphaValueForIconImage; }
    void setAlphaValueForIconImage(double alpha) { m_alphaValueForIconImage = alpha; }
    LHFileURLImageBrowserItemPtr itemValue() const { return m_itemValue; }
    void setItemValue(const LHFileURLImageBrowserItemPtr &item) { m_itemValue = item; }
    // The items whose copy progress the cell follows.
    LHFileURLImageBrowserItemArray boundObjects() const;

    // The platform cell's own state.
    QString stringValue() const { return m_stringValue; }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted) { m_highlighted = highlighted; }
    // No font set means the control view's font.
    QFont font() const;
    bool hasFont() const { return m_hasFont; }
    void setFont(const QFont &font);
    QWidget *controlView() const { return m_controlView; }
    // The context menu of the row; null for none.
    QMenu *menu() const { return m_menu; }
    void setMenu(QMenu *menu) { m_menu = menu; }
    void setControlView(QWidget *view) { m_controlView = view; }

    // A copy with the image, tint, tag image and icon alpha, following no item.
    void copyDisplayStateTo(BaseFileSystemBrowserCell &other) const;

    static QRectF imageRectForBounds(const QRectF &bounds);
    static QRectF titleRectForBounds(const QRectF &bounds);
    QSizeF cellSizeForBounds(const QRectF &bounds) const;

    // A dark window background; the text colours follow it.
    bool isEffectivelyInDarkMode() const;
    // The title's colour for the current look (selected or not, window active or not).
    QColor textColor() const;

    // The expansion tip of a cut title: the name alone, as plain text.
    void drawWithExpansionFrame(QPainter *painter, const QRectF &frame) const;
    // The title alone, cut at the tail, in the text colour (dimmed when disabled).
    void drawTitleInteriorWithFrame(QPainter *painter, const QRectF &frame) const;

    void doBindCurrentItemValueCopyProgressValue(const LHFileURLImageBrowserItemPtr &item);
    void unbindItemValueCopyProgressBinding(const LHFileURLImageBrowserItemPtr &item);
    virtual void copyFileProgressValueDidChange(double progress);

    static QImage createDragImageRepresentationWithIcon(const QImage &icon, const QString &title,
                                                        const QSize &suggestedSize);
    static QImage createDragImageRepresentationForFileURL(const QUrl &url,
                                                          const QSize &suggestedSize);
    static QImage createDragImageRepresentationForFileType(const QString &mimeType,
                                                           const QSize &suggestedSize);
    // The icon of a document of no known type.
    static QIcon genericDocumentIcon();

protected:
    void setPlatformStringValue(const QString &value) { m_stringValue = value; }

private:
    void progressNotice(const void *object);

    QImage m_image;
    QColor m_labelBackgroundColor;
    QImage m_tagImage;
    double m_alphaValueForIconImage = 1.0;
    std::vector<std::pair<LHFileURLImageBrowserItemPtr, platform::ObserverToken>> m_boundObjects;
    LHFileURLImageBrowserItemPtr m_itemValue;
    QString m_stringValue;
    bool m_enabled = true;
    bool m_highlighted = false;
    QFont m_font;
    bool m_hasFont = false;
    QPointer<QWidget> m_controlView;
    QPointer<QMenu> m_menu;
};

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHFileSystemBrowserCell : public BaseFileSystemBrowserCell
{
public:
    // An item shows its name (dimmed, with a bar, while it is copied in); a string shows as is.
    void setObjectValue(const LHFileURLImageBrowserItemPtr &item);
    void setObjectValue(const QString &string);

    void copyFileProgressValueDidChange(double progress) override;
    double currentCopyProgress() const { return m_currentCopyProgress; }
    bool wantsProgressBar() const { return m_wantsProgressBar; }
    void setWantsProgressBar(bool wants) { m_wantsProgressBar = wants; }

    // The editor takes the cell's font (13-point system font without one); then the cell
    // announces it.
    QLineEdit *setUpFieldEditorAttributes(QLineEdit *editor);
    // The part of the title to select when renaming starts: the name without a known
    // extension; otherwise the asked-for range.
    std::pair<int, int> selectionForRename(int start, int length) const;
    // Puts the title into the editor and selects the part selectionForRename() gives.
    void selectWithEditor(QLineEdit *editor, int start, int length) const;

    void drawInteriorWithFrame(QPainter *painter, const QRectF &cellFrame) const;

    // Where drawInteriorWithFrame() puts its parts (for a frame, in the same coordinates).
    struct Layout
    {
        QRectF icon;
        QRectF tag; // empty when no tag dots are drawn
        QRectF progress; // empty when no bar is drawn
        QRectF text;
    };
    Layout layoutForFrame(const QRectF &cellFrame) const;
    // The drawn size of a tag image for `targetHeight`: taller images scale down keeping their
    // aspect; others keep the width rule of the cell.
    static QSizeF tagImageDrawSize(const QSizeF &imageSize, qreal targetHeight);

private:
    double m_currentCopyProgress = 0;
    bool m_wantsProgressBar = false;
};

class LHFILEMANAGERAPPLICATIONKIT_EXPORT BrowserCellProgressBarBezierPath
{
public:
    static BrowserCellProgressBarBezierPath progressBarBezierPath() { return {}; }
    static QColor trackStrokeColor();
    // A grey rounded track and a white fill of |progress| of its width, at most all of it.
    void drawInRect(QPainter *painter, const QRectF &rect, double progress) const;
};
