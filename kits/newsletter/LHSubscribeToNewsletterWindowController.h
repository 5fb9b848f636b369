// The newsletter window: the maker's sign-up page on the left, the maker's other applications
// on the right. The page is outside input: the window stays on the sign-up site, sends other
// pages to the user's browser and refuses downloads and permission requests.
#pragma once

#include "lhsubscribetonewsletterkit_export.h"

#include "newsletter/LHSubscribeToNewsletterMoreAppsDisplayViewController.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QSplitter>
#include <QStringList>
#include <QWebEngineView>
#include <QWidget>

#include <atomic>

// Forward declarations suffice because this header names these classes only through pointers and
// references; code that calls into them needs their own headers.
class QWebEngineLoadingInfo;
class QWebEngineProfile;
class LHNewsletterWebPage;
class LHSubscribeToNewsletterWindowController;

// Both callbacks are pure virtual, so a delegate has to implement the two even if it cares about
// one. Each passes the controller, which lets one delegate serve several windows.
class LHSUBSCRIBETONEWSLETTERKIT_EXPORT LHSubscribeToNewsletterWindowControllerDelegate
{
public:
    virtual ~LHSubscribeToNewsletterWindowControllerDelegate() = default;
    virtual void subscribeToNewsletterWindowControllerWillClose(
        LHSubscribeToNewsletterWindowController *controller) = 0;
    virtual void subscribeToNewsletterWindowControllerDidFailToConnectToServer(
        LHSubscribeToNewsletterWindowController *controller) = 0;
};

// A thin line that fills itself with its colour.
class LHSUBSCRIBETONEWSLETTERKIT_EXPORT LHNewsletterColorView : public QWidget
{
public:
    explicit LHNewsletterColorView(QWidget *parent = nullptr);
    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor &color);
    qreal alphaValue() const { return m_alpha; }
    void setAlphaValue(qreal alpha);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_backgroundColor;
    qreal m_alpha = 1.0;
};

// The class declares no Q_OBJECT, so it has no signals of its own; outcomes reach the outside
// through the delegate and the getters below.
class LHSUBSCRIBETONEWSLETTERKIT_EXPORT LHSubscribeToNewsletterWindowController : public QObject
{
public:
    explicit LHSubscribeToNewsletterWindowController(
        const QStringList &appIdentifiersToExclude = {}, QObject *parent = nullptr);
    ~LHSubscribeToNewsletterWindowController() override;

    // Made and loaded on first use.
    QWidget *window();
    void showWindow();

    LHSubscribeToNewsletterWindowControllerDelegate *delegate() const { return m_delegate; }
    // Replaces the earlier delegate without taking ownership. The plain pointer does not notice
    // the delegate's destruction, so an owner that destroys its delegate first has to pass null
    // here before doing so.
    void setDelegate(LHSubscribeToNewsletterWindowControllerDelegate *delegate)
    {
        m_delegate = delegate;
    }

    // This getter and the next read separate atomics, so two calls in a row are not one snapshot:
    // a flag may change between them.
    bool didLoadMainFrame() const { return _didLoadMainFrame.load(); }
    bool didSubscribe() const { return _didSubscribe.load(); }
    QStringList appIdentifiersToExclude() const { return _appIdentifiersToExclude; }

    // The widget getters return what the guarded pointers hold at that moment: null before the
    // widget is made and again after it has been destroyed, so callers check the result on each
    // use.
    QWebEngineView *webView() const { return _webView; }
    QSplitter *splitView() const { return _splitView; }
    LHNewsletterColorView *titleBarLine() const { return _titleBarLine; }
    LHNewsletterColorView *lineBeneathLogo() const { return _lineBeneathLogo; }
    LHNewsletterColorView *verticalSeparator() const { return m_verticalSeparator; }
    LHSubscribeToNewsletterMoreAppsDisplayViewController *moreAppsTableViewController() const
    {
        return _moreAppsTableViewController;
    }
    QProgressBar *activityIndicator() const { return _activityIndicator; }
    // Takes the indicator's place when the page cannot be loaded.
    QLabel *statusLabel() const { return m_statusLabel; }
    bool isActivityIndicatorAnimating() const;

    // Called by the window as it is about to close.
    void windowWillClose();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void windowDidLoad();
    void loadingChanged(const QWebEngineLoadingInfo &info);
    void resourceRequested();
    void placeSeparators();
    void showLoadFailure();

    friend class LHNewsletterWindow;
    friend class LHNewsletterRequestWatcher;

    QPointer<QWebEngineView> _webView;
    std::atomic<bool> _didLoadMainFrame {false};
    std::atomic<bool> _didSubscribe {false};
    QPointer<LHNewsletterColorView> _titleBarLine;
    QPointer<LHNewsletterColorView> _lineBeneathLogo;
    QPointer<QSplitter> _splitView;
    QPointer<LHSubscribeToNewsletterMoreAppsDisplayViewController> _moreAppsTableViewController;
    QPointer<QProgressBar> _activityIndicator;
    QStringList _appIdentifiersToExclude;
    LHSubscribeToNewsletterWindowControllerDelegate *m_delegate = nullptr;

    // A plain pointer, unlike the QPointers around it: it does not turn null by itself when the
    // window is destroyed, so code that deletes the window has to keep it in step.
    QWidget *m_window = nullptr;
    QPointer<LHNewsletterColorView> m_verticalSeparator;
    QPointer<QLabel> m_statusLabel;
    // Qt WebEngine requires a page to be destroyed before the profile it uses, so the order in
    // which these two are torn down matters.
    QWebEngineProfile *m_profile = nullptr;
    LHNewsletterWebPage *m_page = nullptr;
    bool m_toldFailure = false;
    bool m_toldClose = false;
};
