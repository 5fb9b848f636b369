/*
 * Fills one grid cell from its item, edits its title in place and renders the pictures used while
 * it is dragged. Setting an item starts a background read of file metadata for URL items; the
 * result returns to the main queue and is applied only if the cell still shows that item. An item
 * being copied is also observed for progress until the cell is unbound, reused or destroyed. A
 * title edit starts from a delayed click, asks the grid as provider for permission, and ends
 * through the field's action, which also serves cancelling. The edit field lives in the grid's
 * viewport, not in the cell, so its position is computed from the scroll offsets.
 */
#include "LHImageBrowserCollectionViewCell.h"

#include "LHCollectionViewEditableItemProviderProtocol.h"
#include "LHIBVKColors.h"
#include "LHIBVKEditableTextField.h"
#include "LHIBVKFileMetadata.h"
#include "LHIBVKGeometry.h"
#include "LHIBVKImages.h"
#include "LHImageBrowserCollectionView.h"

#include "platform/runtime/MainQueue.h"
#include "platform/runtime/OperationQueue.h"
#include "platform/thumbnails/FileIcons.h"

#include <QApplication>
#include <QMimeDatabase>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QUrl>

#include <cmath>

namespace {

// Serves as a tag that must match between binding and observing; the progress itself is read
// through the item's own method, not looked up by this name.
constexpr const char *CopyProgressKeyPath = "currentCopyOperationProgressValue";

// Returns a reference so that the setter can overwrite the one image all cells share. The local
// static is filled on the first call, so the bundled image is not loaded during static
// initialisation.
QImage &placeholderImageStorage()
{
    static QImage image =
        lhibvk::bundledImage(QStringLiteral("LHImageBrowserCellPlaceholderImage"));
    return image;
}

// The part of a name to select when its editing starts: all but a known extension (or a
// trailing period), else everything.
qsizetype preselectedLength(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A leading period marks a hidden file, not an extension.
    const QString extension = dot > 0 ? name.mid(dot + 1) : QString();
    // The suffix stays a bare period when the extension is empty or unknown to the MIME database.
    // The lookup uses a dummy "x." name so that only the extension decides, not a pattern that
    // matches the whole file name.
    QString suffix = QStringLiteral(".");
    if (!extension.isEmpty() &&
        !QMimeDatabase().mimeTypesForFileName(QStringLiteral("x.") + extension).isEmpty())
        suffix += extension;
    // "report.txt" gives 10 - 4 = 6 and "notes." gives 6 - 1 = 5. ".profile" has its only period
    // at index 0, so the suffix is "." and the name does not end with it: all 8 characters are
    // selected.
    if (name.endsWith(suffix))
        return name.size() - suffix.size();
    return name.size();
}

// Draws the view's content centred in a transparent square of `side` pixels, with the fraction cut
// off. An icon takes precedence over an image; with neither, the square stays transparent.
QImage renderedImage(const LHBaseImageBrowserCollectionViewCell::ImageView &view, qreal side)
{
    const QSize size {int(side), int(side)};
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // A QImage of zero size is null and a painter cannot draw on it, so a side below 1 returns
    // here.
    if (size.isEmpty())
        return image;
    QPainter painter(&image);
    if (!view.icon.isNull()) {
        view.icon.paint(&painter, QRect(QPoint(0, 0), size));
    } else if (!view.image.isNull()) {
        const QImage scaled =
            view.image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        // Centres the shorter dimension: with side 64, a 200x100 image is scaled to 64x32 and
        // drawn at (0, 16).
        painter.drawImage(QPointF((side - scaled.width()) / 2, (side - scaled.height()) / 2),
                          scaled);
    }
    return image;
}

} // namespace

LHImageBrowserCollectionViewCell::LHImageBrowserCollectionViewCell(bool withInterface,
                                                                   QObject *parent)
    : LHBaseImageBrowserCollectionViewCell(withInterface, parent)
{ }

// The progress observer captures `this`, so it has to go before the cell does. Cancelling does not
// wait for the metadata read; a result that still reaches the main queue finds its guard null and
// is dropped.
LHImageBrowserCollectionViewCell::~LHImageBrowserCollectionViewCell()
{
    unbindCurrentProgressBinding();
    if (const auto running = m_runningBlockOperation.lock())
        running->cancel();
    releaseEditableTextField();
}

QImage LHImageBrowserCollectionViewCell::placeholderImage()
{
    return placeholderImageStorage();
}

void LHImageBrowserCollectionViewCell::setPlaceholderImage(const QImage &image)
{
    placeholderImageStorage() = image.isNull()
        ? lhibvk::bundledImage(QStringLiteral("LHImageBrowserCellPlaceholderImage"))
        : image;
}

platform::OperationQueue &LHImageBrowserCollectionViewCell::metadataLoaderQueue()
{
    // Never destroyed: reads may still be finishing when static objects go.
    static auto *queue = new platform::OperationQueue(
        QStringLiteral("com.lh.imagebrowserviewkit.metadataloader.queue"), 6);
    return *queue;
}

// The base class stores the item before the sync starts, because the read's result is compared
// with representedObject() when it arrives. A null object is stored without any sync.
void LHImageBrowserCollectionViewCell::setRepresentedObject(
    const std::shared_ptr<LHImageBrowserItem> &object)
{
    LHBaseImageBrowserCollectionViewCell::setRepresentedObject(object);
    if (object)
        syncWithRepresentedObject(object);
}

void LHImageBrowserCollectionViewCell::resyncWithRepresentedObject()
{
    if (representedObject())
        syncWithRepresentedObject(representedObject());
}

// Items not represented by a URL supply their tags themselves and are finished at once. For URL
// items the tags and the hidden flag come from a queued read, so the cell first appears without
// them and is laid out again when they arrive.
void LHImageBrowserCollectionViewCell::syncWithRepresentedObject(
    const std::shared_ptr<LHImageBrowserItem> &item)
{
    if (!item)
        return;
    if (!lhibvk_isURLRepresentationStyle(item->imageRepresentationStyle())) {
        if (titleLabel())
            titleLabel()->setFinderTagNames(item->respondsToFileTagNames() ? item->fileTagNames()
                                                                           : QStringList());
        relayoutInterface();
        return;
    }

    // A URL that is not a local file leaves the path empty. The operation still runs, with empty
    // metadata, so it clears the tags and restores full opacity in the same way as a real read.
    const QUrl url = item->imageRepresentationObject().toUrl();
    const QString path = url.isLocalFile() ? url.toLocalFile() : QString();
    // Made here, on the main thread, and only read there.
    const QPointer<LHImageBrowserCollectionViewCell> guard(this);
    // Held weakly so that a waiting read does not keep alive an item the grid has already dropped.
    const std::weak_ptr<LHImageBrowserItem> synced = item;
    std::shared_ptr<platform::Operation> operation = metadataLoaderQueue().addCancellableOperation(
        [path, guard, synced](const platform::Operation &self) {
            const lhibvk::FileMetadata metadata =
                path.isEmpty() ? lhibvk::FileMetadata() : lhibvk::readFileMetadata(path);
            // Checked after the read, which may have taken a while, so that a superseded read does
            // not queue its result.
            if (self.isCancelled())
                return;
            platform::mainQueue().async([guard, synced, metadata] {
                const std::shared_ptr<LHImageBrowserItem> syncedItem = synced.lock();
                // Cells are reused, so by now this one may be gone or show another item. Without
                // the comparison, one file's tags and dimming could appear on another file's icon.
                if (!guard || !syncedItem || guard->representedObject() != syncedItem)
                    return;
                if (guard->titleLabel())
                    guard->titleLabel()->setFinderTagNames(
                        metadata.tagNames.value_or(QStringList()));
                guard->relayoutInterface();
                guard->setImageViewAlphaValue(
                    metadata.isHidden.value_or(false) ? HiddenFileImageAlphaValue : 1.0);
            });
        });
    // The member still refers to the previous sync's read here; it is cancelled before the new
    // operation replaces it, so at most the latest read stays current.
    if (const auto running = m_runningBlockOperation.lock())
        running->cancel();
    m_runningBlockOperation = operation;

    // The observer only reports later changes, so the current value is put into the indicator by
    // hand once the binding exists.
    if (item->respondsToIsItemCurrentlyBeingCopied() && item->isItemCurrentlyBeingCopied()) {
        bindProgressToPropertyWithKeyPathOfObject(QString::fromLatin1(CopyProgressKeyPath), item);
        if (ProgressIndicator *indicator = activityIndicator()) {
            indicator->value = item->currentCopyOperationProgressValue();
            indicator->hidden = false;
            indicator->animating = true;
        }
        setContainerAlphaValue(CopyingAlphaValue);
        if (titleLabel())
            titleLabel()->setAlphaValue(CopyingAlphaValue);
        setNeedsDisplay();
    }
}

// Keeps one binding at a time: an existing one is removed first, and a null object therefore just
// unbinds. The cell holds the item strongly while bound, which keeps the raw pointer captured by
// the observer valid as an identity.
void LHImageBrowserCollectionViewCell::bindProgressToPropertyWithKeyPathOfObject(
    const QString &keyPath, const std::shared_ptr<LHImageBrowserItem> &object)
{
    if (m_boundObjectForProgress)
        unbindCurrentProgressBinding();
    if (!object)
        return;
    m_boundObjectForProgress = object;
    m_keyPathForProgressBind = keyPath;
    const LHImageBrowserItem *observed = object.get();
    m_progressObservation = platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(LHImageBrowserItemCopyOperationProgressValueDidChangeNotification),
        observed,
        [this, keyPath, observed](const platform::Notification &) {
            if (platform::isMainThread()) {
                observeValueForKeyPathOfObject(keyPath, observed);
                return;
            }
            // Progress may be posted from a copying thread, while the views may only be touched on
            // the main thread. With the cell as context, Qt discards the queued call if the cell
            // is destroyed first.
            QMetaObject::invokeMethod(
                this,
                [this, keyPath, observed] { observeValueForKeyPathOfObject(keyPath, observed); },
                Qt::QueuedConnection);
        },
        this);
}

void LHImageBrowserCollectionViewCell::unbindCurrentProgressBinding()
{
    if (!m_boundObjectForProgress)
        return;
    platform::NotificationCenter::defaultCenter().removeObserver(m_progressObservation);
    m_progressObservation = platform::ObserverToken();
    m_boundObjectForProgress.reset();
    m_keyPathForProgressBind.clear();
}

void LHImageBrowserCollectionViewCell::observeValueForKeyPathOfObject(
    const QString &keyPath, const LHImageBrowserItem *object)
{
    // A queued call can arrive after the cell was unbound or bound to another item. The passed
    // pointer is only compared, never dereferenced; the value is read from the item the cell
    // itself holds.
    if (!m_boundObjectForProgress || object != m_boundObjectForProgress.get() ||
        keyPath != m_keyPathForProgressBind)
        return;
    const double value = m_boundObjectForProgress->currentCopyOperationProgressValue();
    ProgressIndicator *indicator = activityIndicator();
    if (indicator)
        indicator->value = value;
    // Only exactly 1.0 counts as finished: at 0.99 the cell stays dimmed with its indicator shown.
    // The binding itself is not removed here.
    if (value == 1.0) {
        if (indicator) {
            indicator->hidden = true;
            indicator->animating = false;
        }
        if (titleLabel())
            titleLabel()->setAlphaValue(1.0);
        setContainerAlphaValue(1.0);
    }
    setNeedsDisplay();
}

void LHImageBrowserCollectionViewCell::setTitle(const QString &title)
{
    // Turns a null title into an empty, non-null one before it reaches the base class and the
    // label.
    const QString text = title.isNull() ? QString(QLatin1String("")) : title;
    LHBaseImageBrowserCollectionViewCell::setTitle(text);
    // Layout is redone only when the label's text really changes, so setting the same title again
    // is cheap.
    if (titleLabel() && titleLabel()->text() != text) {
        titleLabel()->setText(text);
        relayoutInterface();
    }
}

void LHImageBrowserCollectionViewCell::setSelected(bool selected)
{
    LHBaseImageBrowserCollectionViewCell::setSelected(selected);
    updateAppearanceForCurrentSelectionState(selected);
}

void LHImageBrowserCollectionViewCell::updateAppearanceForCurrentSelectionState(bool selected)
{
    QColor fill = lhibvk::lightGrayColor();
    fill.setAlphaF(0.5f);
    setContainerBackgroundColor(selected ? fill : QColor(Qt::transparent));
    if (titleLabel())
        titleLabel()->setSelectedState(selected);
}

// Highlighting previews a selection without changing it: the two selection states paint the cell
// as if selected or deselected, and HighlightStateNone returns to the look of the actual
// selection. A drop target gets the fill but keeps its title as it was; an unknown state changes
// no colours.
void LHImageBrowserCollectionViewCell::setHighlightState(int state)
{
    LHBaseImageBrowserCollectionViewCell::setHighlightState(state);
    QColor fill = lhibvk::lightGrayColor();
    fill.setAlphaF(0.5f);
    switch (state) {
    case HighlightStateNone:
        updateAppearanceForCurrentSelectionState(isSelected());
        break;
    case HighlightStateForSelection:
        setContainerBackgroundColor(fill);
        if (titleLabel())
            titleLabel()->setSelectedState(true);
        break;
    case HighlightStateForDeselection:
        setContainerBackgroundColor(Qt::transparent);
        if (titleLabel())
            titleLabel()->setSelectedState(false);
        break;
    case HighlightStateAsDropTarget:
        setContainerBackgroundColor(fill);
        break;
    default:
        break;
    }
}

// Undoes what a previous item may have left behind: tool tip, tags, image, edit field, progress
// and the three separate opacities (container, title, image). A new per-item visual state in the
// sync needs its reset here, or it carries over to the next item.
void LHImageBrowserCollectionViewCell::prepareForReuse()
{
    LHBaseImageBrowserCollectionViewCell::prepareForReuse();
    if (titleLabel()) {
        titleLabel()->removeToolTip();
        titleLabel()->setFinderTagNames(QStringList());
    }
    setImage(placeholderImage());
    updateAppearanceForCurrentSelectionState(isSelected());
    // The field is dropped rather than ended, so a title typed for the old item is not committed
    // while the cell changes hands.
    releaseEditableTextField();
    if (ProgressIndicator *indicator = activityIndicator()) {
        indicator->animating = false;
        indicator->hidden = true;
        indicator->value = 0;
    }
    unbindCurrentProgressBinding();
    setContainerAlphaValue(1.0);
    if (titleLabel())
        titleLabel()->setAlphaValue(1.0);
    setImageViewAlphaValue(1.0);
}

void LHImageBrowserCollectionViewCell::viewWillBeRemovedFromCollectionView()
{
    // Like a field whose view leaves the window: the edit ends through its action.
    if (_isEditingTitle && _editableTextField)
        _editableTextField->endEditing();
}

void LHImageBrowserCollectionViewCell::releaseEditableTextField()
{
    if (!_editableTextField)
        return;
    // Released without ending an edit: the field's action must not run any more.
    _editableTextField->disconnect(this);
    // Hiding a focused widget takes the focus from it, so this follows the disconnect.
    // deleteLater() then lets any call still running inside the field finish first.
    _editableTextField->hide();
    _editableTextField->deleteLater();
    _editableTextField = nullptr;
}

// The cast goes across from the grid's class to the protocol, so the answer is null both without a
// grid and for a grid that does not implement it.
LHCollectionViewEditableItemProviderProtocol *
LHImageBrowserCollectionViewCell::editableItemProvider() const
{
    return dynamic_cast<LHCollectionViewEditableItemProviderProtocol *>(collectionView());
}

// Returns false on every path, so the press is handled as usual even when it may lead to an edit.
// `point` is compared with the label's frame and is thus in cell coordinates, while the grid is
// given the event's own position.
bool LHImageBrowserCollectionViewCell::mouseDown(QMouseEvent *event, const QPointF &point,
                                                 int clickCount)
{
    LHImageBrowserCollectionViewCellTitleLabel *label = titleLabel();
    if (!label || label->isHidden() || !label->frame().contains(point))
        return false;
    // Shift extends the selection and Meta-click is a context click: neither renames.
    if (event->modifiers() & (Qt::ShiftModifier | Qt::MetaModifier))
        return false;
    // Only a title that was already selected when pressed qualifies; the click that selects a cell
    // does not also rename it.
    if (clickCount == 2 || !label->selectedState())
        return false;
    // The click still selects and drags as any other; the edit waits until it is known that no
    // second click makes it a double click.
    if (auto *grid = qobject_cast<LHImageBrowserCollectionView *>(collectionView()))
        grid->noteClickOnSelectedTitle(this, event->position());
    return false;
}

// Time has passed since the click, so the label and its selection are checked again. A refusal by
// the provider ends quietly, whereas a start it allowed but that then failed is reported back to
// it.
void LHImageBrowserCollectionViewCell::beginTitleEditingAfterClick()
{
    LHImageBrowserCollectionViewCellTitleLabel *label = titleLabel();
    if (!label || label->isHidden() || !label->selectedState() || _isEditingTitle)
        return;
    LHCollectionViewEditableItemProviderProtocol *provider = editableItemProvider();
    if (!provider ||
        !provider->shouldEditableItemBeginEditing(
            this, LHCollectionViewEditableItemProviderProtocol::TitleContentType, label->text()))
        return;
    if (!_doStartTitleEditing())
        provider->editableItemEditableItemContentTypeEditingSessionDidFailToBegin(
            this, LHCollectionViewEditableItemProviderProtocol::TitleContentType);
}

bool LHImageBrowserCollectionViewCell::_doStartTitleEditing()
{
    LHCollectionView *grid = collectionView();
    LHImageBrowserCollectionViewCellTitleLabel *label = titleLabel();
    if (!grid || !label)
        return false;
    // The field is made on the first edit and kept for later ones until it is released. Its font,
    // colours, text and position are set on each start, since the title and appearance may have
    // changed in between.
    if (!_editableTextField) {
        _editableTextField = new LHIBVKEditableTextField(grid->viewport());
        _editableTextField->setFrame(false);
        _editableTextField->setTextMargins(0, 0, 0, 0);
        _editableTextField->setContentsMargins(0, 0, 0, 0);
        _editableTextField->setAlignment(Qt::AlignCenter);
        _editableTextField->setAutoFillBackground(true);
        connect(_editableTextField, &LHIBVKEditableTextField::action, this,
                &LHImageBrowserCollectionViewCell::titleLabelEditAction);
        connect(_editableTextField, &LHIBVKEditableTextField::cancelRequested, this,
                &LHImageBrowserCollectionViewCell::cancelOperation);
    }
    LHIBVKEditableTextField *field = _editableTextField;
    field->setFont(label->font());
    const bool dark = lhibvk_isDarkAppearance(appearance());
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base,
                     dark ? lhibvk::darkControlBackgroundColor() : QColor(Qt::white));
    palette.setColor(QPalette::Window, palette.color(QPalette::Base));
    palette.setColor(QPalette::Text, dark ? lhibvk::darkLabelColor() : QColor(Qt::black));
    field->setPalette(palette);
    field->setText(label->text());
    updateEditableTextFieldGeometry();
    field->show();
    field->raise();
    field->setFocus(Qt::OtherFocusReason);
    // Asks the window for its focus widget instead of using hasFocus(), which is also false
    // whenever the window is not the active one.
    const bool focused =
        field->isVisible() && field->isEnabled() && field->window()->focusWidget() == field;
    // Nothing has been marked as editing yet and the label is still visible, so hiding the field
    // is all there is to undo.
    if (!focused) {
        QApplication::beep();
        field->hide();
        return false;
    }
    field->beginEditingSession();
    _isEditingTitle = true;
    // The label is hidden only once the field has the focus, so a failed start never leaves the
    // cell without a title.
    label->setHidden(true);
    field->setSelection(0, int(preselectedLength(field->text())));
    return true;
}

void LHImageBrowserCollectionViewCell::updateEditableTextFieldGeometry()
{
    LHCollectionView *grid = collectionView();
    if (!_editableTextField || !grid || !titleLabel())
        return;
    const QRectF label = titleLabel()->frame();
    // Takes the label's vertical extent but the full cell width, then goes from cell to content to
    // viewport coordinates. For a cell at (200, 300), 100 wide, with a label at y 80 and 30 high
    // and a vertical scroll of 250, the field lands at (200, 130) sized 100x30.
    const QRectF inCell(0, label.y(), frame().width(), label.height());
    _editableTextField->setGeometry(
        inCell.translated(frame().topLeft())
            .translated(-grid->horizontalScrollBar()->value(), -grid->verticalScrollBar()->value())
            .toAlignedRect());
}

// Ends an edit for both commit and cancel: the provider decides on the text, and the label takes
// it over only if accepted, otherwise it keeps the old title. The provider hears of the end last,
// when the label is back and the focus has been returned.
void LHImageBrowserCollectionViewCell::titleLabelEditAction()
{
    LHIBVKEditableTextField *field = _editableTextField;
    if (!field)
        return;
    LHCollectionViewEditableItemProviderProtocol *provider = editableItemProvider();
    const QString text = field->text();
    const bool accepted = provider &&
        provider->editableItemEditableItemContentTypeCommitEditableContent(
            this, LHCollectionViewEditableItemProviderProtocol::TitleContentType, text);
    if (accepted && titleLabel()) {
        titleLabel()->setText(text);
        relayoutInterface();
    }
    // Cleared before the field is hidden, so that anything triggered by the focus change finds the
    // edit over: cancelOperation() and viewWillBeRemovedFromCollectionView() both test this flag.
    _isEditingTitle = false;
    field->hide();
    if (titleLabel())
        titleLabel()->setHidden(false);
    updateAppearanceForCurrentSelectionState(isSelected());
    if (LHCollectionView *grid = collectionView(); grid && grid->isVisible())
        grid->setFocus(Qt::OtherFocusReason);
    if (provider)
        provider->editableItemEditableItemContentTypeEditingSessionDidEnd(
            this, LHCollectionViewEditableItemProviderProtocol::TitleContentType);
}

// Puts the label's title back into the field and ends the edit normally, so the provider is
// offered the unchanged title rather than a separate cancel message.
void LHImageBrowserCollectionViewCell::cancelOperation()
{
    auto *grid = qobject_cast<LHImageBrowserCollectionView *>(collectionView());
    if (!grid || !grid->inEditingSession() || !_isEditingTitle || !_editableTextField)
        return;
    _editableTextField->setText(titleLabel() ? titleLabel()->text() : QString());
    _editableTextField->endEditing();
}

// Returns the icon first and then the title, each with its frame in cell coordinates; a part the
// cell does not have is left out.
QList<LHDraggingImageComponent> LHImageBrowserCollectionViewCell::draggingImageComponents()
{
    QList<LHDraggingImageComponent> components;
    const qreal H = frame().height();
    if (ImageView *view = imageView(); view && imageViewContainerView()) {
        const QRectF image = imageFrameInCell();
        // The icon component is a square with the image's longer side, cut to whole pixels. In a
        // cell 120 high, a 64x48 image at y 10 has its bottom edge at 58; the 64x64 square keeps
        // that edge and so starts at y -6.
        const qreal side = std::trunc(std::max(image.width(), image.height()));
        // The icon's frame grows from the image's bottom-left corner in the layout's terms.
        const QRectF bottomUp = lhibvk_rectFromBottomUp(image, H);
        const QRectF frame =
            lhibvk_rectFromBottomUp(QRectF(bottomUp.x(), bottomUp.y(), side, side), H);
        components.append({QString::fromLatin1(LHDraggingImageComponentIconKey), frame,
                           renderedImage(*view, side)});
    }
    if (LHImageBrowserCollectionViewCellTitleLabel *label = titleLabel()) {
        const QRectF frame = label->frame();
        // At least 1x1, because a painter cannot open an image without pixels.
        QImage contents(frame.size().toSize().expandedTo(QSize(1, 1)),
                        QImage::Format_ARGB32_Premultiplied);
        contents.fill(Qt::transparent);
        QPainter painter(&contents);
        // The label draws at its place in the cell; the shift moves its frame's corner to the
        // image's origin.
        painter.translate(-frame.topLeft());
        label->draw(&painter);
        painter.end();
        components.append({QString::fromLatin1(LHDraggingImageComponentLabelKey), frame, contents});
    }
    return components;
}

QList<LHDraggingImageComponent>
createDraggingImageComponentsForMissingDraggingCellOfSizeAndImageRepresentation(
    const QSizeF &size, const QVariant &imageRepresentation, const QString &title)
{
    // A temporary cell without the usual interface gets just the views that drawing needs, so the
    // result comes from the same layout and rendering as for a cell on screen. Frame, image and
    // label must be in place before relayoutInterface(), and the components are made last.
    LHImageBrowserCollectionViewCell cell(false);
    cell.setFrame(QRectF(QPointF(0, 0), size));
    cell.connectImageViewContainerView();
    cell.connectImageView();
    // Stays in place when the URL yields no icon or the representation is neither a URL nor an
    // image.
    cell.setImage(LHImageBrowserCollectionViewCell::placeholderImage());
    if (imageRepresentation.metaType() == QMetaType::fromType<QUrl>()) {
        const QUrl url = imageRepresentation.toUrl();
        const QIcon icon =
            url.isLocalFile() ? platform::FileIcons::iconForFile(url.toLocalFile()) : QIcon();
        if (!icon.isNull())
            cell.setIcon(icon);
    } else if (imageRepresentation.metaType() == QMetaType::fromType<QImage>()) {
        cell.setImage(imageRepresentation.value<QImage>());
    }
    auto label = std::make_unique<LHImageBrowserCollectionViewCellTitleLabel>();
    label->setText(title.isNull() ? QString() : title);
    label->setHidden(title.isNull());
    cell.connectTitleLabel(std::move(label));
    cell.relayoutInterface();
    // Gives the title its selected look, which the label image then captures; the container's fill
    // is not part of the components.
    cell.setHighlightState(LHCollectionViewItem::HighlightStateForSelection);
    return cell.draggingImageComponents();
}
