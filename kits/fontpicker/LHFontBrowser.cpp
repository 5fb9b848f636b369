/*
 * Routes selection changes, the user's and the program's, through one path: offerSelection asks
 * the delegate, setSelectionOfColumn applies the answer to the list, and columnSelectionDidChange
 * rebuilds what stands to the right when the settled row differs. Each list has its own
 * LHFontBrowserColumnModel, which holds just its parent item and asks the delegate for counts,
 * items and text. m_applyingSelection keeps the browser's own changes from being offered again as
 * the user's. The delegate has to be set before loadColumnZero builds the first list.
 * relayoutColumns places the lists and the preview side by side on one strip in a scroll area and
 * refreshes their titles.
 */
#include "LHFontBrowser.h"

#include <QAbstractListModel>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QResizeEvent>
#include <QScrollArea>

// One list column: the children of its parent item, as the delegate tells them. Typing a few
// letters matches the delegate's type-select strings.
class LHFontBrowserColumnModel : public QAbstractListModel
{
public:
    LHFontBrowserColumnModel(LHFontBrowser *browser, int column, QObject *parent)
        : QAbstractListModel(parent)
        , m_browser(browser)
        , m_column(column)
    { }

    static constexpr int TypeSelectRole = Qt::UserRole + 1;

    // Null stands for the root, so the first column keeps it null and a later one holds the item
    // chosen to its left.
    LHFontBrowserItemPtr parentItem;

    int rowCount(const QModelIndex &parent = {}) const override
    {
        LHFontBrowserDelegate *delegate = m_browser->delegate();
        if (parent.isValid() || !delegate)
            return 0;
        // Asked afresh on each call, not cached, so the delegate's count must not change between
        // two resets of the model; a negative answer counts as no rows.
        return int(qMax<qint64>(0, delegate->browserNumberOfChildrenOfItem(m_browser, parentItem)));
    }

    LHFontBrowserItemPtr itemAtRow(qint64 row) const
    {
        LHFontBrowserDelegate *delegate = m_browser->delegate();
        if (!delegate || row < 0 || row >= rowCount())
            return nullptr;
        return delegate->browserChildOfItem(m_browser, row, parentItem);
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        LHFontBrowserDelegate *delegate = m_browser->delegate();
        if (!delegate || !index.isValid())
            return {};
        if (role == Qt::DisplayRole)
            return delegate->browserObjectValueForItem(m_browser, itemAtRow(index.row()));
        if (role == TypeSelectRole)
            return delegate->browserTypeSelectStringForRowInColumn(m_browser, index.row(),
                                                                   m_column);
        return {};
    }

    QModelIndexList match(const QModelIndex &start, int role, const QVariant &value, int hits,
                          Qt::MatchFlags flags) const override
    {
        // The views' keyboard search asks for the display text; the type-select text answers.
        return QAbstractListModel::match(start, role == Qt::DisplayRole ? TypeSelectRole : role,
                                         value, hits, flags);
    }

    void reset(const LHFontBrowserItemPtr &item)
    {
        beginResetModel();
        parentItem = item;
        endResetModel();
    }

private:
    LHFontBrowser *m_browser;
    int m_column;
};

LHFontBrowserDelegate::~LHFontBrowserDelegate() = default;

LHFontBrowser::LHFontBrowser(QWidget *parent)
    : QWidget(parent)
    , m_scrollArea(new QScrollArea(this))
    , m_strip(new QWidget)
{
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The strip keeps the size relayoutColumns gives it, and one wider than the viewport scrolls
    // sideways; rows scroll inside their own lists.
    m_scrollArea->setWidgetResizable(false);
    m_scrollArea->setWidget(m_strip);
    m_scrollArea->viewport()->installEventFilter(this);
}

LHFontBrowser::~LHFontBrowser()
{
    // The lists go before the rest of the widget: none of them may report a selection to a
    // browser that is half gone.
    removeColumnsAfter(-1);
}

void LHFontBrowser::setDelegate(LHFontBrowserDelegate *delegate)
{
    // Swaps the delegate only: columns already built are neither reset nor laid out, so
    // loadColumnZero has to follow.
    m_delegate.reset(delegate);
}

void LHFontBrowser::loadColumnZero()
{
    // -1 leaves no list at all. The delegate is not told that the old selection is gone;
    // m_lastColumn is set back below, so the next item chosen counts as a change from column 0 to
    // 1.
    removeColumnsAfter(-1);
    addListColumn(nullptr);
    m_lastColumn = 0;
    relayoutColumns();
}

void LHFontBrowser::setTakesTitleFromPreviousColumn(bool takes)
{
    m_takesTitleFromPreviousColumn = takes;
    relayoutColumns();
}

qint64 LHFontBrowser::selectedRowInColumn(int column) const
{
    const platform::IndexSet selection = selectionOfColumn(column);
    return selection.isEmpty() ? -1 : selection.firstIndex();
}

LHFontBrowserItemPtr LHFontBrowser::itemAtRowInColumn(qint64 row, int column) const
{
    if (column < 0 || column >= m_columns.size())
        return nullptr;
    return m_columns[column].model->itemAtRow(row);
}

void LHFontBrowser::selectRowInColumn(qint64 row, int column)
{
    if (column < 0 || column >= m_columns.size())
        return;
    // A negative row becomes an empty proposal. With fromUser false the rule against empty
    // selections does not apply, though the delegate may still answer with a row.
    offerSelection(column, row >= 0 ? platform::IndexSet(row) : platform::IndexSet(), false);
}

QListView *LHFontBrowser::listViewOfColumn(int column) const
{
    return column >= 0 && column < m_columns.size() ? m_columns[column].list : nullptr;
}

QString LHFontBrowser::displayedTitleOfColumn(int column) const
{
    if (column >= 0 && column < m_columns.size())
        return m_columns[column].title->text();
    // The preview counts as the column right after the lists: with two lists it is column 2.
    if (column == m_columns.size() && m_previewTitle)
        return m_previewTitle->text();
    return {};
}

int LHFontBrowser::widthOfColumn(int column) const
{
    if (column >= 0 && column < m_columns.size())
        return m_columns[column].box->width();
    if (column == m_columns.size() && m_previewBox)
        return m_previewBox->width();
    return 0;
}

void LHFontBrowser::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayoutColumns();
}

void LHFontBrowser::addListColumn(const LHFontBrowserItemPtr &parentItem)
{
    // The index is the list count before the new column joins. The lambda below keeps it, which
    // holds because columns come and go only at the end.
    const int index = int(m_columns.size());
    Column column;
    column.box = new QWidget(m_strip);
    column.title = new QLabel(column.box);
    column.title->setAlignment(Qt::AlignCenter);
    column.list = new QListView(column.box);
    column.list->setSelectionMode(QAbstractItemView::SingleSelection);
    column.list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    column.list->setUniformItemSizes(true);
    column.model = new LHFontBrowserColumnModel(this, index, column.list);
    column.model->reset(parentItem);
    column.parentItem = parentItem;
    column.list->setModel(column.model);
    // setModel gives the list a new selection model, so the connection has to come after it.
    connect(column.list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this, index] {
                if (m_applyingSelection)
                    return;
                offerSelection(index, selectionOfColumn(index), true);
            });
    column.box->show();
    m_columns.append(column);
}

void LHFontBrowser::removeColumnsAfter(int column)
{
    // The preview widget is owned by m_previewView and is also a child of the box. It has to go
    // first: deleting the box would delete it too, and m_previewView would then delete it a second
    // time.
    m_previewView.reset();
    delete m_previewBox;
    m_previewBox = nullptr;
    m_previewTitle = nullptr;
    // With column 0, two lists shrink to one. A list that is just reporting a user's choice
    // survives, because only the lists to its right are removed.
    while (m_columns.size() > column + 1) {
        const Column gone = m_columns.takeLast();
        gone.list->selectionModel()->disconnect(this);
        // The box owns the title and the list, and the list owns its model, so this frees the
        // whole column.
        delete gone.box;
    }
}

void LHFontBrowser::showPreviewFor(const LHFontBrowserItemPtr &item)
{
    LHFontBrowserDelegate *delegate = m_delegate.get();
    std::unique_ptr<QWidget> preview =
        delegate ? delegate->browserPreviewViewControllerForLeafItem(this, item) : nullptr;
    // Without a widget m_previewBox stays null, and the layout then counts no preview column.
    if (!preview)
        return;
    m_previewBox = new QWidget(m_strip);
    m_previewTitle = new QLabel(m_previewBox);
    m_previewTitle->setAlignment(Qt::AlignCenter);
    preview->setParent(m_previewBox);
    m_previewView = std::move(preview);
    m_previewView->show();
    m_previewBox->show();
}

platform::IndexSet LHFontBrowser::selectionOfColumn(int column) const
{
    if (column < 0 || column >= m_columns.size())
        return {};
    QList<qint64> rows;
    for (const QModelIndex &index : m_columns[column].list->selectionModel()->selectedRows())
        rows.append(index.row());
    return platform::IndexSet(rows);
}

void LHFontBrowser::setSelectionOfColumn(int column, const platform::IndexSet &selection)
{
    const Column &target = m_columns[column];
    // The earlier value is put back rather than false, so a nested call cannot lift the guard of
    // an outer one.
    const bool wasApplying = m_applyingSelection;
    m_applyingSelection = true;
    // One row at most: the lists choose one item at a time.
    const qint64 row = selection.isEmpty() ? -1 : selection.firstIndex();
    const QModelIndex index =
        row >= 0 && row < target.model->rowCount() ? target.model->index(int(row)) : QModelIndex();
    if (index.isValid()) {
        target.list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        target.list->scrollTo(index);
    } else {
        target.list->selectionModel()->clear();
    }
    m_applyingSelection = wasApplying;
}

void LHFontBrowser::offerSelection(int column, platform::IndexSet proposed, bool fromUser)
{
    if (column < 0 || column >= m_columns.size())
        return;
    const qint64 rowBefore = m_columns[column].selectedRow;
    // A user's attempt to clear the list turns back into the row held before: an empty proposal
    // over row 3 becomes row 3. A list that had no row still proposes an empty selection.
    if (fromUser && !m_allowsEmptySelection && proposed.isEmpty() && rowBefore >= 0)
        proposed = platform::IndexSet(rowBefore);
    LHFontBrowserDelegate *delegate = m_delegate.get();
    platform::IndexSet answer = delegate
        ? delegate->browserSelectionIndexesForProposedSelectionInColumn(this, proposed, column)
        : proposed;
    // The delegate may have changed the columns meanwhile.
    if (column >= m_columns.size())
        return;
    setSelectionOfColumn(column, answer);
    const qint64 rowAfter = selectedRowInColumn(column);
    m_columns[column].selectedRow = rowAfter;
    // Settled rows are compared, so when the delegate answers with the old row, the columns to the
    // right and the preview stay untouched.
    if (rowAfter != rowBefore)
        columnSelectionDidChange(column);
}

void LHFontBrowser::columnSelectionDidChange(int column)
{
    removeColumnsAfter(column);
    const qint64 row = selectedRowInColumn(column);
    LHFontBrowserDelegate *delegate = m_delegate.get();
    const LHFontBrowserItemPtr item = itemAtRowInColumn(row, column);
    if (item && delegate) {
        if (delegate->browserIsLeafItem(this, item))
            showPreviewFor(item);
        else
            addListColumn(item);
    }
    relayoutColumns();
    // The column that came or changed is the one the user looks at.
    if (QWidget *shown = m_previewBox ? m_previewBox : m_columns.last().box)
        m_scrollArea->ensureWidgetVisible(shown, 0, 0);
    const int newLastColumn = int(m_columns.size()) - 1;
    if (newLastColumn != m_lastColumn) {
        const int oldLastColumn = m_lastColumn;
        // Stored before the delegate hears of it: the delegate may select a row in the new column,
        // which runs this method again, and that inner run must find no further change to report.
        m_lastColumn = newLastColumn;
        if (delegate)
            delegate->browserDidChangeLastColumnToColumn(this, oldLastColumn, newLastColumn);
    }
    // A column that came to be is offered an empty selection unless its arrival chose a row.
    if (newLastColumn > column && newLastColumn < m_columns.size() &&
        selectionOfColumn(newLastColumn).isEmpty())
        offerSelection(newLastColumn, {}, false);
    // Nested offers emit on their own, so choosing one item can send this signal twice: first for
    // the column that appeared, then for this one.
    Q_EMIT selectionDidChange();
}

QString LHFontBrowser::titleForColumn(int column) const
{
    if (m_takesTitleFromPreviousColumn && column > 0) {
        LHFontBrowserDelegate *delegate = m_delegate.get();
        const LHFontBrowserItemPtr chosen =
            itemAtRowInColumn(selectedRowInColumn(column - 1), column - 1);
        return delegate && chosen
            ? delegate->browserObjectValueForItem(const_cast<LHFontBrowser *>(this), chosen)
            : QString();
    }
    LHFontBrowserDelegate *delegate = m_delegate.get();
    return delegate ? delegate->browserTitleOfColumn(const_cast<LHFontBrowser *>(this), column)
                    : QString();
}

void LHFontBrowser::relayoutColumns()
{
    m_scrollArea->setGeometry(rect());
    const int height = qMax(0, m_scrollArea->viewport()->height());
    LHFontBrowserDelegate *delegate = m_delegate.get();
    const int columnCount = int(m_columns.size()) + (m_previewBox ? 1 : 0);
    // Without a delegate the lists share the width.
    const qreal suggested = columnCount > 0 ? qreal(width()) / columnCount : width();
    int x = 0;
    for (int column = 0; column < columnCount; ++column) {
        const bool isPreview = column == m_columns.size();
        QWidget *box = isPreview ? m_previewBox : m_columns[column].box;
        QLabel *title = isPreview ? m_previewTitle : m_columns[column].title;
        const qreal width = delegate
            ? delegate->browserShouldSizeColumnForUserResizeToWidth(this, column, false, suggested)
            : suggested;
        // Fractions are dropped: without a delegate, 640 pixels shared by three columns are 213.33
        // each, laid out as 213.
        const int columnWidth = qMax(0, qFloor(width));
        box->setGeometry(x, 0, columnWidth, height);
        title->setText(titleForColumn(column));
        const int titleHeight = title->sizeHint().height() + 4;
        title->setGeometry(0, 0, columnWidth, titleHeight);
        // The preview is moved below its title but keeps the size its maker gave it; a list is
        // stretched to the bottom.
        if (isPreview) {
            if (m_previewView)
                m_previewView->move(0, titleHeight);
        } else {
            m_columns[column].list->setGeometry(0, titleHeight, columnWidth,
                                                qMax(0, height - titleHeight));
        }
        x += columnWidth;
    }
    // A strip wider than the viewport can bring in the scroll bar, which shortens the viewport;
    // eventFilter then lays out once more with the smaller height.
    m_strip->resize(x, height);
}

// The height test ends the repetition: relayoutColumns gives the strip the viewport's height, so a
// resize that leaves the two equal does nothing here.
bool LHFontBrowser::eventFilter(QObject *watched, QEvent *event)
{
    // The scroll bar takes its room from the columns' height when the strip is wider.
    if (watched == m_scrollArea->viewport() && event->type() == QEvent::Resize &&
        m_strip->height() != m_scrollArea->viewport()->height())
        relayoutColumns();
    return QWidget::eventFilter(watched, event);
}
