/*
 * Gives a menu action the icon of a document type by mapping a file extension to a MIME type and
 * that type to an icon. This happens at construction when an extension is passed, or when the menu
 * is about to show.
 */
#include "CreateNewDocumentTypeMenuItem.h"

#include "platform/thumbnails/FileIcons.h"

#include <QIcon>
#include <QMenu>
#include <QMimeDatabase>
#include <QPixmap>

CreateNewDocumentTypeMenuItem::CreateNewDocumentTypeMenuItem(QObject *parent)
    : QAction(parent)
{ }

CreateNewDocumentTypeMenuItem::CreateNewDocumentTypeMenuItem(const QString &title,
                                                             const QString &fileExtension,
                                                             QObject *parent)
    : QAction(title, parent)
    , _fileExtensionForDocumentIconRetrieval(fileExtension)
{
    awakeFromNib();
}

void CreateNewDocumentTypeMenuItem::awakeFromNib()
{
    if (_fileExtensionForDocumentIconRetrieval.isEmpty())
        return;
    // MatchExtension goes by the name alone, so no such file has to exist: "txt" is looked up as
    // "document.txt" and gives text/plain.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(
        QStringLiteral("document.") + _fileExtensionForDocumentIconRetrieval,
        QMimeDatabase::MatchExtension);
    const QIcon icon = platform::FileIcons::iconForMimeType(type.name());
    setIcon(QIcon(icon.pixmap(IconSize, IconSize)));
}

void CreateNewDocumentTypeMenuItem::awakeItemsWhenMenuShows(QMenu *menu)
{
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu] {
        for (QAction *action : menu->actions()) {
            auto *item = qobject_cast<CreateNewDocumentTypeMenuItem *>(action);
            // Items that have an icon are skipped, so later openings look up just those still
            // without one.
            if (item && item->icon().isNull())
                item->awakeFromNib();
        }
    });
}
