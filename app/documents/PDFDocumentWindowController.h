// The PDF window: the page thumbnails beside the pages in a split view, and a toolbar to zoom,
// page, turn the current page (undoable), show the thumbnails and print. The window opens with the
// thumbnails hidden and the first page shown from its top.
#pragma once

#include "documents/BaseDocumentWindowController.h"

#include "documents/PDFThumbnailView.h"
#include "documents/PDFViewWithTouchBar.h"
#include "shell/ToggleToolbarItem.h"

#include <QObject>
#include <QPointer>

#include <memory>

class PDFNSDocument;
#include <QSplitter>
class QWidget;

// One undo record: a page and the rotation it had.
class PDFPagePageAndRotationInfo
{
public:
    static std::shared_ptr<PDFPagePageAndRotationInfo>
    pageRotationInfoWithPageAndRotation(int page, qint64 rotation);

    int page() const { return m_page; }
    qint64 rotation() const { return m_rotation; }

private:
    int m_page = 0;
    qint64 m_rotation = 0;
};

class PDFDocumentWindowController : public BaseDocumentWindowController
{
    Q_OBJECT

public:
    // Where the divider may go, from the left edge.
    static constexpr int MinimumSidebarWidth = 105;
    static constexpr int MaximumSidebarWidth = 305;
    static constexpr qreal ThumbnailSideFraction = 0.9;

    explicit PDFDocumentWindowController(QObject *parent = nullptr);
    ~PDFDocumentWindowController() override;

    PDFNSDocument *pdfNSDocument() const;

    QAction *zoomInToolbarItem() const { return m_zoomInToolbarItem; }
    QAction *zoomOutToolbarItem() const { return m_zoomOutToolbarItem; }
    QAction *rotateToolbarItem() const { return m_rotateToolbarItem; }
    QAction *pageUpToolbarItem() const { return m_pageUpToolbarItem; }
    QAction *pageDownToolbarItem() const { return m_pageDownToolbarItem; }
    // Checkable: its checked state is the item's active state.
    ToggleToolbarItem *thumbnailsToolbarItem() const { return m_thumbnailsToolbarItem; }
    QSplitter *mainSplitView() const { return m_mainSplitView; }
    PDFViewWithTouchBar *pdfView() const { return m_pdfView; }
    // Made when first wanted: a window opens with the thumbnails hidden.
    PDFThumbnailView *pdfThumbnailView() const;
    QWidget *thumbnailsPane() const { return m_thumbnailsPane; }

    void windowDidLoad() override;
    void documentWasReverted() override;
    bool validateToolbarItem(QAction *item) const override;
    void validatePDFToolbarItems();

    void pageUpAction();
    void pageDownAction();
    void rotateAction();
    void handlePageRotationUndo(const std::shared_ptr<PDFPagePageAndRotationInfo> &info);
    void printPDF();
    // The View menu's zoom commands, sent by name.
    Q_INVOKABLE void zoomIn();
    Q_INVOKABLE void zoomOut();
    void thumbnailsToolbarAction();
    void toggleSidebarVisibility();
    void hideSidebar();
    void showSidebar();
    bool isSidebarVisible() const;

protected:
    QMainWindow *makeWindow() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void registerRotationUndo(int page, qint64 rotation);
    // The thumbnails item's active state, shown as its checked state too.
    void setThumbnailsItemActive(bool active);
    void splitViewDidResizeSubviews();
    void bindDocument();
    PDFThumbnailView *makeThumbnailView();

    QPointer<QAction> m_zoomInToolbarItem;
    QPointer<QAction> m_zoomOutToolbarItem;
    QPointer<QAction> m_rotateToolbarItem;
    QPointer<QAction> m_pageUpToolbarItem;
    QPointer<QAction> m_pageDownToolbarItem;
    QPointer<ToggleToolbarItem> m_thumbnailsToolbarItem;
    QPointer<QSplitter> m_mainSplitView;
    QPointer<PDFViewWithTouchBar> m_pdfView;
    QPointer<PDFThumbnailView> m_pdfThumbnailView;
    QPointer<QWidget> m_thumbnailsPane;
    int m_sidebarWidth = 0;
    int m_thumbnailSide = 0;
};

Q_DECLARE_METATYPE(std::shared_ptr<PDFPagePageAndRotationInfo>)
