// An item of the new-document menus that shows the icon of the type of document it creates.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include <QAction>
#include <QString>

class QMenu;

class LHFILEMANAGERAPPLICATIONKIT_EXPORT CreateNewDocumentTypeMenuItem : public QAction
{
    Q_OBJECT

public:
    static constexpr int IconSize = 16;

    explicit CreateNewDocumentTypeMenuItem(QObject *parent = nullptr);
    CreateNewDocumentTypeMenuItem(const QString &title, const QString &fileExtension,
                                  QObject *parent = nullptr);

    QString fileExtensionForDocumentIconRetrieval() const
    {
        return _fileExtensionForDocumentIconRetrieval;
    }
    void setFileExtensionForDocumentIconRetrieval(const QString &extension)
    {
        _fileExtensionForDocumentIconRetrieval = extension;
    }

    // Once the menu that holds the item is built: takes the type's icon when an extension is set.
    void awakeFromNib();
    // The same for the items of this class in `menu`, the first time it is about to show: icons
    // are looked up in the theme and drawn, which menus built while the program starts put off.
    static void awakeItemsWhenMenuShows(QMenu *menu);

private:
    QString _fileExtensionForDocumentIconRetrieval;
};
