// The program itself, loaded and run by its starter (main.cpp) when no instance runs yet: the
// application, the single-instance name, the tray icon, the popover and the documents.
#include "documents/DocumentController.h"
#include "documents/DocumentKinds.h"
#include "documents/KeptCopies.h"
#include "documents/MarkdownDocument.h"
#include "documents/RVFilePreviewWindowController.h"
#include "documents/RVWorkspaceExtension.h"
#include "documents/TextDocument.h"
#include "documents/settings/RVSettingsPanes.h"
#include "documents/settings/RVSettingsWindowController.h"
#include "shell/AppDelegate.h"
#include "shell/ApplicationService.h"
#include "shell/ApplicationTerminator.h"
#include "shell/CommandLine.h"
#include "shell/DesktopEntry.h"
#include "shell/GlobalHotKeyCenter.h"
#include "shell/HandOver.h"
#include "shell/InstanceLock.h"
#include "shell/NewsletterWindows.h"
#include "shell/QBApplicationMenuBar.h"
#include "shell/QBMacAppStoreGrantPermissionsForAliasDirectorySupportController.h"
#include "shell/QBPCustomURLSchemeHandler.h"
#include "shell/QBPopoverController.h"
#include "shell/QBServicesBusObject.h"
#include "shell/QBServicesProvider.h"
#include "shell/QBStatusBarButton.h"
#include "shell/SettingsKeptAside.h"
#include "shell/UnixSignalWatcher.h"
#include "tabs/QBFileManagerViewController.h"

#include "filemanager/model/LHUserDefaults.h"
#include "imagebrowser/LHImageBrowserViewThumbnailCache.h"
#include "platform/desktop/DisplayConnectionWatch.h"
#include "platform/files/PrivateTemporaryFolder.h"
#include "platform/runtime/OperationQueue.h"
#include "platform/runtime/StartupHeap.h"
#include "platform/thumbnails/FileIcons.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCommandLineParser>
#include <QDBusConnection>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QIcon>
#include <QLoggingCategory>
#include <QTimer>

#include <fontconfig/fontconfig.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

Q_LOGGING_CATEGORY(lcMain, "quillbox.main", QtInfoMsg)

namespace {

// Enough for the popover with its tabs restored.
constexpr std::size_t StartHeapBytes = 16 * 1024 * 1024;
// Past the start and the popover's first showing.
constexpr std::chrono::seconds ImageTypesListedAfter {2};

// The image types the image documents read, listed once: by a worker once the start is over, or
// by whoever needs them first. Listing them loads every image plugin, and meanwhile no thread
// reads an image: at start, that held up the popover's content, whose icons are read then.
class ImageTypes
{
public:
    QStringList get()
    {
        std::call_once(m_listed, [this] { m_types = DocumentKinds::imageTypes(); });
        return m_types;
    }

private:
    std::once_flag m_listed;
    QStringList m_types;
};

bool runsFromBuildTree()
{
    // own path: the program's own folder
    const QString here = QFileInfo(QCoreApplication::applicationDirPath()).canonicalFilePath();
    return !here.isEmpty() &&
        // own path: the build tree's program folder
        here == QFileInfo(QStringLiteral(QB_BUILD_TREE_PROGRAM_DIR)).canonicalFilePath();
}

} // namespace

// Called by the starter once it has settled help, the version and a start without a display, and
// found no instance to hand over to.
extern "C" Q_DECL_EXPORT int quillboxPlusMain(int argc, char *argv[])
{
    // What the start allocates comes from a heap made ready for it at once.
    platform::reserveHeapForStart(StartHeapBytes);
    // The font configuration takes milliseconds to read, and the first text the program measures
    // waits for it: it is read while the application is made, which needs none of it.
    std::future<void> fontConfiguration = std::async(std::launch::async, [] { FcInit(); });
    // The sandboxed behaviour of the whole program follows this variable: set only where the
    // program runs confined, or when asked for.
    // own path: the sandbox's own marker file
    if (QFileInfo::exists(QStringLiteral("/.flatpak-info")) ||
        hasCommandLineArgument(argc, argv, "--sandboxed"))
        qputenv("_LHFileManagerApplicationKitSandboxedEnvironment", "YES");
    else
        qunsetenv("_LHFileManagerApplicationKitSandboxedEnvironment");

    // X11 (XWayland on Wayland): the program places its window by the tray, grabs hot keys and
    // reads the desktop's window state. Asked for by argument rather than in the environment, so
    // that the programs it starts choose for themselves.
    static char platformOption[] = "-platform";
    static char xcbPlatform[] = "xcb";
    std::vector<char *> qtArguments(argv, argv + argc);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("DISPLAY") &&
        !hasCommandLineArgument(argc, argv, "-platform") &&
        !hasCommandLineArgument(argc, argv, "--platform"))
        qtArguments.insert(qtArguments.begin() + 1, {platformOption, xcbPlatform});
    int qtArgumentCount = int(qtArguments.size());
    qtArguments.push_back(nullptr);

    auto connecting = std::make_optional<DisplayConnectionGuard>();
    QApplication app(qtArgumentCount, qtArguments.data());
    connecting.reset();
    QApplication::setApplicationDisplayName(QStringLiteral("Quillbox Plus"));
    QGuiApplication::setDesktopFileName(QStringLiteral("quillbox-plus"));
    QApplication::setQuitOnLastWindowClosed(false);

    QCommandLineParser parser;
    describeCommandLine(parser);
    // The arguments the toolkit left, by their bytes.
    parser.process(commandLineArguments(qtArgumentCount, qtArguments.data()));
    const std::optional<StartRequest> request = startRequestOf(parser);
    if (!request)
        return 2;
    const QString &serviceName = request->serviceName;
    const QStringList &serviceArguments = request->serviceArguments;
    const QStringList &uris = request->uris;

    // What the start would otherwise read on the main thread, read beforehand by one worker, in
    // the order the main thread comes to need it (one thread, so that on two cores the main
    // thread keeps one to itself): the icon theme, set up as the program wants it, and its index,
    // which the first themed icon reads; the SVG icon engine, which the status item's image
    // loads; the font configuration, which the first text the popover measures reads, with the
    // application font's family and the families that stand in for it (kept for the whole
    // program, for every size its labels take); and the placeholder the popover's icons show
    // first. Not the image types: see ImageTypes.
    // It starts before the name is claimed, so that it reads while the main thread waits for the
    // bus; a start that loses the name to another one started at the same moment waits for it as
    // it hands over.
    // Icons are looked up on the main thread only from the event loop's first turn on, so the
    // theme is waited for before the loop starts, and the two never meet.
    std::promise<void> iconThemeRead;
    std::future<void> iconTheme = iconThemeRead.get_future();
    const std::future<void> startReading =
        std::async(std::launch::async, [&iconThemeRead, &fontConfiguration] {
            // The theme as the program sets it up: changing the theme or its search paths later
            // would drop what is read here.
            platform::FileIcons::ensureIconTheme();
            QIcon::hasThemeIcon(QStringLiteral("list-add"));
            iconThemeRead.set_value();
            QBStatusBarButton::imageNamed(QBStatusBarButton::qbpMenuBarIconImageActiveState());
            fontConfiguration.wait();
            QFontDatabase::families();
            QFontMetricsF(QGuiApplication::font()).height();
            LHImageBrowserViewThumbnailCache::defaultPlaceholderImage();
        });
    const auto imageTypes = std::make_shared<ImageTypes>();

    // Served before the name is claimed, so that a start racing this one finds it answering.
    ApplicationService service;
    QBServicesBusObject servicesObject(&service);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected() && !service.exportOn(bus))
        qCWarning(lcMain, "The program's object cannot be served on the session bus.");
    InstanceLock instanceLock;
    switch (claimSingleInstanceName(bus)) {
    case SingleInstanceRole::AlreadyRunning:
        // Another start took the name since this one asked, or it found no lock of an instance
        // that runs without one.
        return handOver(bus, *request);
    case SingleInstanceRole::NoBus:
        qCInfo(lcMain, "No session bus: running without the single-instance service.");
        break;
    case SingleInstanceRole::Primary:
        // Later starts find the lock held and ask the bus.
        if (!instanceLock.acquire())
            qCInfo(lcMain, "No lock in the runtime folder: later starts ask the bus first.");
        break;
    }

    UnixSignalWatcher signalWatcher;
    // Made now that the application exists, so that it saves when the application goes inactive.
    LHUserDefaults::standardUserDefaults();

    // The main menu's commands, and the permission for alias folders that its item grants.
    QBApplicationMenuBar menuBar;
    menuBar.awakeFromNib();
    QBMacAppStoreGrantPermissionsForAliasDirectorySupportController aliasFolderPermission;
    aliasFolderPermission.setGrantPermissionForDirectoryAliasesMenuItem(
        menuBar.grantPermissionForDirectoryAliasesMenuItem());
    aliasFolderPermission.awakeFromNib();

    GlobalHotKeyCenter hotKeyCenter;
    AppPartners partners;
    partners.hotKeyCenter = &hotKeyCenter;
    partners.statusItemMenu = menuBar.applicationMenu();
    partners.makeURLSchemeListener = [] { return std::make_unique<QBPCustomURLSchemeHandler>(); };
    partners.setServicesProvider = [&servicesObject](PopoverController *controller) {
        servicesObject.setProvider(dynamic_cast<QBServicesProvider *>(controller));
    };
    partners.makePopoverController = [](RVPopover *popover) {
        return std::make_unique<QBPopoverController>(popover);
    };
    registerSettingsPanes();
    partners.sharedSettingsWindowController = [&menuBar]() -> SettingsWindowController * {
        static RVSettingsWindowController *const settings = [&menuBar] {
            RVSettingsWindowController *window =
                RVSettingsWindowController::sharedSettingsWindowController();
            menuBar.installMenuBarInWindow(window);
            return window;
        }();
        return settings;
    };
    // The documents: made before anything asks for the shared document controller.
    QBDocumentController documentController;
    documentController.registerDocumentClass(
        QStringLiteral("MediaPlayerDocument"), DocumentKinds::mediaTypes(),
        DocumentController::Role::Viewer,
        [] { return DocumentKinds::make(QStringLiteral("MediaPlayerDocument")); });
    documentController.registerDocumentClass(
        QStringLiteral("TextDocument"), TextDocument::readableTypes(),
        DocumentController::Role::Editor,
        [] { return new TextDocument(QString::fromLatin1(PlainTextType)); });
    documentController.registerDocumentClass(
        QStringLiteral("ImageDocument"), [imageTypes] { return imageTypes->get(); },
        DocumentController::Role::Editor,
        [] { return DocumentKinds::make(QStringLiteral("ImageDocument")); });
    documentController.registerDocumentClass(
        QStringLiteral("MarkdownDocument"), MarkdownDocument::readableTypes(),
        DocumentController::Role::Editor, [] { return new MarkdownDocument; });
    documentController.registerDocumentClass(
        QStringLiteral("PDFNSDocument"), DocumentKinds::pdfTypes(),
        DocumentController::Role::Viewer,
        [] { return DocumentKinds::make(QStringLiteral("PDFNSDocument")); });
    // File ▸ New is the controller's, whichever window is in front.
    for (QAction *item : menuBar.newDocumentMenuItems())
        QBApplicationMenuBar::setTargetForMenuItem(item, &documentController);
    // Files opened from the program go through the open rule.
    partners.builtInEditors = RVWorkspaceExtension::sharedWorkspace();
    RVFilePreviewWindowController::setOpenRule([](const QList<QUrl> &urls) {
        RVWorkspaceExtension::sharedWorkspace()->openURLsWithPreferredAppForEachURL(urls);
    });
    partners.makePreviewWindowController = [](const QUrl &fileURL,
                                              PreviewWindowControllerDelegate *previewDelegate) {
        auto controller = std::make_unique<RVFilePreviewWindowController>(fileURL);
        controller->setDelegate(previewDelegate);
        return controller;
    };
    partners.makeNewsletterWindowController = NewsletterWindows::make;
    AppDelegate delegate(std::move(partners));
    service.setDelegate(&delegate);

    // Every way of quitting reviews the open documents before the tabs and the settings go.
    ApplicationTerminator terminator(&delegate, &documentController);
    terminator.followSessionManager(&app);
    // The X server going away (a crash, a display manager ending the session) ends the process
    // at once: what was typed is kept first.
    platform::DisplayConnectionWatch displayWatch(
        [&terminator] { terminator.keepEverythingForLostDisplay(); });
    QObject::connect(&delegate, &AppDelegate::terminateRequested, &terminator,
                     [&terminator](QObject *sender) { terminator.terminate(sender); });
    QObject::connect(
        &signalWatcher, &UnixSignalWatcher::signalReceived, &terminator,
        [&terminator](int signalNumber) { terminator.terminateForSignal(signalNumber); });
    QObject::connect(menuBar.quitMenuItem(), &QAction::triggered, &terminator,
                     [&terminator, &menuBar] { terminator.terminate(menuBar.quitMenuItem()); });
    QObject::connect(
        menuBar.settingsMenuItem(), &QAction::triggered, &delegate,
        [&delegate, &menuBar] { delegate.showSettingsAction(menuBar.settingsMenuItem()); });
    QObject::connect(menuBar.helpMenuItem(), &QAction::triggered, &delegate,
                     [&delegate, &menuBar] { delegate.showHelpAction(menuBar.helpMenuItem()); });
    QObject::connect(
        menuBar.newsletterMenuItem(), &QAction::triggered, &delegate, [&delegate, &menuBar] {
            delegate.showSubscribeToNewsletterMenuItemAction(menuBar.newsletterMenuItem());
        });

    // Compressions of an earlier run that ended without tidying up left their folders behind;
    // removing them may take a while, so it runs beside the start.
    platform::SerialQueue tidyQueue(QStringLiteral("com.quillbox.tidy"));
    tidyQueue.async([] { platform::PrivateTemporaryFolder::removeFoldersOfEndedProcesses(); });
    QTimer::singleShot(ImageTypesListedAfter, &delegate, [&tidyQueue, imageTypes] {
        tidyQueue.async([imageTypes] { imageTypes->get(); });
    });

    // Launching has finished on the event loop's first turn.
    QTimer::singleShot(
        0, &delegate, [&delegate, &service, &servicesObject, uris, serviceName, serviceArguments] {
            if (runsFromBuildTree())
                writeUserDesktopEntryIfMissing(QCoreApplication::applicationFilePath());
            service.openURIs(uris);
            delegate.applicationDidFinishLaunching();
            // Changes kept aside when the program last ended are said once, with where they are.
            KeptCopies::tellOnce();
            // So is a settings file that could not be read and was kept aside.
            SettingsKeptAside::tellOnce();
            // A service asked for at the first start runs once the popover's controller exists.
            if (!serviceName.isEmpty())
                servicesObject.invoke(serviceName, serviceArguments, [](const QString &error) {
                    if (!error.isEmpty())
                        qCWarning(lcMain, "%s", qPrintable(error));
                });
        });
    // The loop's start connects the toolkit's accessibility bridge, which asks the session bus and
    // the X server before anything else runs: asked for now, it does so while the worker reads.
    QAccessible::isActive();
    iconTheme.wait();
    return app.exec();
}
