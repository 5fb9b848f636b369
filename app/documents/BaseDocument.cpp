/*
 * Adds printing checks and a revert notice to the plain document: the menu test asks the class
 * whether it prints, and the first window controller hears of a revert once the contents were
 * read.
 */
#include "documents/BaseDocument.h"

#include "documents/BaseDocumentWindowController.h"

#include <QAction>
#include <QPrinter>

bool BaseDocument::validateMenuItem(QAction *menuItem) const
{
    if (!menuItem)
        return false;
    const int tag = menuItem->data().toInt();
    if (tag == PrintMenuItemTag || tag == PageSetupMenuItemTag)
        return canPrintDocument();
    return true;
}

bool BaseDocument::revertToContentsOfURL(const QUrl &url, const QString &type,
                                         platform::Error *error)
{
    if (!Document::revertToContentsOfURL(url, type, error))
        return false;
    const QList<BaseDocumentWindowController *> controllers = windowControllers();
    if (!controllers.isEmpty())
        controllers.first()->documentWasReverted();
    return true;
}

QPrinter *BaseDocument::sharedPrinter()
{
    // Made at first use, then shared until the program ends.
    static QPrinter printer;
    return &printer;
}
