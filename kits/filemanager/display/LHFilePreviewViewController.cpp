/*
 * Builds the preview pane on first use and keeps its preview, title and dates in step with one
 * represented object. Setting an object stores it and, once the view exists, refreshes the texts,
 * the dates and the preview. Resize and show events on the view start a layout, which tries ever
 * taller previews and lets each pass move the date format one step longer or shorter. Frames here
 * have their y axis pointing up, so a frame's y() is its bottom edge and smaller values lie lower
 * in the pane. Methods that touch labels need the view to be loaded.
 */
#include "LHFilePreviewViewController.h"

#include "DisplayGeometry.h"

#include "filemanager/model/LHFMAKLocalizedString.h"
#include "filemanager/model/LHUserDefaults.h"

#include "platform/desktop/PreviewView.h"
#include "platform/desktop/Sound.h"
#include "platform/files/FileFacts.h"
#include "platform/files/Paths.h"

#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QWidget>

#include <cmath>

namespace {

// Where the preview sits in the pane and how close the labels below it may come to the edges.
constexpr qreal PreviewLeftInset = 5;
constexpr qreal PreviewTopInset = 10;
constexpr qreal LabelSpacing = 3;
constexpr qreal CaptionToDateSpacing = 5;
// The created caption's width over this puts the dates' column right of the pane's middle.
constexpr qreal DateColumnOffsetDivisor = 1.6;
// Growing the preview: the step, the room kept under the last date, and the room kept above
// the preview's bottom within the pane's full height.
constexpr qreal PreviewHeightStep = 20;
constexpr qreal MaximumRoomUnderLastDate = 40;
constexpr qreal MinimumRoomBelowPreview = 20;

constexpr QSize InitialViewSize(260, 480);

QString fileNameOf(const QUrl &url)
{
    return platform::lastPathComponent(url.toLocalFile());
}

// Trailing slashes come off because a path such as “link/” resolves to the link's target rather
// than the link.
LHFileReference referenceFor(const QUrl &url)
{
    // The item itself: an alias is followed as the link the user sees, renamed or not.
    return {platform::FileIdentity::ofItem(platform::localPathWithoutTrailingSlashes(url)), url};
}

// An empty URL or a file that does not exist gives three invalid dates, which the labels show as
// N/A.
LHFilePreviewViewController::FileInformationDates datesOf(const QUrl &url)
{
    if (url.isEmpty())
        return {};
    const auto facts = platform::FileFacts::read(platform::localPathWithoutTrailingSlashes(url));
    if (!facts.exists())
        return {};
    // Filled by position, so the order must stay that of the struct's fields: access,
    // modification, creation. All three are QDateTime, so the compiler would not notice a swap.
    return {facts.accessTime.toDateTime(), facts.modificationTime.toDateTime(),
            facts.birthTime.toDateTime()};
}

// The widget's preferred size, cut to the given limits: a title that wants 400 in a pane 260 wide
// gets 260. A smaller hint is left as it is.
QSize fittingSize(const QWidget *widget, qreal maxWidth, qreal maxHeight)
{
    const QSize hint = widget->sizeHint();
    return {std::min(hint.width(), int(std::ceil(maxWidth))),
            std::min(hint.height(), int(std::ceil(maxHeight)))};
}

// Keeps the frame's origin, so a longer text grows to the right and upwards.
void sizeToFit(QWidget *widget)
{
    QRectF frame = frameInSuperview(widget);
    frame.setSize(widget->sizeHint());
    setFrameInSuperview(widget, frame);
}

// A widget of 100 by 20 centred at (130, 50) gets its origin at (80, 40).
void setFrameCentredAt(QWidget *widget, const QPointF &centre)
{
    const QSizeF size = widget->size();
    setFrameInSuperview(widget,
                        QRectF(centre.x() - size.width() / 2, centre.y() - size.height() / 2,
                               size.width(), size.height()));
}

void setFrameOrigin(QWidget *widget, const QPointF &origin)
{
    setFrameInSuperview(widget, QRectF(origin, QSizeF(widget->size())));
}

QLabel *makeLabel(QWidget *parent, const QString &text, Qt::Alignment alignment)
{
    auto *label = new QLabel(text, parent);
    // QLabel otherwise guesses the format, and a file named “<b>a</b>” would be shown as markup.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(alignment | Qt::AlignVCenter);
    // Without this the Window colour that applyLabelColours() sets would not be painted.
    label->setAutoFillBackground(true);
    label->adjustSize();
    return label;
}

} // namespace

LHFilePreviewViewController::LHFilePreviewViewController(QObject *parent)
    : QObject(parent)
{
    LHUserDefaults *defaults = LHUserDefaults::standardUserDefaults();
    const QString key = QLatin1String(QuicklookPreviewStyleDefaultsKey);
    const QVariant stored = defaults->objectForKey(key);
    // With nothing stored, the default is used but not written, so the key stays unset until the
    // user picks a style.
    if (!stored.isValid()) {
        _qlPreviewStyle = CompactStyle;
    } else {
        bool ok = false;
        const qint64 value = stored.toLongLong(&ok);
        // Checked at full width before the cast to unsigned: 4294967296 would otherwise wrap to 0
        // and pass for the normal style. A value that is no number or no known style is replaced
        // in the defaults by compact.
        if (ok && (value == NormalStyle || value == CompactStyle)) {
            _qlPreviewStyle = unsigned(value);
        } else {
            _qlPreviewStyle = CompactStyle;
            defaults->setIntegerForKey(CompactStyle, key);
        }
    }
}

LHFilePreviewViewController::~LHFilePreviewViewController()
{
    // A host that took the view may keep it longer than this controller lives, so the filter goes
    // first and no event of the view reaches a controller being destroyed. The members are
    // QPointers and read as null if the host has already deleted the view.
    if (m_view)
        m_view->removeEventFilter(this);
    // The preview was told not to close with its window, so it is closed here.
    if (_previewView)
        _previewView->close();
    // A view that no host took is ours to delete.
    if (m_view && !m_view->parentWidget())
        delete m_view;
}

QWidget *LHFilePreviewViewController::view()
{
    // Also true after a host has deleted the view, in which case a new one is built.
    if (!m_view)
        loadView();
    return m_view;
}

// Makes the preview a child of m_view, which must therefore exist already. Any style but compact
// gives the normal one.
platform::PreviewView *LHFilePreviewViewController::makePreviewView(unsigned style)
{
    auto *previewView =
        new platform::PreviewView(style == CompactStyle ? platform::PreviewView::Style::Compact
                                                        : platform::PreviewView::Style::Normal,
                                  m_view);
    previewView->setShouldCloseWithWindow(false);
    return previewView;
}

void LHFilePreviewViewController::loadView()
{
    m_view = new QWidget;
    m_view->resize(InitialViewSize);

    // Until an object is shown, as a pane told to show nothing says.
    _titleLabel =
        makeLabel(m_view, LHFMAK_LocalizedString(QStringLiteral("Loading...")), Qt::AlignHCenter);
    QFont titleFont = _titleLabel->font();
    titleFont.setBold(true);
    _titleLabel->setFont(titleFont);
    _titleLabel->setAutoFillBackground(false);
    // Measured again, since makeLabel() sized the label before its font was bold.
    _titleLabel->adjustSize();
    _openFileButton = new QPushButton(LHFMAK_LocalizedString(QStringLiteral("Open")), m_view);
    _openFileButton->adjustSize();
    connect(_openFileButton, &QPushButton::clicked, this,
            [this] { openFileAction(_openFileButton); });
    _createdTitleLabel =
        makeLabel(m_view, LHFMAK_LocalizedString(QStringLiteral("Created")), Qt::AlignRight);
    _modifiedTitleLabel =
        makeLabel(m_view, LHFMAK_LocalizedString(QStringLiteral("Modified")), Qt::AlignRight);
    _lastOpenedTitleLabel =
        makeLabel(m_view, LHFMAK_LocalizedString(QStringLiteral("Last opened")), Qt::AlignRight);
    // The date labels start empty and get their text from
    // formatDateInformationLabelsWithDateStyle().
    _creationDateDisplayLabel = makeLabel(m_view, QString(), Qt::AlignLeft);
    _modifiedDateDisplayLabel = makeLabel(m_view, QString(), Qt::AlignLeft);
    _lastOpenedDateDisplayLabel = makeLabel(m_view, QString(), Qt::AlignLeft);

    _previewView = makePreviewView(_qlPreviewStyle);
    setFrameInSuperview(_previewView, QRectF(0, 0, m_view->width(), qreal(m_view->height()) / 2));

    // Installed only now because the filter lays out and colours the labels, which must all exist
    // by then. The resize above therefore starts no layout; the show event does.
    m_view->installEventFilter(this);

    // Catches up with an object set before the view was loaded. With none, the title made above
    // stands and no date formatter is created.
    if (m_representedObject.isValid())
        updateForRepresentedObject();
    applyLabelColours();

    m_contextMenu = new QMenu(m_view);
    const auto addStyleItem = [this](const QString &title, unsigned tag) {
        QAction *item = m_contextMenu->addAction(LHFMAK_LocalizedString(title));
        // The action carries its style as data, which the toggle reads back to learn what was
        // picked.
        item->setData(tag);
        item->setCheckable(true);
        item->setChecked(tag == _qlPreviewStyle);
        connect(item, &QAction::triggered, this,
                [this, item] { toggleQuicklookPreviewDisplayModeAction(item); });
    };
    addStyleItem(QStringLiteral("Compact Preview"), CompactStyle);
    addStyleItem(QStringLiteral("Normal Preview"), NormalStyle);
    _previewView->setMenu(m_contextMenu);
}

bool LHFilePreviewViewController::eventFilter(QObject *watched, QEvent *event)
{
    // Layout moves only the children and never resizes m_view, so it cannot set itself off again.
    if (watched == m_view && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        relayoutInterface();
    // In the dark the labels take the background of wherever the view is shown: a column view
    // takes the view out when the selection goes and puts it back, under its own colours.
    if (watched == m_view && event->type() == QEvent::PaletteChange)
        applyLabelColours();
    // The base class returns false, so the view still handles the event itself.
    return QObject::eventFilter(watched, event);
}

// Before the view is loaded the object is only stored; loadView() then shows it.
void LHFilePreviewViewController::setRepresentedObject(const QVariant &object)
{
    m_representedObject = object;
    if (isViewLoaded())
        updateForRepresentedObject();
}

// A null item becomes an invalid QVariant, so the pane treats it as no object rather than as one
// of an unknown kind. The URL overload does the same for an empty URL.
void LHFilePreviewViewController::setRepresentedObject(const LHFileURLImageBrowserItemPtr &item)
{
    setRepresentedObject(item ? QVariant::fromValue(item) : QVariant());
}

void LHFilePreviewViewController::setRepresentedObject(const QUrl &url)
{
    setRepresentedObject(url.isEmpty() ? QVariant() : QVariant(url));
}

// Settles the title, the file reference and the URL by the object's kind, then refreshes the dates
// and the preview from that URL. For a kind it cannot preview the URL stays empty, which empties
// the preview and turns the dates to N/A.
void LHFilePreviewViewController::updateForRepresentedObject()
{
    QUrl url;
    const QVariant &object = m_representedObject;
    // The second test matters: a variant can hold the item type and still carry a null pointer.
    if (object.metaType() == QMetaType::fromType<LHFileURLImageBrowserItemPtr>() &&
        object.value<LHFileURLImageBrowserItemPtr>()) {
        const auto item = object.value<LHFileURLImageBrowserItemPtr>();
        url = item->fileURL();
        _titleLabel->setText(item->fileTitle());
        _fileRefURLForPreview = referenceFor(url);
    } else if (object.metaType() == QMetaType::fromType<QUrl>() && object.toUrl().isLocalFile()) {
        url = object.toUrl();
        _titleLabel->setText(fileNameOf(url));
        _fileRefURLForPreview = referenceFor(url);
    } else if (object.isValid()) {
        _fileRefURLForPreview = {};
    } else {
        _titleLabel->setText(LHFMAK_LocalizedString(QStringLiteral("Loading...")));
        _fileRefURLForPreview = {};
    }

    QRectF titleFrame = frameInSuperview(_titleLabel);
    titleFrame.setSize(fittingSize(_titleLabel, m_view->width(), _titleLabel->height()));
    setFrameInSuperview(_titleLabel, titleFrame);

    // The dates first: the preview reads the file on a worker, and on Linux that read can move
    // the access time the pane shows as "last opened" to this very moment.
    _fileInformationDates = datesOf(url);
    _previewView->setPreviewItem(url);

    // The first object starts with the longest format. Later ones keep the style the layout last
    // arrived at, so changing files does not throw the pane back to dates too wide for it.
    if (!_dateFormatter) {
        _dateFormatter = std::make_unique<DateFormatter>();
        formatDateInformationLabelsWithDateStyle(DateFormatter::FullStyle,
                                                 DateFormatter::ShortStyle);
    } else {
        formatDateInformationLabelsWithDateStyle(_dateFormatter->dateStyle(),
                                                 _dateFormatter->timeStyle());
    }
}

// Rewrites the three dates from _fileInformationDates, so dates put in with
// setFileInformationDates() appear once this has run. It also remembers the styles in the
// formatter, where the shorten and grow steps read them as their current position.
void LHFilePreviewViewController::formatDateInformationLabelsWithDateStyle(
    DateFormatter::Style dateStyle, DateFormatter::Style timeStyle)
{
    if (!_dateFormatter)
        _dateFormatter = std::make_unique<DateFormatter>();
    _dateFormatter->setDateStyle(dateStyle);
    _dateFormatter->setTimeStyle(timeStyle);
    const auto text = [this](const QDateTime &date) {
        return date.isValid() ? _dateFormatter->stringFromDate(date)
                              : LHFMAK_LocalizedString(QStringLiteral("N/A"));
    };
    _creationDateDisplayLabel->setText(text(_fileInformationDates.creationDate));
    _modifiedDateDisplayLabel->setText(text(_fileInformationDates.contentModificationDate));
    _lastOpenedDateDisplayLabel->setText(text(_fileInformationDates.contentAccessDate));

    QLabel *const dateLabels[] = {_creationDateDisplayLabel, _modifiedDateDisplayLabel,
                                  _lastOpenedDateDisplayLabel};
    for (QLabel *label : dateLabels)
        sizeToFit(label);
    // All three labels take the creation date's left edge, rounded down to a whole pixel, so the
    // column stays straight after the texts change width.
    const qreal x = std::floor(frameInSuperview(_creationDateDisplayLabel).x());
    for (QLabel *label : dateLabels)
        setFrameOrigin(label, QPointF(x, frameInSuperview(label).y()));
}

bool LHFilePreviewViewController::doDateDisplayLabelsFit() const
{
    const qreal width = m_view->width();
    for (const QLabel *label :
         {_creationDateDisplayLabel, _modifiedDateDisplayLabel, _lastOpenedDateDisplayLabel}) {
        // Touching the edge still fits: in a pane 260 wide, a label at x 150 may be 110 wide but
        // not 111.
        if (frameInSuperview(label).right() > width)
            return false;
    }
    return true;
}

// Takes one step per call: full date with short time, medium with short time, short with short
// time, then short date alone, where it stays. A pane that needs more steps gets them from later
// layout passes.
void LHFilePreviewViewController::shortenFormatterAndUpdateLabels()
{
    // Nothing shown yet: no dates to write.
    if (!_dateFormatter)
        return;
    switch (_dateFormatter->dateStyle()) {
    case DateFormatter::FullStyle:
        formatDateInformationLabelsWithDateStyle(DateFormatter::MediumStyle,
                                                 DateFormatter::ShortStyle);
        break;
    case DateFormatter::MediumStyle:
        formatDateInformationLabelsWithDateStyle(DateFormatter::ShortStyle,
                                                 DateFormatter::ShortStyle);
        break;
    case DateFormatter::ShortStyle:
        formatDateInformationLabelsWithDateStyle(DateFormatter::ShortStyle, DateFormatter::NoStyle);
        break;
    default:
        formatDateInformationLabelsWithDateStyle(_dateFormatter->dateStyle(),
                                                 DateFormatter::ShortStyle);
        break;
    }
}

// Tries the next longer format by writing it and measuring the labels, since widths are known only
// once the text is set. From medium it tries full, and goes back to medium with its time if a
// label then passes the right edge.
void LHFilePreviewViewController::attemptToGrowFormatterAndUpdateLabels()
{
    if (!_dateFormatter)
        return;
    const DateFormatter::Style previousDate = _dateFormatter->dateStyle();
    const DateFormatter::Style previousTime = _dateFormatter->timeStyle();
    switch (previousDate) {
    case DateFormatter::MediumStyle:
        formatDateInformationLabelsWithDateStyle(DateFormatter::FullStyle,
                                                 DateFormatter::ShortStyle);
        break;
    case DateFormatter::ShortStyle:
        formatDateInformationLabelsWithDateStyle(DateFormatter::MediumStyle,
                                                 DateFormatter::ShortStyle);
        break;
    default:
        // Full is as long as it gets; other styles are not stepped.
        return;
    }
    if (!doDateDisplayLabelsFit()) {
        formatDateInformationLabelsWithDateStyle(
            previousDate,
            previousDate == DateFormatter::ShortStyle ? DateFormatter::NoStyle : previousTime);
    }
}

// Stacks everything downwards from the preview, each frame placed from the one before, so the
// order of these steps matters. The frames are read back after being set because the next position
// depends on them.
void LHFilePreviewViewController::doRelayoutInterfaceWithProposedHeightOfPreviewImage(qreal height)
{
    const qreal W = m_view->width();
    const qreal V = m_view->height();
    // In a pane 480 high, a preview of 240 has its bottom at 480 - 240 - 10 = 230 and its top at
    // 470, 10 below the pane's top.
    const qreal previewBottom = V - height - PreviewTopInset;
    setFrameInSuperview(_previewView,
                        QRectF(PreviewLeftInset, previewBottom, W - PreviewLeftInset, height));

    QRectF titleFrame = frameInSuperview(_titleLabel);
    titleFrame.setSize(fittingSize(_titleLabel, std::ceil(W), std::ceil(_titleLabel->height())));
    setFrameInSuperview(_titleLabel, titleFrame);
    // The centre lies one title height under the preview, which leaves a gap of half that height:
    // with a bottom at 230 and a title 16 high, the title runs from 222 down to 206.
    setFrameCentredAt(_titleLabel, QPointF(W / 2, previewBottom - _titleLabel->height()));

    const qreal titleBottom = frameInSuperview(_titleLabel).y();
    // The button's top ends up LabelSpacing under the title: for a title bottom of 206 and a
    // button 24 high, the centre is 191 and the top 203.
    setFrameCentredAt(_openFileButton,
                      QPointF(frameInSuperview(_previewView).center().x(),
                              titleBottom - (_openFileButton->height() / 2.0 + LabelSpacing)));
    const qreal buttonBottom = frameInSuperview(_openFileButton).y();

    // Centres the first date rather than setting its left edge: with a pane 260 wide and a caption
    // 48 wide, the centre is at 130 + 48 / 1.6 = 160. The left edge that results is the column for
    // the other two dates.
    setFrameCentredAt(
        _creationDateDisplayLabel,
        QPointF(std::floor(W / 2 + _createdTitleLabel->width() / DateColumnOffsetDivisor),
                std::floor(buttonBottom - _creationDateDisplayLabel->height() / 2.0)));
    const QRectF creation = frameInSuperview(_creationDateDisplayLabel);

    // The caption ends CaptionToDateSpacing left of the date: for a date at x 110 and a caption 48
    // wide, it starts at 57 and ends at 105.
    setFrameOrigin(
        _createdTitleLabel,
        QPointF(creation.x() - _createdTitleLabel->width() - CaptionToDateSpacing, creation.y()));
    const QRectF created = frameInSuperview(_createdTitleLabel);
    setFrameCentredAt(_modifiedTitleLabel,
                      QPointF(created.center().x(),
                              created.y() - _modifiedTitleLabel->height() / 2.0 - LabelSpacing));
    const QRectF modified = frameInSuperview(_modifiedTitleLabel);
    // Moved left by the difference in width so that both captions end at the same x: one 80 wide
    // beside a “Created” 48 wide at 57 starts at 25 and also ends at 105.
    setFrameOrigin(_lastOpenedTitleLabel,
                   QPointF(created.x() - (_lastOpenedTitleLabel->width() - created.width()),
                           modified.y() - _lastOpenedTitleLabel->height() - LabelSpacing));
    const QRectF lastOpened = frameInSuperview(_lastOpenedTitleLabel);

    setFrameOrigin(_modifiedDateDisplayLabel, QPointF(creation.x(), modified.y()));
    setFrameOrigin(_lastOpenedDateDisplayLabel, QPointF(creation.x(), lastOpened.y()));

    // Comes last because the test reads the frames just set. The format moves by at most one step
    // in each pass.
    if (doDateDisplayLabelsFit())
        attemptToGrowFormatterAndUpdateLabels();
    else
        shortenFormatterAndUpdateLabels();
}

// Starts with the preview at half the pane's height and lets it grow while too much room is left
// under the last date. If that date starts at y 105, four steps of 20 bring it to 25 and a pane
// 480 high ends with a preview of 320.
void LHFilePreviewViewController::relayoutInterface()
{
    if (!isViewLoaded())
        return;
    const qreal V = m_view->height();
    qreal height = V / 2;
    doRelayoutInterfaceWithProposedHeightOfPreviewImage(height);
    while (frameInSuperview(_lastOpenedDateDisplayLabel).y() > MaximumRoomUnderLastDate) {
        height += PreviewHeightStep;
        // Tested before the layout, so a height that reaches the limit is never applied: in a pane
        // 480 high the last one tried is 440. A pane of 80 or less keeps the half-height layout.
        if (height >= V - MinimumRoomBelowPreview)
            break;
        doRelayoutInterfaceWithProposedHeightOfPreviewImage(height);
    }
}

// Asks the delegate to open the file; nothing is opened here, and without a delegate nothing
// happens.
void LHFilePreviewViewController::openFileAction(QObject *)
{
    QUrl url;
    // The reference is tried first because it can find the file after a rename, when the URL in
    // the represented object is out of date. If it yields nothing, the object's own URL is used.
    if (_fileRefURLForPreview.isValid())
        url = LHURLWatcherOneRenameOrRemoveEventOnly::URLByResolvingFileReference(
            _fileRefURLForPreview);
    if (url.isEmpty()) {
        const QVariant &object = m_representedObject;
        if (object.metaType() == QMetaType::fromType<LHFileURLImageBrowserItemPtr>()) {
            if (const auto item = object.value<LHFileURLImageBrowserItemPtr>())
                url = item->fileURL();
        } else if (object.metaType() == QMetaType::fromType<QUrl>()) {
            url = object.toUrl();
        } else if (object.isValid()) {
            // An object of a kind that has no file to open gets a beep, while a pane showing
            // nothing returns silently below.
            platform::beep();
            return;
        }
    }
    if (url.isEmpty())
        return;
    if (LHFilePreviewViewControllerDelegate *target = delegate())
        target->filePreviewViewControllerRequestedOpenFileForURL(this, url);
}

// Stores the picked style, then swaps the preview for a new one, since the style is given when a
// PreviewView is made. With no view loaded the choice is only recorded, and loadView() uses it.
void LHFilePreviewViewController::toggleQuicklookPreviewDisplayModeAction(QAction *menuItem)
{
    bool ok = false;
    const unsigned tag = menuItem ? menuItem->data().toUInt(&ok) : 0;
    if (!ok || tag >= 2 || tag == _qlPreviewStyle)
        return;
    LHUserDefaults::standardUserDefaults()->setObjectForKey(
        QVariant(qint64(tag)), QLatin1String(QuicklookPreviewStyleDefaultsKey));
    _qlPreviewStyle = tag;
    if (!isViewLoaded())
        return;

    platform::PreviewView *old = _previewView;
    // Frame and item are taken before the old view is closed, to be handed to its replacement.
    const QRect frame = old->geometry();
    const platform::PreviewItemPtr item = old->previewItem();
    platform::PreviewView *replacement = makePreviewView(tag);
    replacement->setGeometry(frame);
    // The menu belongs to m_view and is used again for the replacement, so the old view lets go of
    // it first.
    old->setMenu(nullptr);
    old->hide();
    old->setParent(nullptr);
    old->close();
    // Deleted later because the pick can come from the menu of this very view, whose code may
    // still be running.
    old->deleteLater();
    _previewView = replacement;
    // A child added to a parent already on screen stays hidden until it is shown.
    replacement->show();
    replacement->setPreviewItem(item);
    replacement->setMenu(m_contextMenu);
    for (QAction *action : m_contextMenu->actions())
        action->setChecked(action->data().toUInt() == tag);
}

bool LHFilePreviewViewController::darkModeEnabled() const
{
    std::lock_guard lock(m_darkModeLock);
    return _darkModeEnabled;
}

void LHFilePreviewViewController::setDarkModeEnabled(bool enabled)
{
    {
        // Held only around the flag: applyLabelColours() reads it through darkModeEnabled(), which
        // takes the same non-recursive mutex and would deadlock if it were still locked.
        std::lock_guard lock(m_darkModeLock);
        if (_darkModeEnabled == enabled)
            return;
        _darkModeEnabled = enabled;
    }
    if (isViewLoaded())
        applyLabelColours();
}

// Captions get both a text and a background colour, the dates only a background. The title is left
// out, as it paints no background of its own.
void LHFilePreviewViewController::applyLabelColours()
{
    const bool dark = darkModeEnabled();
    const QColor background = dark ? m_view->palette().color(QPalette::Window) : QColor(Qt::white);
    const QColor captionText = dark ? QColor(Qt::white) : QColor(Qt::gray);
    for (QLabel *caption : {_createdTitleLabel, _modifiedTitleLabel, _lastOpenedTitleLabel}) {
        // Changes a copy of the label's palette and sets it back, so its other colours stay as
        // they were.
        QPalette palette = caption->palette();
        palette.setColor(QPalette::WindowText, captionText);
        palette.setColor(QPalette::Window, background);
        caption->setPalette(palette);
    }
    for (QLabel *label :
         {_creationDateDisplayLabel, _modifiedDateDisplayLabel, _lastOpenedDateDisplayLabel}) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::Window, background);
        label->setPalette(palette);
    }
}
