// Saving a list of 50 tabs: the main thread's time to ask for a background save (the folders are
// copied there, the archiving with a bookmark per tab runs on the save queue) against a
// synchronous save of the same list, all of it on the main thread.
#include "BenchUtil.h"

#include "tabs/QBFileManagerViewControllerTabsRestoration.h"

#include "documents/settings/QBSettingsTabsViewController.h"
#include "kits/filemanager/model/LHUserDefaults.h"

#include <QApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

constexpr int Tabs = 50;
constexpr int Rounds = 30;

} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    LHUserDefaults::standardUserDefaults()->setBoolForKey(
        true, QString::fromLatin1(LHRestoreTabsOnAppLaunchUserDefaultKey));

    QBFileManagerViewControllerTabsRestoration restoration;
    for (int i = 0; i < Tabs; ++i) {
        const QString path = home.filePath(QStringLiteral("tabs/folder%1").arg(i));
        QDir().mkpath(path);
        QUrl url = QUrl::fromLocalFile(path);
        url.setPath(url.path() + QLatin1Char('/'));
        restoration.addRestorationTabItem(std::make_shared<QBDirectoryTabItemRestoration>(url));
    }
    const auto changeTheList = [&] {
        const auto item = restoration.restorationTabItemForTabAtIndex(0);
        restoration.removeRestorationTabItemAtIndex(0);
        restoration.addRestorationTabItem(item);
    };
    const auto saved = [&] {
        return restoration.lastSavedChangeCount() == restoration.changeCount();
    };

    double ours = 1e300;
    for (int round = 0; round < Rounds; ++round) {
        changeTheList();
        ours = std::min(
            ours, bench::bestOf(1, [&] { restoration.updateTabInformationInBackground(true); }));
        if (!fixtures::waitUntil(saved, fixtures::WaitTimeout, fixtures::Turn::Spin))
            return 1;
    }
    double baseline = 1e300;
    for (int round = 0; round < Rounds; ++round) {
        changeTheList();
        baseline = std::min(baseline, bench::bestOf(1, [&] {
                                restoration.updateTabInformationInBackground(false);
                            }));
    }
    bench::report("tabsave", ours, baseline, "ms");
    return 0;
}
