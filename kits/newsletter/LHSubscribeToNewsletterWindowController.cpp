/*
 * Builds a fixed-size window with the sign-up page on the left and the list of other applications
 * on the right, and reports its course to a delegate. No widget is made until window() is first
 * called; windowDidLoad then creates the parts in an order where later steps use earlier ones. The
 * page keeps its main frame on the sign-up site and passes other web addresses to the user's
 * browser. A successful load sets the flag that lets later requests count as a subscription. A
 * failed connection and the closing are each told to the delegate once.
 */
#include "newsletter/LHSubscribeToNewsletterWindowController.h"

#include "newsletter/LHNewsletterColors.h"
#include "newsletter/LHSubscribeToNewsletterMoreAppsDisplayViewController.h"
#include "newsletter/LHSubscribeToNewsletterSettings.h"
#include "platform/desktop/Alert.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QSplitter>
#include <QVBoxLayout>
#include <QWebEngineDownloadRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

#include <cmath>

namespace {

constexpr QSize WindowSize(900, 600);
constexpr int LogoHeight = 56;
constexpr int WebViewWidth = 600;
// Chromium's net error for an aborted load, which is also what a refused navigation ends with.
constexpr int ChromiumAborted = -3;

bool isWebAddress(const QUrl &url)
{
    return url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http");
}

bool isSameSite(const QUrl &a, const QUrl &b)
{
    // Scheme, host and port must all agree. A missing port is replaced by the scheme's default, so
    // an https address with :443 matches the same one without it, while http against https or
    // another subdomain does not.
    return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
        a.port(a.scheme() == QLatin1String("https") ? 443 : 80) ==
        b.port(b.scheme() == QLatin1String("https") ? 443 : 80);
}

// A page asking for a new window gets this one: it hands the address to the user's browser and
// goes away without loading anything.
class ExternalPage : public QWebEnginePage
{
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool) override
    {
        // Other schemes are dropped without a word; the page goes away in either case.
        if (isWebAddress(url))
            QDesktopServices::openUrl(url);
        // Deferred, because the engine is still inside a call on this very page.
        deleteLater();
        return false;
    }
};

} // namespace

// Keeps the main frame on the sign-up site.
class LHNewsletterWebPage : public QWebEnginePage
{
public:
    LHNewsletterWebPage(const QUrl &home, QWebEngineProfile *profile, QObject *parent)
        : QWebEnginePage(profile, parent)
        , m_home(home)
    {
        QObject::connect(this, &QWebEnginePage::featurePermissionRequested, this,
                         [this](const QUrl &origin, QWebEnginePage::Feature feature) {
                             // Whatever feature a site asks for, such as camera or location, is
                             // denied at once, so no request is left open.
                             setFeaturePermission(origin, feature,
                                                  QWebEnginePage::PermissionDeniedByUser);
                         });
    }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool isMainFrame) override
    {
        // Frames inside the page may load from anywhere; the site rule holds for the main frame
        // alone. A link there to another web site opens in the browser, and an address that is
        // neither http nor https is simply refused.
        if (!isMainFrame || isSameSite(url, m_home))
            return true;
        if (isWebAddress(url))
            QDesktopServices::openUrl(url);
        return false;
    }

    QWebEnginePage *createWindow(WebWindowType) override
    {
        // Given this page as parent, so a new page that never navigates, and so never deletes
        // itself, goes away with it at the latest.
        return new ExternalPage(profile(), this);
    }

private:
    QUrl m_home;
};

// Hears every request of the page; one after the main frame finished counts as a sign-up.
class LHNewsletterRequestWatcher : public QWebEngineUrlRequestInterceptor
{
public:
    LHNewsletterRequestWatcher(LHSubscribeToNewsletterWindowController *controller)
        : QWebEngineUrlRequestInterceptor(controller)
        , m_controller(controller)
    { }
    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        // The browser asks for the site's icon by itself.
        if (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeFavicon)
            return;
        // The request is only noted, neither blocked nor changed.
        if (m_controller)
            m_controller->resourceRequested();
    }

private:
    QPointer<LHSubscribeToNewsletterWindowController> m_controller;
};

// The window tells its controller before it closes.
class LHNewsletterWindow : public QWidget
{
public:
    explicit LHNewsletterWindow(LHSubscribeToNewsletterWindowController *controller)
        : m_controller(controller)
    { }

protected:
    void closeEvent(QCloseEvent *event) override
    {
        // A close that reaches a window not on screen is not reported.
        if (m_controller && isVisible())
            m_controller->windowWillClose();
        event->accept();
    }
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        // Can arrive while windowDidLoad is still building; placeSeparators returns early until
        // its widgets exist.
        if (m_controller)
            m_controller->placeSeparators();
    }

private:
    QPointer<LHSubscribeToNewsletterWindowController> m_controller;
};

namespace {

// The divider stays where the window put it.
class FixedHandle : public QSplitterHandle
{
public:
    using QSplitterHandle::QSplitterHandle;

protected:
    // Accepting the mouse events without calling the base class keeps the splitter from moving and
    // the events from travelling on to the parent.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseMoveEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override { event->accept(); }
};

class FixedSplitter : public QSplitter
{
public:
    using QSplitter::QSplitter;

protected:
    QSplitterHandle *createHandle() override
    {
        auto *handle = new FixedHandle(orientation(), this);
        // Set after construction, since the handle gives itself a resize cursor when it is made.
        handle->setCursor(Qt::ArrowCursor);
        return handle;
    }
};

} // namespace

LHNewsletterColorView::LHNewsletterColorView(QWidget *parent)
    : QWidget(parent)
{
    // The lines lie over other widgets, so clicks must pass through to what is beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void LHNewsletterColorView::setBackgroundColor(const QColor &color)
{
    m_backgroundColor = color;
    update();
}

void LHNewsletterColorView::setAlphaValue(qreal alpha)
{
    m_alpha = alpha;
    update();
}

void LHNewsletterColorView::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    // Until a valid colour is set, nothing is painted.
    if (!m_backgroundColor.isValid())
        return;
    QPainter painter(this);
    // The opacity multiplies the colour's own alpha: opaque black at 0.4 darkens what is beneath
    // by 40 percent.
    painter.setOpacity(m_alpha);
    painter.fillRect(rect(), m_backgroundColor);
}

LHSubscribeToNewsletterWindowController::LHSubscribeToNewsletterWindowController(
    const QStringList &appIdentifiersToExclude, QObject *parent)
    : QObject(parent)
    , _appIdentifiersToExclude(LHSubscribeToNewsletterSettings::builtInAppIdentifiersToExclude())
{
    // The caller's identifiers add to the built-in ones and cannot remove any. One that is already
    // present, built in or given twice, is skipped, so the list holds it once.
    for (const QString &identifier : appIdentifiersToExclude) {
        if (!_appIdentifiersToExclude.contains(identifier))
            _appIdentifiersToExclude.append(identifier);
    }
}

LHSubscribeToNewsletterWindowController::~LHSubscribeToNewsletterWindowController()
{
    // Taking the page down could still emit a load signal, which must not reach a controller that
    // is half destroyed.
    if (m_page)
        QObject::disconnect(m_page, nullptr, this, nullptr);
    // The watcher is a child of the controller and is not owned by the profile, so the profile has
    // to let go of it first.
    if (m_profile)
        m_profile->setUrlRequestInterceptor(nullptr);
    // The page must go before its profile, the window before the page it shows.
    delete m_window;
    delete m_page;
    delete m_profile;
}

QWidget *LHSubscribeToNewsletterWindowController::window()
{
    // The first call builds the window and starts both the page load and the list's fetch, so
    // settings have to be changed before it.
    if (!m_window)
        windowDidLoad();
    return m_window;
}

void LHSubscribeToNewsletterWindowController::showWindow()
{
    window()->show();
    window()->raise();
    window()->activateWindow();
}

bool LHSubscribeToNewsletterWindowController::isActivityIndicatorAnimating() const
{
    // A maximum of 0 is the progress bar's busy mode. Visibility counts too, so the answer is
    // false as long as the window itself is not shown.
    return _activityIndicator && _activityIndicator->isVisible() &&
        _activityIndicator->maximum() == 0;
}

void LHSubscribeToNewsletterWindowController::windowDidLoad()
{
    m_window = new LHNewsletterWindow(this);
    m_window->setWindowTitle(
        QCoreApplication::translate("LHSubscribeToNewsletterKit", "Subscribe to Newsletter"));
    m_window->setFixedSize(WindowSize);

    // The logo strip with its line beneath.
    auto *logo = new QLabel(
        QCoreApplication::translate("LHSubscribeToNewsletterKit", "Penwick Works Newsletter"),
        m_window);
    QFont logoFont = logo->font();
    logoFont.setPixelSize(20);
    logoFont.setBold(true);
    logo->setFont(logoFont);
    logo->setGeometry(20, 1, WindowSize.width() - 40, LogoHeight - 2);
    _lineBeneathLogo = new LHNewsletterColorView(m_window);
    _lineBeneathLogo->setBackgroundColor(Qt::black);
    // The strip takes rows 0 to 55 and the line its last one, row 55; the split view starts at 56
    // and has 544 left.
    _lineBeneathLogo->setGeometry(0, LogoHeight - 1, WindowSize.width(), 1);

    _splitView = new FixedSplitter(Qt::Horizontal, m_window);
    _splitView->setChildrenCollapsible(false);
    _splitView->setHandleWidth(1);
    _splitView->setGeometry(0, LogoHeight, WindowSize.width(), WindowSize.height() - LogoHeight);

    auto *webSide = new QWidget;
    auto *webLayout = new QGridLayout(webSide);
    webLayout->setContentsMargins(0, 0, 0, 0);
    _webView = new QWebEngineView(webSide);
    _activityIndicator = new QProgressBar(webSide);
    _activityIndicator->setTextVisible(false);
    _activityIndicator->setFixedWidth(120);
    m_statusLabel = new QLabel(webSide);
    m_statusLabel->hide();
    // All three share one grid cell. The indicator and the label were created after the web view,
    // so they lie above it.
    webLayout->addWidget(_webView, 0, 0);
    webLayout->addWidget(_activityIndicator, 0, 0, Qt::AlignCenter);
    webLayout->addWidget(m_statusLabel, 0, 0, Qt::AlignCenter);
    auto *listSide = new QWidget;
    _splitView->addWidget(webSide);
    _splitView->addWidget(listSide);
    _splitView->setSizes({WebViewWidth, WindowSize.width() - WebViewWidth});
    _webView->installEventFilter(this);

    // 1. The applications to place first, without excluded ones.
    QStringList highPriority = LHSubscribeToNewsletterSettings::builtInHighPriorityAppIdentifiers();
    // Exclusion wins: an identifier on both lists is taken out here and so gets no priority.
    highPriority.removeIf([this](const QString &identifier) {
        return _appIdentifiersToExclude.contains(identifier);
    });

    // 2. The list fills the right side but for its last point.
    _moreAppsTableViewController = new LHSubscribeToNewsletterMoreAppsDisplayViewController(
        _appIdentifiersToExclude, highPriority);
    auto *listLayout = new QVBoxLayout(listSide);
    listLayout->setContentsMargins(0, 0, 0, 1);
    // The list was made without a parent; the layout hands it to listSide, so it is deleted with
    // the window. Its fetch is already under way.
    listLayout->addWidget(_moreAppsTableViewController);

    // 3. The page, off the record, with no background and no scroll bars.
    m_profile = new QWebEngineProfile;
    m_profile->setUrlRequestInterceptor(new LHNewsletterRequestWatcher(this));
    // The window offers no downloads, so each one is cancelled as soon as it is announced.
    QObject::connect(m_profile, &QWebEngineProfile::downloadRequested, m_profile,
                     [](QWebEngineDownloadRequest *download) { download->cancel(); });
    m_page = new LHNewsletterWebPage(LHSubscribeToNewsletterSettings::signupPageURL(), m_profile,
                                     nullptr);
    m_page->setBackgroundColor(Qt::transparent);
    m_page->settings()->setAttribute(QWebEngineSettings::ShowScrollBars, false);
    QObject::connect(m_page, &QWebEnginePage::loadingChanged, this,
                     [this](const QWebEngineLoadingInfo &info) { loadingChanged(info); });
    // The view does not take ownership of a page set this way, which is why the destructor deletes
    // the page itself.
    _webView->setPage(m_page);

    // 4. The window's background.
    QPalette palette = m_window->palette();
    palette.setBrush(QPalette::Window, lhstn_windowBackgroundColor());
    palette.setColor(QPalette::WindowText, QColor(30, 30, 30));
    m_window->setPalette(palette);
    m_window->setAutoFillBackground(true);

    // 5, 6. Load the page.
    _activityIndicator->setRange(0, 0);
    _activityIndicator->show();
    // Must be the address the page was given as its home above; with another site its own
    // navigation rule would refuse this load and send it to the browser.
    m_page->load(LHSubscribeToNewsletterSettings::signupPageURL());

    // 7-9. The separator lines.
    _lineBeneathLogo->setAlphaValue(0.4);
    _titleBarLine = new LHNewsletterColorView(m_window);
    _titleBarLine->setBackgroundColor(Qt::black);
    _titleBarLine->setAlphaValue(0.3);
    m_verticalSeparator = new LHNewsletterColorView(m_window);
    m_verticalSeparator->setBackgroundColor(Qt::black);
    m_verticalSeparator->setAlphaValue(0.3);
    // Comes last, as it needs the window, the web view and both lines.
    placeSeparators();
}

void LHSubscribeToNewsletterWindowController::placeSeparators()
{
    if (!m_window || !_titleBarLine || !m_verticalSeparator || !_webView)
        return;
    _titleBarLine->setGeometry(0, 0, m_window->width(), 1);
    _titleBarLine->raise();
    // The web view's real edge can be used only while it is visible; before the first show and
    // after a failed load the splitter's first size stands in. With a left side 600 wide at x 0,
    // webRight is 600 and the line covers column 599, the last one of the web side.
    const int webRight = _webView->isVisible()
        ? _webView->mapTo(m_window, QPoint(_webView->width(), 0)).x()
        : _splitView->x() + _splitView->sizes().value(0);
    m_verticalSeparator->setGeometry(int(std::floor(webRight - 1)), 0, 1, m_window->height());
    m_verticalSeparator->raise();
}

bool LHSubscribeToNewsletterWindowController::eventFilter(QObject *watched, QEvent *event)
{
    // The vertical line follows the web view's right edge.
    if (watched == _webView && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        placeSeparators();
    // The event is only observed, so the web view still handles it.
    return QObject::eventFilter(watched, event);
}

void LHSubscribeToNewsletterWindowController::loadingChanged(const QWebEngineLoadingInfo &info)
{
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
    case QWebEngineLoadingInfo::LoadStoppedStatus:
        return;
    case QWebEngineLoadingInfo::LoadSucceededStatus:
        // From here on resourceRequested takes requests as a sign-up; the page's own scripts and
        // images loaded before this point do not count.
        _didLoadMainFrame = true;
        _activityIndicator->setRange(0, 1);
        _activityIndicator->hide();
        return;
    case QWebEngineLoadingInfo::LoadFailedStatus:
        break;
    }
    // A navigation this window refused or stopped is no failure.
    if (info.errorCode() == ChromiumAborted &&
        info.errorDomain() == QWebEngineLoadingInfo::InternalErrorDomain)
        return;
    // Failures before anything of the page was shown: the server cannot be reached.
    const bool provisional = info.errorDomain() == QWebEngineLoadingInfo::ConnectionErrorDomain ||
        info.errorDomain() == QWebEngineLoadingInfo::CertificateErrorDomain ||
        info.errorDomain() == QWebEngineLoadingInfo::DnsErrorDomain ||
        info.errorDomain() == QWebEngineLoadingInfo::InternalErrorDomain;
    // Reached by every real failure, whether or not the delegate will hear of it.
    showLoadFailure();
    platform::Alert alert;
    alert.setAlertStyle(platform::Alert::Style::Warning);
    alert.setMessageText(QCoreApplication::translate("LHSubscribeToNewsletterKit",
                                                     "The newsletter page could not be loaded."));
    alert.setInformativeText(info.errorString());
    alert.addButtonWithTitle(QCoreApplication::translate("LHSubscribeToNewsletterKit", "OK"));
    // The delegate hears of it once the error was presented.
    QPointer<LHSubscribeToNewsletterWindowController> self(this);
    alert.beginSheetModalForWindow(m_window, [self, provisional](int) {
        // The sheet may be answered after the controller is gone, hence the guarded pointer. An
        // HTTP status error shows the alert but is not provisional, so the delegate is not called;
        // a failed DNS lookup is reported, though only the first time.
        if (!self || !provisional || self->m_toldFailure || !self->m_delegate)
            return;
        // Set before the call, so a further failure while the delegate works is not reported
        // again.
        self->m_toldFailure = true;
        self->m_delegate->subscribeToNewsletterWindowControllerDidFailToConnectToServer(self);
    });
}

void LHSubscribeToNewsletterWindowController::showLoadFailure()
{
    // A range other than 0 to 0 ends the busy animation, so isActivityIndicatorAnimating turns
    // false as well.
    _activityIndicator->setRange(0, 1);
    _activityIndicator->hide();
    // The web view would show the engine's own error page under the text.
    _webView->hide();
    m_statusLabel->setText(
        QCoreApplication::translate("LHSubscribeToNewsletterKit", "Could not load."));
    m_statusLabel->show();
}

void LHSubscribeToNewsletterWindowController::resourceRequested()
{
    // Nothing here clears the flag again: one request after the successful load is enough.
    if (_didLoadMainFrame)
        _didSubscribe = true;
}

void LHSubscribeToNewsletterWindowController::windowWillClose()
{
    if (m_toldClose)
        return;
    // Set before the call, so a delegate that closes the window again does not hear of it twice; a
    // later show and close is not reported either. The window is still inside its close event
    // here, so the delegate must put off deleting the controller, for example with deleteLater.
    m_toldClose = true;
    if (m_delegate)
        m_delegate->subscribeToNewsletterWindowControllerWillClose(this);
}
