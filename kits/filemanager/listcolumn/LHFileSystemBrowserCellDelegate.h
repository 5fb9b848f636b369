// Paints the rows of one browser column with the browser's cells, an arrow after each folder,
// and runs the rename editor for the browser.
#pragma once

#include "LHFileSystemBrowser.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QStyledItemDelegate>
#include <QToolTip>

class LHFileSystemBrowserColumn;

// One delegate serves one column. It holds plain pointers to the column and the browser and owns
// neither, so both must outlive it. The base class gets no parent here; the column makes itself
// the parent after construction.
class LHFileSystemBrowserCellDelegate : public QStyledItemDelegate
{
public:
    // Room kept at the right end of each row for the arrow that marks a folder.
    static constexpr int BranchArrowWidth = 12;

    LHFileSystemBrowserCellDelegate(LHFileSystemBrowserView *browser,
                                    LHFileSystemBrowserColumn *column)
        : QStyledItemDelegate(nullptr)
        , m_browser(browser)
        , m_column(column)
    { }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    // One height for all rows, which the list relies on because its item sizes are declared
    // uniform.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return QSize(100, m_browser->rowHeight());
    }
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;
    // An empty tip from the browser takes down a tip left from another row. Tooltip events end
    // here in both cases, so the base class never looks for a tip in the model.
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override
    {
        if (event->type() != QEvent::ToolTip)
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        const QString tip =
            m_browser->expansionToolTipForRow(index.row(), m_browser->indexOfColumn(m_column));
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(event->globalPos(), tip, view);
        return true;
    }
    // The browser hears of the end first, while the editor still exists; the base class then
    // schedules its deletion.
    void destroyEditor(QWidget *editor, const QModelIndex &index) const override
    {
        m_browser->editorClosed();
        QStyledItemDelegate::destroyEditor(editor, index);
    }
    // Ends the editor as if the user had finished typing.
    void finishEditing(QWidget *editor)
    {
        // The order matters: the view answers commitData by calling setModelData(), which reads
        // the field, and it can do so only while it still knows the editor. If the commit has
        // already made the browser give up this editor, the list ignores the closeEditor that
        // follows.
        Q_EMIT commitData(editor);
        Q_EMIT closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
    // Closes without commitData, so the typed text is dropped.
    void dropEditor(QWidget *editor) { Q_EMIT closeEditor(editor, QAbstractItemDelegate::NoHint); }

protected:
    // Escape goes to the browser's cancelOperation(), and returning true keeps the base class from
    // closing the editor on its own. Other events, such as Return or a loss of focus, keep the
    // base class's handling.
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            m_browser->cancelOperation();
            return true;
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    LHFileSystemBrowserView *m_browser;
    LHFileSystemBrowserColumn *m_column;
};
