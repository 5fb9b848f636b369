/*
 * Shows a list of applications with icon and name and opens an application's store page on a
 * click. Construction sets up the table and starts a fetch; its result is filtered, reordered and
 * kept in _apps, from which reloadData() fills the rows. Icons come from the thumbnail cache,
 * whose delegate call runs reloadData() again, so rows are refreshed in place. A selection change
 * acts as the click: it opens the page and clears the selection.
 */
#include "newsletter/LHSubscribeToNewsletterMoreAppsDisplayViewController.h"

#include "newsletter/LHNewsletterColors.h"
#include "newsletter/LHNewsletterNetwork.h"
#include "newsletter/LHSubscribeToNewsletterMoreAppsFetcher.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QTableWidget>

namespace {

constexpr int RowHeight = 70;
// Property on a row widget with the cacheKey() of the image it shows, compared on reload.
const char *const ShownImageKey = "lhstn_shownImage";

} // namespace

LHSubscribeToNewsletterMoreAppsDisplayTableViewCell::
    LHSubscribeToNewsletterMoreAppsDisplayTableViewCell(QWidget *parent)
    : QWidget(parent)
    , m_titleLabel(new QLabel(this))
    , m_imageView(new QLabel(this))
{
    const int side = int(LHSubscribeToNewsletterMoreAppsDisplayViewController::ThumbnailSide);
    m_imageView->setGeometry(10, 6, side, side);
    m_imageView->setAlignment(Qt::AlignCenter);
    // Names come from downloaded data; plain text shows any markup in them as characters.
    m_titleLabel->setTextFormat(Qt::PlainText);
    m_titleLabel->setWordWrap(true);
    applySelectionColours();
}

void LHSubscribeToNewsletterMoreAppsDisplayTableViewCell::resizeEvent(QResizeEvent *event)
{
    // Placed by hand: a list of many rows makes no layouts to run.
    QWidget::resizeEvent(event);
    // right() is the last pixel inside, so 11 more leaves a gap of 10. For an image side of 50 it
    // is 59, the text starts at 70, and a row 300 wide gives it 220; a row too narrow gives it 0.
    const int left = m_imageView->geometry().right() + 11;
    m_titleLabel->setGeometry(left, 0, qMax(0, width() - left - 10), height());
}

void LHSubscribeToNewsletterMoreAppsDisplayTableViewCell::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    applySelectionColours();
}

void LHSubscribeToNewsletterMoreAppsDisplayTableViewCell::applySelectionColours()
{
    // The title label draws no background of its own: it shows the row's, so both change at once.
    QPalette colours = palette();
    colours.setBrush(QPalette::Window,
                     m_selected ? QBrush(colours.color(QPalette::Mid))
                                : lhstn_windowBackgroundColor());
    // Dark text whatever the desktop's theme, over the light pattern.
    colours.setColor(QPalette::WindowText, QColor(30, 30, 30));
    setPalette(colours);
    setAutoFillBackground(true);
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
    // The single column fills the table's width, so there is nothing to scroll sideways.
    _tableView->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    _tableView->verticalHeader()->hide();
    _tableView->verticalHeader()->setDefaultSectionSize(RowHeight);
    _tableView->setShowGrid(false);
    _tableView->setFrameShape(QFrame::NoFrame);
    _tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    _tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    _tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _tableView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A click opens the row's page at once: there is no current row to move with the keyboard.
    _tableView->setFocusPolicy(Qt::NoFocus);
    QObject::connect(_tableView, &QTableWidget::itemSelectionChanged, this,
                     [this] { tableViewSelectionDidChange(); });
    // Last, because it starts the fetch, which shows the indicator and hides the label set up
    // above.
    viewDidLoad();
}

LHSubscribeToNewsletterMoreAppsDisplayViewController::
    ~LHSubscribeToNewsletterMoreAppsDisplayViewController()
{
    // The cache has this object as its parent and can outlast this destructor; clearing the
    // delegate keeps it from calling into a controller already torn down.
    _thumbnailCache->setDelegate(nullptr);
}

void LHSubscribeToNewsletterMoreAppsDisplayViewController::viewDidLoad()
{
    _thumbnailCache = new LHSubscribeToNewsletterMoreAppsThumbnailCache(this);
    _thumbnailCache->registerThumbnailSize(QSizeF(ThumbnailSide, ThumbnailSide));
    _thumbnailCache->setDelegate(this);
    QPalette clear = _tableView->palette();
    // The table paints no base of its own, so what lies behind it shows where no row covers it.
    clear.setColor(QPalette::Base, Qt::transparent);
    _tableView->setPalette(clear);
    _tableView->viewport()->setAutoFillBackground(false);
    fetchApps();
}

bool LHSubscribeToNewsletterMoreAppsDisplayViewController::isActivityIndicatorAnimating() const
{
    // The range 0 to 0 marks the busy state; isVisible() is also false while the window itself is
    // hidden.
    return _activityIndicator->isVisible() && _activityIndicator->maximum() == 0;
}

void LHSubscribeToNewsletterMoreAppsDisplayViewController::fetchApps()
{
    // A busy bar: no range.
    _activityIndicator->setRange(0, 0);
    _activityIndicator->show();
    m_statusLabel->hide();
    // A new run replaces the fetcher of an earlier one.
    delete m_fetcher;
    m_fetcher = new LHSubscribeToNewsletterMoreAppsFetcher(this);
    m_fetcher->fetchAppsWithCompletionBlock(
        [this](const std::optional<AppList> &apps, const platform::Error &) {
            fetchDidComplete(apps);
        });
}

void LHSubscribeToNewsletterMoreAppsDisplayViewController::stopActivityIndicator()
{
    // A real range ends the busy state that isActivityIndicatorAnimating() looks for.
    _activityIndicator->setRange(0, 1);
    _activityIndicator->hide();
}

void LHSubscribeToNewsletterMoreAppsDisplayViewController::fetchDidComplete(
    const std::optional<AppList> &fetched)
{
    // This runs inside the fetcher's own completion call, so the fetcher may only be deleted
    // later.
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
    // Exclusion comes first, so an identifier in both lists stays out.
    if (!_appIdentifiersToExclude.isEmpty()) {
        apps.removeIf([this](const std::shared_ptr<LHAppInfoObject> &app) {
            return _appIdentifiersToExclude.contains(app->appID());
        });
    }
    // Moves priority applications to the front in the order of the identifier list, the others
    // keeping theirs: A, B, C, D with priorities D, B gives D, B, A, C. An identifier that matches
    // nothing adds nothing.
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
    // Made without a parent; the table takes ownership in setCellWidget().
    auto *cell = new LHSubscribeToNewsletterMoreAppsDisplayTableViewCell;
    configureRowView(cell, row);
    return cell;
}

void LHSubscribeToNewsletterMoreAppsDisplayViewController::configureRowView(
    LHSubscribeToNewsletterMoreAppsDisplayTableViewCell *cell, int row)
{
    const auto &app = _apps->at(row);
    cell->titleLabel()->setText(app->appName());
    // An application without an icon address gets the placeholder, and the cache is not asked to
    // load anything.
    const QUrl icon = app->iconImageURL();
    const QImage image = icon.isEmpty() ? _thumbnailCache->placeholderImage()
                                        : _thumbnailCache->loadThumbnailForURL(icon);
    // Reloads ask every row again; only a changed image is converted and drawn again.
    if (cell->property(ShownImageKey).toLongLong() != image.cacheKey() ||
        cell->imageView()->pixmap().isNull()) {
        // The placeholder is converted once and its pixmap shared by the rows that show it.
        if (m_placeholderPixmap.isNull())
            m_placeholderPixmap = QPixmap::fromImage(_thumbnailCache->placeholderImage());
        cell->imageView()->setPixmap(image.cacheKey() ==
                                             _thumbnailCache->placeholderImage().cacheKey()
                                         ? m_placeholderPixmap
                                         : QPixmap::fromImage(image));
        cell->setProperty(ShownImageKey, image.cacheKey());
    }
}

void LHSubscribeToNewsletterMoreAppsDisplayViewController::reloadData()
{
    const int rows = numberOfRowsInTableView();
    // Clearing the selection would otherwise run tableViewSelectionDidChange() in the middle of
    // the reload; with the signal blocked, each kept row is deselected by hand below.
    const QSignalBlocker blocker(_tableView);
    _tableView->clearSelection();
    // With an unchanged count the items and widgets stay, so an icon arriving does not rebuild the
    // list.
    if (_tableView->rowCount() != rows) {
        _tableView->clearContents();
        _tableView->setRowCount(rows);
    }
    for (int row = 0; row < rows; ++row) {
        // Rows already made are asked again for their contents; the widgets stay.
        if (auto *cell = static_cast<LHSubscribeToNewsletterMoreAppsDisplayTableViewCell *>(
                _tableView->cellWidget(row, 0))) {
            cell->setSelected(false);
            configureRowView(cell, row);
            continue;
        }
        // The cell widget covers this item, but selection works on items, so each row needs one.
        auto *item = new QTableWidgetItem;
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        _tableView->setItem(row, 0, item);
        _tableView->setCellWidget(row, 0, tableViewRowViewForRow(row));
    }
}

// Runs for a click and again, nested, for the clearSelection() at the end: the second pass finds
// nothing selected, returns the rows to their normal colours and stops at the empty check.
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
    // A click on a row already selected changes no selection and sends no signal; clearing lets
    // the same row be opened again.
    _tableView->clearSelection();
}

void LHSubscribeToNewsletterMoreAppsDisplayViewController::thumbnailCacheDidLoadThumbnailsForURLs(
    LHSubscribeToNewsletterMoreAppsThumbnailCache *, const QList<QUrl> &)
{
    // Goes through all rows whatever the addresses; configureRowView() converts only images that
    // changed.
    reloadData();
}
