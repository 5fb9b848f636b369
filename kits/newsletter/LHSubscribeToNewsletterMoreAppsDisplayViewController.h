// The list of the maker's other applications: fetched once when the view is made, filtered and
// ordered, each row with its icon; choosing a row opens its store page in the user's browser.
#pragma once

#include "lhsubscribetonewsletterkit_export.h"

#include "newsletter/LHAppInfoObject.h"
#include "newsletter/LHSubscribeToNewsletterMoreAppsThumbnailCache.h"

#include <QLabel>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QProgressBar>
#include <QStringList>
#include <QTableWidget>
#include <QWidget>

#include <memory>

class LHSubscribeToNewsletterMoreAppsFetcher;

// One row: the application's icon and name.
class LHSUBSCRIBETONEWSLETTERKIT_EXPORT LHSubscribeToNewsletterMoreAppsDisplayTableViewCell
    : public QWidget
{
public:
    explicit LHSubscribeToNewsletterMoreAppsDisplayTableViewCell(QWidget *parent = nullptr);
    QLabel *titleLabel() const { return m_titleLabel; }
    QLabel *imageView() const { return m_imageView; }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void applySelectionColours();

    QPointer<QLabel> m_titleLabel;
    QPointer<QLabel> m_imageView;
    bool m_selected = false;
};

class LHSUBSCRIBETONEWSLETTERKIT_EXPORT LHSubscribeToNewsletterMoreAppsDisplayViewController
    : public QWidget,
      public LHSubscribeToNewsletterMoreAppsThumbnailCacheDelegate
{
public:
    using AppList = QList<std::shared_ptr<LHAppInfoObject>>;

    static constexpr qreal ThumbnailSide = 58;

    // Makes the view and starts the fetch.
    explicit LHSubscribeToNewsletterMoreAppsDisplayViewController(
        const QStringList &appIdentifiersToExclude = {},
        const QStringList &highPriorityAppIdentifiers = {}, QWidget *parent = nullptr);
    ~LHSubscribeToNewsletterMoreAppsDisplayViewController() override;

    QTableWidget *tableView() const { return _tableView; }
    // Null until a fetch succeeded.
    const std::optional<AppList> &apps() const { return _apps; }
    LHSubscribeToNewsletterMoreAppsThumbnailCache *thumbnailCache() const
    {
        return _thumbnailCache;
    }
    QStringList appIdentifiersToExclude() const { return _appIdentifiersToExclude; }
    QStringList highPriorityAppIdentifiers() const { return _highPriorityAppIdentifiers; }
    QProgressBar *activityIndicator() const { return _activityIndicator; }
    // Takes the indicator's place when the list cannot be loaded.
    QLabel *statusLabel() const { return m_statusLabel; }
    bool isActivityIndicatorAnimating() const;

    void fetchApps();
    // Rebuilds every row from `apps`.
    void reloadData();

    int numberOfRowsInTableView() const;
    QWidget *tableViewRowViewForRow(int row);
    void tableViewSelectionDidChange();
    void tableViewClickedAction() { }

    void
    thumbnailCacheDidLoadThumbnailsForURLs(LHSubscribeToNewsletterMoreAppsThumbnailCache *cache,
                                           const QList<QUrl> &urls) override;

private:
    void viewDidLoad();
    void configureRowView(LHSubscribeToNewsletterMoreAppsDisplayTableViewCell *cell, int row);
    void fetchDidComplete(const std::optional<AppList> &apps);
    void stopActivityIndicator();

    QPointer<QTableWidget> _tableView;
    std::optional<AppList> _apps;
    LHSubscribeToNewsletterMoreAppsThumbnailCache *_thumbnailCache = nullptr;
    QStringList _appIdentifiersToExclude;
    QStringList _highPriorityAppIdentifiers;
    QPointer<QProgressBar> _activityIndicator;
    QPointer<QLabel> m_statusLabel;
    QPointer<LHSubscribeToNewsletterMoreAppsFetcher> m_fetcher;
    QPixmap m_placeholderPixmap;
};
