/*
 * Gives the view interfaces their destructors and ties an icon grid to its controller through a
 * dynamic property on the grid. The setter wraps the controller in a shared weak holder inside a
 * QVariant, and the getter unwraps it and casts back to the controller interface. Both must name
 * the same key and holder type, or the getter reads an empty holder and answers null.
 */
#include "LHDirectoryDisplayServices.h"

#include "LHWeakObjectBagger.h"

#include "imagebrowser/LHImageBrowserCollectionView.h"

#include <QVariant>

namespace {

// The grid's property that holds its controller's weak holder.
constexpr const char *DirectoryViewControllerPropertyKey =
    "LHImageBrowserCollectionViewDirectoryViewControllerKey";

using WeakHolder = std::shared_ptr<LHWeakObjectBagger>;

} // namespace

LHDirectoryTreeDisplayController::~LHDirectoryTreeDisplayController() = default;

LHDirectoryTreeListOutlineView::~LHDirectoryTreeListOutlineView() = default;

LHFileSystemBrowser::~LHFileSystemBrowser() = default;

LHDirectoryTreeDisplayController *
lhfmk_directoryViewController(const LHImageBrowserCollectionView *grid)
{
    if (!grid)
        return nullptr;
    const WeakHolder holder =
        grid->property(DirectoryViewControllerPropertyKey).value<WeakHolder>();
    if (!holder)
        return nullptr;
    return dynamic_cast<LHDirectoryTreeDisplayController *>(holder->baggedObject());
}

void lhfmk_setDirectoryViewController(LHImageBrowserCollectionView *grid,
                                      LHDirectoryTreeDisplayController *controller)
{
    if (!grid)
        return;
    if (!controller) {
        grid->setProperty(DirectoryViewControllerPropertyKey, QVariant());
        return;
    }
    // The interface has no QObject base, so the cast looks at the object's real class and gives
    // null for a controller that is no QObject.
    grid->setProperty(DirectoryViewControllerPropertyKey,
                      QVariant::fromValue(std::make_shared<LHWeakObjectBagger>(
                          dynamic_cast<QObject *>(controller))));
}
