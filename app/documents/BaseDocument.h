// The common base of the built-in documents: autosave in place with versions, printing only
// where a document class can print, and the window told after a successful revert.
#pragma once

#include "documents/Document.h"

class QAction;
class QPrinter;

class BaseDocument : public Document
{
    Q_OBJECT

public:
    // Tags of the main menu's printing commands.
    static constexpr int PrintMenuItemTag = 32;
    static constexpr int PageSetupMenuItemTag = 33;

    using Document::Document;

    bool autosavesInPlace() const override { return true; }
    virtual bool canPrintDocument() const { return false; }
    // The menu item's tag is its data().
    virtual bool validateMenuItem(QAction *menuItem) const;
    virtual void printDocument() { }
    // The printer and page set-up that every document prints with: Page Setup changes it.
    static QPrinter *sharedPrinter();

    bool revertToContentsOfURL(const QUrl &url, const QString &type,
                               platform::Error *error) override;
};
