#include "newsletter/LHSubscribeToNewsletterMoreAppsDisplayViewController.h"

#include "newsletter/LHNewsletterColors.h"
#include "newsletter/LHNewsletterNetwork.h"
#include "newsletter/LHSubscribeToNewsletterMoreAppsFetcher.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QTableWidget>

namespace {

constexpr int RowHeight = 70;

void setBackground(QWidget *widget, const QBrush &brush)
{
    QPalette palette = widget->palette();
    palette.setBrush(QPalette::Window, brush);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

} // namespace

LHSubscribeToNewsletterMoreAppsDisplayTableViewCell::
    LHSubscribeToNewsletterMoreAppsDisplayTableViewCell(QWidget *parent)
    : QWidget(parent)
    , m_titleLabel(new QLabel(this))
    , m_imageView(new QLabel(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 6, 10, 6);
    layout->setSpacing(10);
    m_imageView->setFixedSize(
        int(LHSubscribeToNewsletterMoreAppsDisplayViewController::ThumbnailSide),
        int(LHSubscribeToNewsletterMoreAppsDisplayViewController::ThumbnailSide));
    m_imageView->setAlignment(Qt::AlignCenter);
    m_titleLabel->setTextFormat(Qt::PlainText);
    m_titleLabel->setWordWrap(true);
    // Light text colours whatever the desktop's theme, over the light pattern.
    QPalette text = m_titleLabel->palette();
    text.setColor(QPalette::WindowText, QColor(30, 30, 30));
    m_titleLabel->setPalette(text);
    layout->addWidget(m_imageView);
    layout->addWidget(m_titleLabel, 1);
    setSelected(false);
}

void LHSubscribeToNewsletterMoreAppsDisplayTableViewCell::setSelected(bool selected)
{
    m_selected = selected;
    const QBrush brush =
        selected ? QBrush(palette().color(QPalette::Mid)) : lhstn_windowBackgroundColor();
    setBackground(this, brush);
    setBackground(m_titleLabel, brush);
}

LHSubscribeToNewsletterMoreAppsDisplayViewController::
    LHSubscribeToNewsletterMoreAppsDisplayViewController(
        const QStringList &appIdentifiersToExclude, const QStringList &highPriorityAppIdentifiers,
        QWidget *parent)
    : QWidget(parent)
    , _tableView(new QTableWidget(this))
    , _appIdentifiersToExclude(appIdentifiersToExclude)
    , _highPriorityAppIdentifiers(highPriorityAppIdentifiers)
    , _activityIndicator(new QProgressBar(this))
    , m_statusLabel(new QLabel(this))
{
    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_tableView, 0, 0);
    // The indicator and its message sit over the middle of the table.
    layout->addWidget(_activityIndicator, 0, 0, Qt::AlignCenter);
    layout->addWidget(m_statusLabel, 0, 0, Qt::AlignCenter);
    _activityIndicator->setFixedWidth(80);
    _activityIndicator->setTextVisible(false);
    _activityIndicator->hide();
    m_statusLabel->hide();

    _tableView->setColumnCount(1);
    _tableView->horizontalHeader()->hide();
    _tableView->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    _tableView->verticalHeader()->hide();
    _tableView->verticalHeader()->setDefaultSectionSize(RowHeight);
    _tableView->setShowGrid(false);
    _tableView->setFrameShape(QFrame::NoFrame);
    _tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    _tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    _tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _tableView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QObject::connect(_tableView, &QTableWidget::itemSelectionChanged, this,
                     [this] { tableViewSelectionDidChange(); });
    viewDidLoad();
}

LHSubscribeToNewsletterMoreAppsDisplayViewController::
    ~LHSubscribeToNewsletterMoreAppsDisplayViewController()
{
    _thumbnailCache->setDelegate(nullptr);
}

void LHSubscribeToNewsletterMoreAppsDisplayViewController::viewDidLoad()
{
    _thumbnailCache = new LHSubscribeToNewsletterMoreAppsThumbnailCache(this);
    _thumbnailCache->registerThumbnailSize(QSizeF(ThumbnailSide, ThumbnailSide));
    _thumbnailCache->setDelegate(this);
    QPalette clear = _tableView->palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    _tableView->setPalette(clear);
    _tableView->viewport()->setAutoFillBackground(false);
    fetchApps();
}

bool LHSubscribeToNewsletterMoreAppsDisplayViewController::isActivityIndicatorAnimating() const
{
    return _activityIndicator->isVisible() && _activityIndicator->maximum() == 0;
}

void LHSubscribeToNewsletterMoreAppsDisplayViewController::fetchApps()
{
    // A busy bar: no range.
    _activityIndicator->setRange(0, 0);
    _activityIndicator->show();
    m_statusLabel->hide();
    delete m_fetcher;
    m_fetcher = new LHSubscribeToNewsletterMoreAppsFetcher(this);
    m_fetcher->fetchAppsWithCompletionBlock(
        [this](const std::optional<AppList> &apps, const platform::Error &) {
            fetchDidComplete(apps);
        });
}

void LHSubscribeToNewsletterMoreAppsDisplayViewController::stopActivityIndicator()
{
    _activityIndicator->setRange(0, 1);
    _activityIndicator->hide();
}

void LHSubscribeToNewsletterMoreAppsDisplayViewController::fetchDidComplete(
    const std::optional<AppList> &fetched)
{
    if (m_fetcher)
        m_fetcher->deleteLater();
    if (!fetched) {
        // A failure is said as such, never shown as loading for ever.
        stopActivityIndicator();
        m_statusLabel->setText(
            QCoreApplication::translate("LHSubscribeToNewsletterKit", "Could not load."));
        m_statusLabel->show();
        return;
    }
    AppList apps = *fetched;
    if (!_appIdentifiersToExclude.isEmpty()) {
        apps.removeIf([this](const std::shared_ptr<LHAppInfoObject> &app) {
            return _appIdentifiersToExclude.contains(app->appID());
        });
    }
    if (!_highPriorityAppIdentifiers.isEmpty()) {
        AppList first;
        for (const QString &identifier : std::as_const(_highPriorityAppIdentifiers)) {
            for (const auto &app : std::as_const(apps)) {
                if (app->appID() == identifier)
                    first.append(app);
            }
        }
        apps.removeIf(
            [&first](const std::shared_ptr<LHAppInfoObject> &app) { return first.contains(app); });
        apps = first + apps;
    }
    _apps = apps;
    reloadData();
    stopActivityIndicator();
}

int LHSubscribeToNewsletterMoreAppsDisplayViewController::numberOfRowsInTableView() const
{
    return _apps ? int(_apps->size()) : 0;
}

QWidget *LHSubscribeToNewsletterMoreAppsDisplayViewController::tableViewRowViewForRow(int row)
{
    auto *cell = new LHSubscribeToNewsletterMoreAppsDisplayTableViewCell;
    const auto &app = _apps->at(row);
    cell->titleLabel()->setText(app->appName());
    const QUrl icon = app->iconImageURL();
    const QImage image = icon.isEmpty() ? _thumbnailCache->placeholderImage()
                                        : _thumbnailCache->loadThumbnailForURL(icon);
    cell->imageView()->setPixmap(QPixmap::fromImage(image));
    return cell;
}

void LHSubscribeToNewsletterMoreAppsDisplayViewController::reloadData()
{
    const int rows = numberOfRowsInTableView();
    const QSignalBlocker blocker(_tableView);
    _tableView->clearContents();
    _tableView->setRowCount(rows);
    for (int row = 0; row < rows; ++row) {
        auto *item = new QTableWidgetItem;
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        _tableView->setItem(row, 0, item);
        _tableView->setCellWidget(row, 0, tableViewRowViewForRow(row));
    }
}

void LHSubscribeToNewsletterMoreAppsDisplayViewController::tableViewSelectionDidChange()
{
    const QList<QTableWidgetItem *> selected = _tableView->selectedItems();
    for (int row = 0; row < _tableView->rowCount(); ++row) {
        if (auto *cell = static_cast<LHSubscribeToNewsletterMoreAppsDisplayTableViewCell *>(
                _tableView->cellWidget(row, 0)))
            cell->setSelected(_tableView->item(row, 0) && _tableView->item(row, 0)->isSelected());
    }
    if (selected.isEmpty() || !_apps)
        return;
    const int row = selected.first()->row();
    if (row < 0 || row >= _apps->size())
        return;
    // The address comes from downloaded data: only a secure store page goes to the browser.
    const QUrl page = _apps->at(row)->appStoreLinkURL();
    if (lhstn::isOpenableAddress(page))
        QDesktopServices::openUrl(page);
    _tableView->clearSelection();
}

void LHSubscribeToNewsletterMoreAppsDisplayViewController::thumbnailCacheDidLoadThumbnailsForURLs(
    LHSubscribeToNewsletterMoreAppsThumbnailCache *, const QList<QUrl> &)
{
    reloadData();
}
