// The rows of one column of the file-system browser: as many as the browser's delegate counts
// children of the column's folder, each shown by the name of the browser's item at that row.
#pragma once

#include <QAbstractListModel>

class LHFileSystemBrowserView;
class LHFileSystemBrowserColumn;

class LHFileSystemBrowserColumnModel : public QAbstractListModel
{
public:
    LHFileSystemBrowserColumnModel(LHFileSystemBrowserView *browser,
                                   LHFileSystemBrowserColumn *column)
        : m_browser(browser)
        , m_column(column)
    { }

    void recount();
    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(m_count);
    }
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    qint64 count() const { return m_count; }

private:
    LHFileSystemBrowserView *m_browser;
    LHFileSystemBrowserColumn *m_column;
    qint64 m_count = 0;
};
