// One column of the file-system browser: a list over the children of one folder, or the preview
// slot after the last column, with its resize grip at the right edge.
#pragma once

#include "LHFileSystemBrowserCell.h"

#include "filemanager/model/LHFileURLImageBrowserItem.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <memory>

class QContextMenuEvent;
class LHFileSystemBrowserView;
class LHFileSystemBrowserColumnModel;
class LHFileSystemBrowserColumnList;
class LHFileSystemBrowserCellDelegate;

class LHFileSystemBrowserColumn : public QWidget
{
public:
    LHFileSystemBrowserColumn(LHFileSystemBrowserView *browser,
                              const LHFileURLImageBrowserItemPtr &parent, QWidget *preview);

    void setColumnWidth(qreal value)
    {
        width = value;
        fitToWidth();
    }

    LHFileURLImageBrowserItemPtr parentItem;
    qreal width = 0;
    LHFileSystemBrowserColumnModel *model = nullptr;
    LHFileSystemBrowserColumnList *list = nullptr;
    LHFileSystemBrowserCellDelegate *cellDelegate = nullptr;
    QPointer<QWidget> previewWidget;
    QHash<qint64, std::shared_ptr<LHFileSystemBrowserCell>> cells;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void fitToWidth();

    LHFileSystemBrowserView *m_browser;
};
