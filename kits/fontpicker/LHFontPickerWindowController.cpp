/*
 * Feeds an LHFontBrowser with the installed families and their faces, and reports the user's
 * choice to a delegate. The constructor reads the families and the starting font name; window()
 * builds the window on first use. _selectedFontName is the confirmed choice: setButtonAction
 * replaces it, cancelButtonAction selects it in the browser again.
 * _lastSelectedRowInFontNameColumn and m_lastSelectedTypeface carry the chosen face from one
 * family to the next. Browser rows are indexes into _fontFamilies and membersOfFamily(), so those
 * orders must hold while the window lives.
 */
#include "LHFontPickerWindowController.h"

#include "platform/desktop/Sound.h"
#include "platform/desktop/SystemUserDefaults.h"
#include "platform/desktop/WindowUpdateNotifier.h"
#include "platform/runtime/LocalizedString.h"
#include "platform/runtime/MainQueue.h"

#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QSettings>

#include <fontconfig/fontconfig.h>

#include <cmath>
#include <functional>

namespace {

constexpr char LocalizationContext[] = "Penwick-Works.LHFontPickerKit";

// Families that are symbols, emoji or another system's duplicates: never offered.
const QStringList &excludedFontFamilies()
{
    static const QStringList names = {
        QStringLiteral("Monotype Sorts"),
        QStringLiteral("Monotype Corsiva"),
        QStringLiteral("AppleMyungjo"),
        QStringLiteral("AppleGothic"),
        QStringLiteral("Apple SD Gothic Neo"),
        QStringLiteral("Apple LiSung"),
        QStringLiteral("Apple LiGothic"),
        QStringLiteral("Apple Color Emoji"),
        QStringLiteral("Apple Braille"),
        QStringLiteral("Zapf Dingbats"),
        QStringLiteral("Yuppy TC"),
        QStringLiteral("Yuppy SC"),
        QStringLiteral("YuMincho +36p Kana"),
        QStringLiteral("Al Bayan"),
        QStringLiteral("Al Nile"),
        QStringLiteral("Al Tarikh"),
    };
    return names;
}

// Fonts are looked up at this size wherever only their existence matters.
constexpr qreal LookupFontSize = 12;
constexpr qreal PreviewFontSize = 19;
constexpr int PreviewWidth = 200;
// A column's width when a third of the browser leaves none.
constexpr qreal FallbackColumnWidth = 250;
constexpr double RelayoutDelaySeconds = 1.0;

constexpr int WindowWidth = 640;
constexpr int WindowHeight = 400;
constexpr int ButtonMargin = 12;
constexpr int ButtonSpacing = 8;
constexpr int MinimumButtonWidth = 90;

// The row of the face of `members` with the weight, width and slant of the face named
// `typeface` (italic and oblique count as one); else that of the family's regular face; else the
// first row.
qint64 rowOfTypefaceMatching(const QList<std::shared_ptr<LHFontNameObject>> &members,
                             const QString &typeface)
{
    // A match on style wins wherever it stands, since the loop returns at once for it and uses the
    // regular row only at the end. With a remembered bold italic (weight 200, width 100, slant
    // 100), a bold oblique (200, 100, 110) matches, both slants being above 0. If the remembered
    // face is not found, only the regular face and the first row remain as answers.
    const auto styleOf = [](const QString &name) {
        return LHFPKFontManager::fontWithName(name, LookupFontSize);
    };
    const auto sameStyle = [](const LHFPKFont &face, double weight, double width, double slant) {
        return face.weight == weight && face.width == width && (face.slant > 0) == (slant > 0);
    };
    const std::optional<LHFPKFont> previous = styleOf(typeface);
    qint64 regular = -1;
    for (qint64 row = 0; row < members.size(); ++row) {
        const std::optional<LHFPKFont> face = styleOf(members[row]->fontPostscriptName());
        if (!face)
            continue;
        if (previous && sameStyle(*face, previous->weight, previous->width, previous->slant))
            return row;
        if (regular < 0 && sameStyle(*face, FC_WEIGHT_REGULAR, FC_WIDTH_NORMAL, FC_SLANT_ROMAN))
            regular = row;
    }
    // An empty list gives 0 as well, so the caller has to rule that out first.
    return regular >= 0 ? regular : 0;
}

QString localized(const char *text)
{
    return platform::localizedString(LocalizationContext, QString::fromUtf8(text));
}

// The picker's window: Escape and the window's close button mean Cancel, and only the delegate
// closes it.
class LHFontPickerWindow : public QDialog
{
public:
    std::function<void()> cancel;

    void reject() override
    {
        if (cancel)
            cancel();
    }
    // QDialog would hide the window here; the empty body keeps it open.
    void accept() override { }
};

} // namespace

LHFontPickerWindowControllerDelegate::~LHFontPickerWindowControllerDelegate() = default;

LHFontPickerWindowController *LHFontPickerWindowController::sharedFontPickerWindowController()
{
    // Built on the first call and not deleted afterwards. Storing the choice in the user defaults
    // is switched on for this instance here, not in the constructor.
    static LHFontPickerWindowController *const shared = [] {
        auto *controller = new LHFontPickerWindowController;
        controller->setSelectionChangePersistedInUserDefaults(true);
        return controller;
    }();
    return shared;
}

LHFontPickerWindowController::LHFontPickerWindowController(QObject *parent)
    : QObject(parent)
{
    _setUpOnInit();
}

LHFontPickerWindowController::~LHFontPickerWindowController()
{
    // The observer and the event filter go first, so deleting the window does not call back into a
    // controller that is being destroyed.
    platform::NotificationCenter::defaultCenter().removeObserver(m_windowUpdateToken);
    if (m_window)
        m_window->removeEventFilter(this);
    delete m_window;
}

void LHFontPickerWindowController::_setUpOnInit()
{
    QStringList families = LHFPKFontManager::availableFontFamilies();
    // removeAll compares whole strings, case included, so a family is dropped only under exactly
    // the listed name.
    for (const QString &excluded : excludedFontFamilies())
        families.removeAll(excluded);
    for (const QString &family : std::as_const(families))
        _fontFamilies.append(std::make_shared<LHFontFamilyObject>(family));
    const QString stored =
        platform::systemUserDefaults()->value(QLatin1String(LHFPKDefaultFontNameKey)).toString();
    // The stored name is not looked up yet. If its face is no longer installed, windowDidLoad
    // finds no font and leaves the browser without a selection.
    _selectedFontName = stored.isEmpty() ? LHFPKFontManager::defaultFontName() : stored;
}

QDialog *LHFontPickerWindowController::window()
{
    if (!m_window)
        loadWindow();
    return m_window;
}

// The window, its browser and its two buttons, laid out as the picker expects them.
void LHFontPickerWindowController::loadWindow()
{
    auto *window = new LHFontPickerWindow;
    window->cancel = [this] { cancelButtonAction(); };
    window->setWindowTitle(localized("Font"));
    window->setSizeGripEnabled(false);
    window->resize(WindowWidth, WindowHeight);

    auto *browser = new LHFontBrowser(window);
    // The delegate is set first because loadColumnZero asks it for the families, which the
    // constructor has already filled in.
    browser->setDelegate(this);
    browser->loadColumnZero();
    _browser = browser;

    auto *cancel = new QPushButton(localized("Cancel"), window);
    // Push buttons in a dialog are auto-default, so without this Cancel would answer Enter while
    // it has the focus; Enter stays with Set.
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, [this] { cancelButtonAction(); });
    m_cancelButton = cancel;
    auto *set = new QPushButton(localized("Set"), window);
    set->setDefault(true);
    connect(set, &QPushButton::clicked, this, [this] { setButtonAction(); });
    _setButton = set;
    // Leaves room for both buttons: when Set needs 90 pixels or less this is 2 * (90 + 12) = 204,
    // and two buttons of 90 with 8 between them and 12 at the right take 200.
    window->setMinimumSize(2 * (qMax(MinimumButtonWidth, set->sizeHint().width()) + ButtonMargin),
                           200);

    // The Set button is not touched here. The browser's signal asks for a window update, and
    // windowDidUpdate runs when the notification observed below arrives for this window.
    connect(browser, &LHFontBrowser::selectionDidChange, this,
            [] { platform::WindowUpdateNotifier::instance()->setWindowsNeedUpdate(); });
    m_windowUpdateToken = platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(platform::WindowDidUpdateNotification), window,
        [this](const platform::Notification &) { windowDidUpdate(); }, this);

    // Assigned before the two layout calls, which return at once while it is null. The buttons are
    // placed first because the browser ends at the Set button's top edge.
    m_window = window;
    placeButtons();
    _doRelayout();
    windowDidLoad();
}

void LHFontPickerWindowController::windowDidLoad()
{
    if (!_selectedFontName.isEmpty()) {
        if (const auto font = LHFPKFontManager::fontWithName(_selectedFontName, LookupFontSize))
            selectFont(*font);
    }
    m_window->installEventFilter(this);
    if (_browser) {
        // This lays the columns out again, so the later headings change from the chosen family and
        // face to the fixed ones of browserTitleOfColumn.
        _browser->setTakesTitleFromPreviousColumn(false);
        _browser->setAllowsEmptySelection(false);
    }
    platform::afterDelay(this, RelayoutDelaySeconds, [this] {
        _doRelayout();
        if (_browser)
            _browser->update();
    });
    // Gives the Set button its first state without waiting for a notification; when no font was
    // found above, there is no second column and the button starts disabled.
    windowDidUpdate();
}

bool LHFontPickerWindowController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Resize) {
        placeButtons();
        _doRelayout();
    }
    return QObject::eventFilter(watched, event);
}

// The buttons keep to the window's lower right corner, Cancel left of Set.
void LHFontPickerWindowController::placeButtons()
{
    if (!m_window)
        return;
    // Set takes the corner and Cancel what is left of it: in a window 640 wide with buttons of 90,
    // Set starts at 538 and Cancel at 440.
    int right = m_window->width() - ButtonMargin;
    for (QPushButton *button : {_setButton.data(), m_cancelButton.data()}) {
        if (!button)
            continue;
        const QSize size(qMax(MinimumButtonWidth, button->sizeHint().width()),
                         button->sizeHint().height());
        button->setGeometry(right - size.width(), m_window->height() - ButtonMargin - size.height(),
                            size.width(), size.height());
        right -= size.width() + ButtonSpacing;
    }
}

// The browser fills the window above the Set button's top edge.
void LHFontPickerWindowController::_doRelayout()
{
    if (!m_window || !_browser)
        return;
    // With a button 30 high in a window of 400, the browser gets 400 - 12 - 30 = 358 pixels; a
    // window too short for the button gives 0.
    const int bottom = _setButton ? _setButton->geometry().top() : m_window->height();
    _browser->setGeometry(0, 0, m_window->width(), qMax(0, bottom));
}

bool LHFontPickerWindowController::selectFont(const LHFPKFont &font)
{
    if (!isWindowLoaded() || !_browser)
        return false;
    qint64 familyRow = -1;
    for (qint64 row = 0; row < _fontFamilies.size(); ++row) {
        if (_fontFamilies[row]->familyName() == font.familyName) {
            familyRow = row;
            break;
        }
    }
    // Excluded families are not in _fontFamilies, so a font from one of them ends here with the
    // browser's selection unchanged.
    if (familyRow < 0)
        return false;
    // Choosing the family builds its typeface column, so this has to come before the row in column
    // 1. The browser may first settle on another face there, which the later call replaces.
    _browser->selectRowInColumn(familyRow, 0);
    const auto &members = _fontFamilies[familyRow]->membersOfFamily();
    for (qint64 row = 0; row < members.size(); ++row) {
        if (members[row]->fontPostscriptName() == font.postscriptName) {
            _browser->selectRowInColumn(row, 1);
            return true;
        }
    }
    // The family stays selected although the face was not found in it.
    return false;
}

void LHFontPickerWindowController::setButtonAction()
{
    const qint64 row = _browser ? _browser->selectedRowInColumn(1) : -1;
    const auto chosen = row >= 0
        ? std::dynamic_pointer_cast<LHFontNameObject>(_browser->itemAtRowInColumn(row, 1))
        : nullptr;
    // Without a chosen typeface the confirmed font is selected again with a beep, and the delegate
    // is not called.
    if (!chosen) {
        _revertBackToPreviousSelectedFontAndBeep(true);
        return;
    }
    _selectedFontName = chosen->fontPostscriptName();
    if (!_selectedFontName.isEmpty() && _selectionChangePersistedInUserDefaults) {
        const auto defaults = platform::systemUserDefaults();
        defaults->setValue(QLatin1String(LHFPKDefaultFontNameKey), _selectedFontName);
        defaults->sync();
    }
    if (LHFontPickerWindowControllerDelegate *delegate = _delegate.get())
        delegate->fontPickerWindowControllerDidFinishDidChangeFont(this, true);
}

void LHFontPickerWindowController::cancelButtonAction()
{
    // Reverting comes first, so the browser has left the abandoned choice before the delegate is
    // told of the cancel.
    _revertBackToPreviousSelectedFontAndBeep(false);
    if (LHFontPickerWindowControllerDelegate *delegate = _delegate.get())
        delegate->fontPickerWindowControllerDidFinishDidChangeFont(this, false);
}

bool LHFontPickerWindowController::_revertBackToPreviousSelectedFontAndBeep(bool beep)
{
    if (beep)
        platform::beep();
    if (_selectedFontName.isEmpty())
        return false;
    const auto font = LHFPKFontManager::fontWithName(_selectedFontName, LookupFontSize);
    // False also when the face is not installed or its family is not offered; _selectedFontName
    // stays as it was either way.
    return font && selectFont(*font);
}

std::shared_ptr<LHFontFamilyObject> LHFontPickerWindowController::selectedFamilyObject() const
{
    if (!_browser)
        return nullptr;
    // With no family selected the row is -1, for which the browser gives a null item, and the cast
    // passes null on.
    return std::dynamic_pointer_cast<LHFontFamilyObject>(
        _browser->itemAtRowInColumn(_browser->selectedRowInColumn(0), 0));
}

void LHFontPickerWindowController::windowDidUpdate()
{
    if (_setButton && _browser)
        _setButton->setEnabled(_browser->selectedRowInColumn(1) >= 0);
}

qint64 LHFontPickerWindowController::browserNumberOfChildrenOfItem(LHFontBrowser *,
                                                                   const LHFontBrowserItemPtr &item)
{
    if (!item)
        return _fontFamilies.size();
    // The first count is what reads a family's faces; a family not yet chosen costs no lookup.
    if (const auto *family = dynamic_cast<const LHFontFamilyObject *>(item.get()))
        return family->membersOfFamily().size();
    return 0;
}

LHFontBrowserItemPtr
LHFontPickerWindowController::browserChildOfItem(LHFontBrowser *, qint64 index,
                                                 const LHFontBrowserItemPtr &item)
{
    if (!item)
        return index >= 0 && index < _fontFamilies.size() ? _fontFamilies[index] : nullptr;
    if (const auto *family = dynamic_cast<const LHFontFamilyObject *>(item.get())) {
        const auto &members = family->membersOfFamily();
        return index >= 0 && index < members.size() ? members[index] : nullptr;
    }
    return nullptr;
}

bool LHFontPickerWindowController::browserIsLeafItem(LHFontBrowser *,
                                                     const LHFontBrowserItemPtr &item)
{
    // A null item would count as a leaf too, but the browser asks only about items it has found.
    return !dynamic_cast<const LHFontFamilyObject *>(item.get());
}

QString LHFontPickerWindowController::browserObjectValueForItem(LHFontBrowser *,
                                                                const LHFontBrowserItemPtr &item)
{
    if (const auto *family = dynamic_cast<const LHFontFamilyObject *>(item.get()))
        return family->familyName();
    if (const auto *name = dynamic_cast<const LHFontNameObject *>(item.get()))
        return name->userDisplayName();
    return {};
}

QString LHFontPickerWindowController::browserTypeSelectStringForRowInColumn(LHFontBrowser *browser,
                                                                            qint64 row, int column)
{
    // The same text the list shows, so typed letters match what the user sees.
    const QString text =
        browserObjectValueForItem(browser, browser->itemAtRowInColumn(row, column));
    return text.isNull() ? QStringLiteral("") : text;
}

QString LHFontPickerWindowController::browserTitleOfColumn(LHFontBrowser *, int column)
{
    // The tree fills two lists, so column 2 is the preview. Titles after column 0 are asked for
    // here only once windowDidLoad has stopped the browser from taking them from the previous
    // column.
    switch (column) {
    case 0:
        return localized("Family");
    case 1:
        return localized("Typeface");
    case 2:
        return localized("Preview");
    default:
        return QStringLiteral("");
    }
}

qreal LHFontPickerWindowController::browserShouldSizeColumnForUserResizeToWidth(
    LHFontBrowser *browser, int, bool, qreal)
{
    // A browser 640 wide gives floor(213.33) - 4 = 209, and three such columns take 627, so they
    // fit without scrolling. A width of 12 gives 0, which is kept; 11 gives -1 and so the
    // fallback.
    const qreal width = std::floor(browser->width() / 3.0) - 4;
    return width < 0 ? FallbackColumnWidth : width;
}

std::unique_ptr<QWidget> LHFontPickerWindowController::browserPreviewViewControllerForLeafItem(
    LHFontBrowser *browser, const LHFontBrowserItemPtr &item)
{
    const auto *name = dynamic_cast<const LHFontNameObject *>(item.get());
    if (!name || name->fontPostscriptName().isEmpty())
        return nullptr;
    auto field = std::make_unique<QLabel>();
    field->setWindowTitle(localized("Preview"));
    field->setFrameShape(QFrame::NoFrame);
    field->setTextInteractionFlags(Qt::NoTextInteraction);
    field->setAutoFillBackground(false);
    field->setText(QStringLiteral("\n\nPreview Font"));
    field->setWordWrap(true);
    field->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // If the face cannot be found, the preview still appears, in the label's own font.
    if (const auto font =
            LHFPKFontManager::fontWithName(name->fontPostscriptName(), PreviewFontSize))
        field->setFont(font->font());
    // The browser only moves this widget and never resizes it, so its size is settled here; 200
    // fits the 209 pixels a column has at the window's starting width.
    field->resize(PreviewWidth, browser->height());
    return field;
}

platform::IndexSet
LHFontPickerWindowController::browserSelectionIndexesForProposedSelectionInColumn(
    LHFontBrowser *, const platform::IndexSet &proposedSelection, int column)
{
    // The choice of a family is accepted as proposed; only the typeface column is steered.
    if (column != 1)
        return proposedSelection;
    if (!proposedSelection.isEmpty()) {
        // A row proposed for the typeface column is accepted and remembered twice, by its number
        // and by its PostScript name, so that the face can be found again in another family.
        _lastSelectedRowInFontNameColumn = proposedSelection.firstIndex();
        const auto family = selectedFamilyObject();
        if (family && _lastSelectedRowInFontNameColumn < family->membersOfFamily().size())
            m_lastSelectedTypeface =
                family->membersOfFamily()[_lastSelectedRowInFontNameColumn]->fontPostscriptName();
        return proposedSelection;
    }
    // An empty proposal comes when another family has just filled the column. If bold was chosen
    // at row 3 and the new family has its bold at row 1, the answer is row 1.
    const auto family = selectedFamilyObject();
    const qint64 count = family ? family->membersOfFamily().size() : 0;
    if (count == 0)
        return proposedSelection;
    // Families list their faces in different orders: the row of the face chosen before would
    // land on an unrelated face of the new family, so the face is matched instead.
    if (!m_lastSelectedTypeface.isEmpty())
        _lastSelectedRowInFontNameColumn =
            rowOfTypefaceMatching(family->membersOfFamily(), m_lastSelectedTypeface);
    else if (_lastSelectedRowInFontNameColumn == -1 || _lastSelectedRowInFontNameColumn >= count)
        _lastSelectedRowInFontNameColumn = 0;
    // m_lastSelectedTypeface is left alone here. After bold, a family without a bold face shows
    // its regular one, and the next family that has a bold face shows bold again.
    return platform::IndexSet(_lastSelectedRowInFontNameColumn);
}

void LHFontPickerWindowController::browserDidChangeLastColumnToColumn(LHFontBrowser *browser,
                                                                      int oldLastColumn, int column)
{
    // Column 1 becomes the last when a family is chosen with no typeface list showing. Going from
    // one family to another keeps 1 as the last column, so this is not called then and the empty
    // proposal above finds the face.
    if (column != 1 || oldLastColumn == 2)
        return;
    const qint64 familyRow = browser->selectedRowInColumn(0);
    if (familyRow < 0)
        return;
    if (browser->itemAtRowInColumn(familyRow, 0)) {
        _lastSelectedRowInFontNameColumn = 0;
        // This re-enters the browser while it is still handling the family's selection; with row 0
        // chosen, it makes no empty offer for the new column afterwards.
        browser->selectRowInColumn(0, 1);
    } else {
        _lastSelectedRowInFontNameColumn = -1;
    }
}
