#include "LHDirectoryDisplayServices.h"

#include "LHFMAKLocalizedString.h"
#include "LHWeakObjectBagger.h"

#include "imagebrowser/LHImageBrowserCollectionView.h"

#include <QVariant>

#include <initializer_list>

namespace {

// The grid's property that holds its controller's weak holder.
constexpr const char *DirectoryViewControllerPropertyKey =
    "LHImageBrowserCollectionViewDirectoryViewControllerKey";

using WeakHolder = std::shared_ptr<LHWeakObjectBagger>;

// Puts the numbers in place of the "%li" of a looked-up text, in order.
QString formatCounts(QString text, std::initializer_list<qint64> numbers)
{
    qsizetype from = 0;
    for (const qint64 number : numbers) {
        const qsizetype at = text.indexOf(QLatin1String("%li"), from);
        if (at < 0)
            break;
        const QString value = QString::number(number);
        text.replace(at, 3, value);
        from = at + value.size();
    }
    return text;
}

} // namespace

LHBaseDirectoryDisplayViewController::LHBaseDirectoryDisplayViewController(QObject *parent)
    : QObject(parent)
{ }

LHBaseDirectoryDisplayViewController::~LHBaseDirectoryDisplayViewController() = default;

bool LHBaseDirectoryDisplayViewController::attemptToSelectItems(
    const LHFileURLImageBrowserItemArray &)
{
    return false;
}

void LHBaseDirectoryDisplayViewController::_updateStatusDisplayStringWithNumberOfItems(
    qint64 numberOfItems, qint64 numberOfSelectedItems)
{
    if (numberOfItems == -1 || numberOfSelectedItems == -1) {
        setSelectionStatusDisplayString(QString());
        return;
    }
    if (numberOfItems > 0 && numberOfSelectedItems > 0) {
        setSelectionStatusDisplayString(
            formatCounts(LHFMAK_LocalizedString(QStringLiteral("%li of %li selected")),
                         {numberOfSelectedItems, numberOfItems}));
        return;
    }
    if (numberOfItems == 1) {
        setSelectionStatusDisplayString(LHFMAK_LocalizedString(QStringLiteral("1 item")));
        return;
    }
    setSelectionStatusDisplayString(
        formatCounts(LHFMAK_LocalizedString(QStringLiteral("%li items")), {numberOfItems}));
}

void LHBaseDirectoryDisplayViewController::receivedMetadataChangeEventForItemsAtURLs(
    const QList<QUrl> &, bool, bool)
{ }

LHFileManagerListOutlineView::~LHFileManagerListOutlineView() = default;

LHFileSystemBrowser::~LHFileSystemBrowser() = default;

LHBaseDirectoryDisplayViewController *
lhfmk_directoryViewController(const LHImageBrowserCollectionView *grid)
{
    if (!grid)
        return nullptr;
    const WeakHolder holder =
        grid->property(DirectoryViewControllerPropertyKey).value<WeakHolder>();
    if (!holder)
        return nullptr;
    return qobject_cast<LHBaseDirectoryDisplayViewController *>(holder->baggedObject());
}

void lhfmk_setDirectoryViewController(LHImageBrowserCollectionView *grid,
                                      LHBaseDirectoryDisplayViewController *controller)
{
    if (!grid)
        return;
    if (!controller) {
        grid->setProperty(DirectoryViewControllerPropertyKey, QVariant());
        return;
    }
    grid->setProperty(DirectoryViewControllerPropertyKey,
                      QVariant::fromValue(std::make_shared<LHWeakObjectBagger>(controller)));
}
