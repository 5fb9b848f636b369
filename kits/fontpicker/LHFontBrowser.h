// A column browser for a two-level tree shown in lists side by side: the root's children in the
// first column, the children of the row chosen there in the next, and a preview of a chosen leaf
// after the last list. Every change of a column's selection, the user's or the program's, is
// first offered to the delegate, which may answer another selection; columns take the widths the
// delegate gives them. Main thread only.
#pragma once

#include "LHFontBrowserItem.h"
#include "lhfontpickerkit_export.h"
#include "platform/runtime/IndexSet.h"
#include "platform/runtime/WeakInterface.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>

class LHFontBrowser;
class LHFontBrowserColumnModel;
class QLabel;
class QListView;
class QScrollArea;

class LHFONTPICKERKIT_EXPORT LHFontBrowserDelegate
{
public:
    virtual ~LHFontBrowserDelegate();

    // The data: a null item is the root.
    virtual qint64 browserNumberOfChildrenOfItem(LHFontBrowser *browser,
                                                 const LHFontBrowserItemPtr &item) = 0;
    virtual LHFontBrowserItemPtr browserChildOfItem(LHFontBrowser *browser, qint64 index,
                                                    const LHFontBrowserItemPtr &item) = 0;
    virtual bool browserIsLeafItem(LHFontBrowser *browser, const LHFontBrowserItemPtr &item) = 0;
    virtual QString browserObjectValueForItem(LHFontBrowser *browser,
                                              const LHFontBrowserItemPtr &item) = 0;
    // What typing a few letters in a column matches against.
    virtual QString browserTypeSelectStringForRowInColumn(LHFontBrowser *browser, qint64 row,
                                                          int column) = 0;
    virtual QString browserTitleOfColumn(LHFontBrowser *browser, int column) = 0;
    // The width of a column, asked whenever the browser lays its columns out.
    virtual qreal browserShouldSizeColumnForUserResizeToWidth(LHFontBrowser *browser, int column,
                                                              bool forUserResize,
                                                              qreal suggestedWidth) = 0;
    // The widget shown beside the lists for a chosen leaf, or none; the browser owns it.
    virtual std::unique_ptr<QWidget>
    browserPreviewViewControllerForLeafItem(LHFontBrowser *browser,
                                            const LHFontBrowserItemPtr &item) = 0;
    // The selection a column takes in place of `proposedSelection`.
    virtual platform::IndexSet browserSelectionIndexesForProposedSelectionInColumn(
        LHFontBrowser *browser, const platform::IndexSet &proposedSelection, int column) = 0;
    // The last list column changed from `oldLastColumn` to `column`.
    virtual void browserDidChangeLastColumnToColumn(LHFontBrowser *browser, int oldLastColumn,
                                                    int column) = 0;
};

class LHFONTPICKERKIT_EXPORT LHFontBrowser : public QWidget
{
    Q_OBJECT

public:
    explicit LHFontBrowser(QWidget *parent = nullptr);
    ~LHFontBrowser() override;

    LHFontBrowserDelegate *delegate() const { return m_delegate.get(); }
    void setDelegate(LHFontBrowserDelegate *delegate);

    // Shows the root's children in the first column, with nothing chosen.
    void loadColumnZero();

    // The index of the last list column (0 while nothing is chosen in the first).
    int lastColumn() const { return m_lastColumn; }
    int numberOfListColumns() const { return int(m_columns.size()); }

    // -1 when nothing is selected in that column, or there is no such column.
    qint64 selectedRowInColumn(int column) const;
    LHFontBrowserItemPtr itemAtRowInColumn(qint64 row, int column) const;
    // Offers the one row to the delegate and selects what it answers; -1 offers nothing.
    void selectRowInColumn(qint64 row, int column);

    // Columns after the last list: the preview, when one shows.
    QWidget *previewView() const { return m_previewView.get(); }
    QListView *listViewOfColumn(int column) const;
    QString displayedTitleOfColumn(int column) const;
    int widthOfColumn(int column) const;

    bool takesTitleFromPreviousColumn() const { return m_takesTitleFromPreviousColumn; }
    void setTakesTitleFromPreviousColumn(bool takes);
    bool allowsEmptySelection() const { return m_allowsEmptySelection; }
    void setAllowsEmptySelection(bool allows) { m_allowsEmptySelection = allows; }

Q_SIGNALS:
    // A column's selection changed and the columns after it follow it.
    void selectionDidChange();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Column
    {
        QWidget *box = nullptr;
        QLabel *title = nullptr;
        QListView *list = nullptr;
        LHFontBrowserColumnModel *model = nullptr;
        LHFontBrowserItemPtr parentItem;
        // The row the browser last settled on, to tell the user's changes from its own.
        qint64 selectedRow = -1;
    };

    void addListColumn(const LHFontBrowserItemPtr &parentItem);
    void removeColumnsAfter(int column);
    void showPreviewFor(const LHFontBrowserItemPtr &item);
    platform::IndexSet selectionOfColumn(int column) const;
    void setSelectionOfColumn(int column, const platform::IndexSet &selection);
    void offerSelection(int column, platform::IndexSet proposed, bool fromUser);
    void columnSelectionDidChange(int column);
    void relayoutColumns();
    QString titleForColumn(int column) const;

    platform::WeakInterface<LHFontBrowserDelegate> m_delegate;
    QScrollArea *m_scrollArea = nullptr;
    QWidget *m_strip = nullptr;
    QList<Column> m_columns;
    QWidget *m_previewBox = nullptr;
    QLabel *m_previewTitle = nullptr;
    std::unique_ptr<QWidget> m_previewView;
    int m_lastColumn = 0;
    bool m_takesTitleFromPreviousColumn = true;
    bool m_allowsEmptySelection = true;
    // Set while the browser changes a list's selection itself.
    bool m_applyingSelection = false;
};
