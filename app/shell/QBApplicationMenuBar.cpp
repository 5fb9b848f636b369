/*
 * Builds the program's command actions and routes each one to the object that should carry it out.
 * makeCommand stores an action name, modifier mask and key string as properties on a QAction. When
 * the item is triggered, those properties lead to a handler in the active window or, failing that,
 * to a command responder named on a widget. The actions are shared by the tray menu and the window
 * menu bars, so their shortcuts and enabled state are shared too. awakeFromNib starts the focus
 * tracking through which keyWindowDidChange hands the contested keys to the commands of the newly
 * focused window.
 */
#include "shell/QBApplicationMenuBar.h"

#include "shell/ApplicationQueries.h"
#include "shell/RVPopoverWindow.h"

#include "platform/desktop/KeyModifiers.h"
#include "platform/desktop/ResponderChain.h"
#include "platform/desktop/UndoMenuValidation.h"
#include "platform/runtime/LocalizedString.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QWindow>

#include <algorithm>
#include <array>
#include <utility>

namespace {

using platform::KeyModifierCommand;
using platform::KeyModifierOption;

// Properties of the command actions: the action sent, the item's modifiers, its key string.
constexpr char ActionProperty[] = "qbAction";
// Fixed when the command is made. Later key changes read it back, so a command that has lost its
// key can regain one with the same modifiers.
constexpr char ModifierMaskProperty[] = "qbKeyEquivalentModifierMask";
// Kept beside the shortcut because the shortcut stores the letter in upper case; the original
// string still tells "g" from "G".
constexpr char KeyEquivalentProperty[] = "qbKeyEquivalent";
constexpr char TargetProperty[] = "qbTarget";
constexpr char CommandResponderProperty[] = "qbCommandResponder";

// The document window controllers, told by class name: the documents live above the shell.
constexpr char TextDocumentWindowControllerClass[] = "TextDocumentWindowController";
constexpr char ImageDocumentWindowControllerClass[] = "ImageDocumentWindowController";

// The source text, "&" mnemonics included, is what gets looked up. It is read as UTF-8 because
// titles such as "Go to Folder…" hold a non-ASCII character.
QString menuText(const char *text)
{
    return platform::localizedString("QuillboxPlus", QString::fromUtf8(text));
}

// Works backwards: it asks the platform which mask bits stand for each Qt modifier and keeps the
// modifiers whose bits occur in `mask`. Bits that match none of the four are dropped.
Qt::KeyboardModifiers qtModifiersForMask(quint64 mask)
{
    Qt::KeyboardModifiers modifiers;
    for (const Qt::KeyboardModifier modifier :
         {Qt::ControlModifier, Qt::AltModifier, Qt::MetaModifier, Qt::ShiftModifier}) {
        if (mask & platform::modifierMaskForQtModifiers(modifier))
            modifiers |= modifier;
    }
    return modifiers;
}

// inherits() compares class names through the meta-object, so subclasses count as well, and
// renaming a controller class means changing the string constants above.
bool isWindowOfController(const QWidget *window, const char *controllerClass)
{
    // The controller is the window itself, the object that owns it, or the one that follows it
    // among the objects answering commands.
    const QObject *next = platform::ResponderChain::nextResponder(window);
    return window->inherits(controllerClass) ||
        (window->parent() && window->parent()->inherits(controllerClass)) ||
        (next && next->inherits(controllerClass));
}

// Held weakly: a target may go before the menu.
QObject *targetOfItem(const QAction *item)
{
    // An item that was given no target has no such property, and the empty variant yields a null
    // pointer, the same result as for a destroyed target.
    return item->property(TargetProperty).value<QPointer<QObject>>().data();
}

// The object that would take the item's command in `window`; null when none.
QObject *handlerOfItem(const QAction *item, QWidget *window)
{
    return platform::ResponderChain::targetForAction(item->property(ActionProperty).toString(),
                                                     targetOfItem(item), window);
}

// Whether `handler` allows the item's command now: an object with an invokable
// `bool validateMenuItem(QAction *)` decides for itself.
bool handlerAllows(QObject *handler, QAction *item)
{
    // The lookup needs the normalized signature, without a space before the "*". Handlers lacking
    // the method are taken to allow the command, apart from the Undo and Redo case below.
    if (handler->metaObject()->indexOfMethod("validateMenuItem(QAction*)") < 0) {
        // A text editor takes Undo and Redo itself but has no say on them: its own history does,
        // as it does for the window's toolbar.
        const QString action = item->property(ActionProperty).toString();
        // Null for handlers that are not widgets, such as controllers; these fall through to the
        // plain true.
        auto *editor = qobject_cast<QWidget *>(handler);
        if (editor && (action == QLatin1String("undo:") || action == QLatin1String("redo:")) &&
            platform::textEditorWithOwnUndo(editor->window()) == editor)
            return platform::validateUndoAction(editor->window(),
                                                action == QLatin1String("undo:")
                                                    ? platform::UndoAction::Undo
                                                    : platform::UndoAction::Redo);
        return true;
    }
    // Starts as false so that a call that cannot be made counts as a refusal. The direct
    // connection is what lets the answer be back before the return.
    bool valid = false;
    QMetaObject::invokeMethod(handler, "validateMenuItem", Qt::DirectConnection,
                              Q_RETURN_ARG(bool, valid), Q_ARG(QAction *, item));
    return valid;
}

// Null both for a widget that was given no responder and for one whose responder has since been
// destroyed.
QObject *commandResponderOf(const QWidget *widget)
{
    return widget->property(CommandResponderProperty).value<QPointer<QObject>>().data();
}

// The command responder named along the focus widget's parents, else by any widget of the window.
QObject *commandResponderInWindow(QWidget *window)
{
    // Callers pass QApplication::activeWindow(), which is null while no window of the program is
    // active.
    if (!window)
        return nullptr;
    // focusWidget() is the window's own remembered focus, and the nearest ancestor with a
    // responder wins. The walk does not stop at the window: a dialog's parents lead on into the
    // window that owns it.
    for (QWidget *widget = window->focusWidget(); widget; widget = widget->parentWidget()) {
        if (QObject *responder = commandResponderOf(widget))
            return responder;
    }
    // Matters when the window has no focus widget, since the loop above then had nothing to walk.
    if (QObject *responder = commandResponderOf(window))
        return responder;
    // Searches all descendants. If several widgets name a responder, the first in child order is
    // taken, so the focus is what chooses between them.
    const QList<QWidget *> widgets = window->findChildren<QWidget *>();
    for (const QWidget *widget : widgets) {
        if (QObject *responder = commandResponderOf(widget))
            return responder;
    }
    return nullptr;
}

// True only when a responder exists, its tryToPerform could be invoked and it reported success.
// The caller beeps on false, whichever of the three was missing.
bool tryToPerformInWindow(const QString &action, QWidget *window)
{
    QObject *responder = commandResponderInWindow(window);
    bool performed = false;
    return responder &&
        QMetaObject::invokeMethod(responder, "tryToPerform", Qt::DirectConnection,
                                  Q_RETURN_ARG(bool, performed), Q_ARG(QString, action),
                                  Q_ARG(QObject *, window)) &&
        performed;
}

QWidget *widgetOfWindow(QWindow *window)
{
    // Needed for correctness: a top-level widget that has no native window yet has a null handle,
    // so a null `window` would match it.
    if (!window)
        return nullptr;
    const QWidgetList widgets = QApplication::topLevelWidgets();
    for (QWidget *widget : widgets) {
        if (widget->windowHandle() == window)
            return widget;
    }
    // The focus window may belong to no top-level widget; the caller then leaves the keys as they
    // are.
    return nullptr;
}

// Marks the separator and the window items added on opening, so that the next opening can remove
// exactly those and keep Minimize.
constexpr char WindowListItemProperty[] = "qbWindowListItem";

// A window's title as the desktop shows it: without the edited mark's place, "[*][*]" standing
// for "[*]".
QString shownWindowTitle(const QWidget *window)
{
    const QString title = window->windowTitle();
    const QLatin1String mark("[*]");
    QString shown;
    // Marks are consumed in pairs from the left. "Notes[*]" gives "Notes", "a[*][*]b" gives
    // "a[*]b", and three marks in a row give one "[*]": the first two form a pair and the third is
    // dropped.
    for (qsizetype at = 0; at < title.size();) {
        if (QStringView(title).mid(at).startsWith(mark)) {
            if (QStringView(title).mid(at + mark.size()).startsWith(mark)) {
                shown += mark;
                at += 2 * mark.size();
            } else {
                at += mark.size();
            }
            continue;
        }
        shown += title.at(at++);
    }
    return shown;
}

// Below the menu's own items: one item per document window, by title, the key window's checked.
// Choosing one brings its window to the front, restored if it was minimized.
void listDocumentWindowsInMenu(QMenu *menu, QWidget *menuWindow)
{
    // A copy of the list, because deleting an action also removes it from the menu while the loop
    // is running.
    const QList<QAction *> items = menu->actions();
    for (QAction *item : items) {
        if (item->property(WindowListItemProperty).toBool())
            delete item;
    }
    // Fetched after the old items are gone; with no documents the menu ends up without a trailing
    // separator.
    QList<QWidget *> windows = applicationDocumentWindows();
    if (windows.isEmpty())
        return;
    // Stable, so windows with equal titles keep the order in which applicationDocumentWindows()
    // gave them.
    std::stable_sort(windows.begin(), windows.end(), [](const QWidget *a, const QWidget *b) {
        return shownWindowTitle(a).localeAwareCompare(shownWindowTitle(b)) < 0;
    });
    // The window holding the menu stands in when Qt reports no active window, so its item can
    // still be checked.
    QWidget *keyWindow = QApplication::activeWindow() ? QApplication::activeWindow() : menuWindow;
    menu->addSeparator()->setProperty(WindowListItemProperty, true);
    for (QWidget *window : std::as_const(windows)) {
        QString title = shownWindowTitle(window);
        // A single "&" would be taken as a mnemonic: "R&D" is passed as "R&&D" and appears as
        // "R&D".
        title.replace(QLatin1Char('&'), QLatin1String("&&"));
        QAction *item = menu->addAction(title);
        item->setProperty(WindowListItemProperty, true);
        item->setCheckable(true);
        item->setChecked(window == keyWindow);
        // Using the window as context ends the connection when the window is destroyed, which can
        // happen while the item still sits in the menu.
        QObject::connect(item, &QAction::triggered, window, [shown = QPointer<QWidget>(window)] {
            if (!shown)
                return;
            // Clears just the minimized bit, so a window that was also maximized comes back
            // maximized.
            if (shown->isMinimized())
                shown->setWindowState(shown->windowState() & ~Qt::WindowMinimized);
            shown->show();
            shown->raise();
            shown->activateWindow();
        });
    }
}

} // namespace

// Makes each action once, with this object as parent. The first keys go through setKeyEquivalent,
// so keyEquivalentWasSet is not emitted for them. The items placed in the lists further down must
// exist before the lists are filled.
QBApplicationMenuBar::QBApplicationMenuBar(QObject *parent)
    : QObject(parent)
    , m_applicationMenu(std::make_unique<QMenu>())
{
    const quint64 command = KeyModifierCommand;
    const quint64 commandOption = KeyModifierCommand | KeyModifierOption;
    // The keys of the file browser's window, the one the program starts with.
    _togglePathBarVisibilityMenuItem =
        makeCommand(menuText("Show Path Bar"), QStringLiteral("togglePathControlVisibility:"),
                    commandOption, QStringLiteral("p"));
    _zoomInMenuItem =
        makeCommand(menuText("Zoom &In"), QStringLiteral("zoomIn:"), command, QStringLiteral("+"));
    _zoomOutMenuItem = makeCommand(menuText("Zoom &Out"), QStringLiteral("zoomOut:"), command,
                                   QStringLiteral("-"));
    // Starts without a key but keeps its mask: when a text window comes to the front it takes "+"
    // from Zoom In, which has the same mask.
    _makeFontBiggerMenuItem =
        makeCommand(menuText("Bi&gger"), QStringLiteral("makeFontBigger:"), command, QString());
    _makeFontSmallerMenuItem =
        makeCommand(menuText("S&maller"), QStringLiteral("makeFontSmaller:"), command, QString());
    _getInfoMenuItem = makeCommand(menuText("Get Info"), QStringLiteral("getInfoForCurrentState:"),
                                   command, QStringLiteral("i"));
    // Shares mask and key with Get Info; the two trade "i" as text windows and the popover take
    // the focus.
    _italicsMenuItem =
        makeCommand(menuText("&Italic"), QStringLiteral("italic:"), command, QString());
    _moveItemsHereMenuItem = makeCommand(menuText("Move Items Here"),
                                         QStringLiteral("moveFilesOnPasteboardToCurrentDirectory:"),
                                         commandOption, QStringLiteral("v"));
    // The counterpart of Move Items Here: both use the same mask and trade "v". Copy Path Name and
    // Copy Style trade "c" the same way.
    _pasteStyleMenuItem = makeCommand(menuText("&Paste Style"), QStringLiteral("pasteFont:"),
                                      commandOption, QString());
    _pathnameCopyMenuItem = makeCommand(menuText("Copy Path Name"),
                                        QStringLiteral("copySelectedItemsAsFilePathsToClipboard:"),
                                        commandOption, QStringLiteral("c"));
    _fontStyleCopyMenuItem =
        makeCommand(menuText("&Copy Style"), QStringLiteral("copyFont:"), commandOption, QString());
    // The capital "G" adds Shift to the command modifier, which keeps this key apart from Find
    // Next on "g".
    _goToFolderMenuItem =
        makeCommand(menuText("Go to Folder…"), QStringLiteral("goToFolderMenuItemAction:"), command,
                    QStringLiteral("G"));
    _findPreviousMenuItem = makeCommand(menuText("Find Pre&vious"), QStringLiteral("findPrevious:"),
                                        command, QString());

    // Here Shift comes from the mask, so these commands use lower-case key strings. Print, Page
    // Setup and Show Path Bar all sit on "p" and differ by mask alone.
    const quint64 commandShift = KeyModifierCommand | platform::KeyModifierShift;
    QAction *print = makeCommand(menuText("&Print…"), QStringLiteral("printDocument:"), command,
                                 QStringLiteral("p"));
    print->setData(PrintTag);
    QAction *pageSetup = makeCommand(menuText("Page S&etup…"), QStringLiteral("runPageLayout:"),
                                     commandShift, QStringLiteral("p"));
    pageSetup->setData(PageSetupTag);
    // Viewers that write nothing of their own disable it by its tag.
    QAction *saveAs = makeCommand(menuText("Save &As…"), QStringLiteral("saveDocumentAs:"),
                                  commandShift, QStringLiteral("s"));
    saveAs->setData(SaveAsTag);
    // New documents are the document controller's, whichever window is in front.
    m_newDocumentMenuItems = {
        makeCommand(menuText("&New Plain Text Document"),
                    QStringLiteral("makeUntitledPlainTextDocument:"), command, QStringLiteral("n")),
        makeCommand(menuText("New &RTF Document"), QStringLiteral("makeUntitledRTFTextDocument:"),
                    0, QString()),
        makeCommand(menuText("New RTF&D Document"), QStringLiteral("makeUntitledRTFDTextDocument:"),
                    0, QString()),
        makeCommand(menuText("New &Markdown Document"),
                    QStringLiteral("makeUntitledMarkdownTextDocument:"), 0, QString()),
    };
    // Null entries become separators when a menu is built, except the final one, which holds a
    // place for Close until it is made below.
    m_fileCommands = {
        makeCommand(menuText("&Save"), QStringLiteral("saveDocument:"), command,
                    QStringLiteral("s")),
        saveAs,
        makeCommand(menuText("D&uplicate"), QStringLiteral("duplicateDocument:"), 0, QString()),
        makeCommand(menuText("M&ove To…"), QStringLiteral("moveDocument:"), 0, QString()),
        makeCommand(menuText("Re&vert to Saved"), QStringLiteral("revertDocumentToSaved:"), 0,
                    QString()),
        nullptr,
        pageSetup,
        print,
        nullptr,
        nullptr,
    };
    // Closing and minimizing are the window's own, whatever it shows.
    auto *close = new QAction(menuText("&Close"), this);
    // Close is made without makeCommand and so carries no action name. The enabling and disabling
    // of menu items passes over it, and it is not sent along the responders.
    close->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    close->setShortcutContext(Qt::WindowShortcut);
    connect(close, &QAction::triggered, this, [] {
        if (QWidget *window = QApplication::activeWindow())
            window->close();
    });
    // Close has to stay last: keyWindowDidChange takes it from the end of this list for the
    // popover.
    m_fileCommands.last() = close;
    // These keys are the same for all kinds of window; keyWindowDidChange leaves them alone.
    m_editCommands = {
        makeCommand(menuText("Undo"), QStringLiteral("undo:"), command, QStringLiteral("z")),
        makeCommand(menuText("Redo"), QStringLiteral("redo:"), commandShift, QStringLiteral("z")),
        nullptr,
        makeCommand(menuText("Cut"), QStringLiteral("cut:"), command, QStringLiteral("x")),
        makeCommand(menuText("Copy"), QStringLiteral("copy:"), command, QStringLiteral("c")),
        makeCommand(menuText("Paste"), QStringLiteral("paste:"), command, QStringLiteral("v")),
        makeCommand(menuText("Select All"), QStringLiteral("selectAll:"), command,
                    QStringLiteral("a")),
        nullptr,
        makeCommand(menuText("&Find…"), QStringLiteral("find:"), command, QStringLiteral("f")),
        makeCommand(menuText("Find &Next"), QStringLiteral("findNext:"), command,
                    QStringLiteral("g")),
    };
    // The order counts: installMenuBarInWindow picks Bold and Underline by index to put Italic
    // between them.
    m_formatCommands = {
        makeCommand(menuText("&Bold"), QStringLiteral("bold:"), command, QStringLiteral("b")),
        makeCommand(menuText("&Underline"), QStringLiteral("underline:"), command,
                    QStringLiteral("u")),
    };
    m_minimizeMenuItem = new QAction(menuText("&Minimize"), this);
    m_minimizeMenuItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    m_minimizeMenuItem->setShortcutContext(Qt::WindowShortcut);
    connect(m_minimizeMenuItem, &QAction::triggered, this, [] {
        if (QWidget *window = QApplication::activeWindow())
            window->showMinimized();
    });

    // The application's own commands; whoever serves them connects to them.
    m_settingsMenuItem = new QAction(menuText("Settings…"), this);
    m_helpMenuItem = new QAction(menuText("Quillbox Plus Help"), this);
    m_newsletterMenuItem = new QAction(menuText("Subscribe to Newsletter…"), this);
    m_grantPermissionForDirectoryAliasesMenuItem =
        new QAction(menuText("Grant Permission for Alias Folders"), this);
    m_quitMenuItem = new QAction(menuText("Quit Quillbox Plus"), this);
    m_quitMenuItem->setMenuRole(QAction::QuitRole);
    // Holds the same action objects as the File menus, not copies, so a change to one shows in
    // both places.
    QMenu *newDocument = m_applicationMenu->addMenu(menuText("New Document"));
    newDocument->addActions(m_newDocumentMenuItems);
    m_applicationMenu->addSeparator();
    m_applicationMenu->addAction(m_settingsMenuItem);
    m_applicationMenu->addAction(m_helpMenuItem);
    m_applicationMenu->addAction(m_newsletterMenuItem);
    m_applicationMenu->addSeparator();
    m_applicationMenu->addAction(m_grantPermissionForDirectoryAliasesMenuItem);
    m_applicationMenu->addSeparator();
    m_applicationMenu->addAction(m_quitMenuItem);
}

// Ends the focus tracking before the members go. For a menu bar that did not start it, the
// connection is empty and nothing happens.
QBApplicationMenuBar::~QBApplicationMenuBar()
{
    disconnect(m_focusConnection);
}

// The mask must be stored before setKeyEquivalent runs, because that reads it to build the
// shortcut. With a window shortcut context, the key works in windows the action has been added to,
// through a menu or directly.
QAction *QBApplicationMenuBar::makeCommand(const QString &title, const QString &action,
                                           quint64 modifierMask, const QString &key)
{
    auto *item = new QAction(title, this);
    item->setProperty(ActionProperty, action);
    item->setProperty(ModifierMaskProperty, modifierMask);
    item->setShortcutContext(Qt::WindowShortcut);
    setKeyEquivalent(item, key);
    connect(item, &QAction::triggered, this, [item] {
        // The command goes where the focus is in the window it was given in, to an object that
        // allows it now: a key takes the same way as the menu.
        QWidget *window = QApplication::activeWindow();
        const QString name = item->property(ActionProperty).toString();
        // Once a handler is found the search is over: if it refuses or the sending fails, the user
        // hears a beep and the window's command responder is not tried. That responder is the
        // fallback for commands with no handler at all.
        if (QObject *handler = handlerOfItem(item, window)) {
            if (!handlerAllows(handler, item) ||
                !platform::ResponderChain::sendAction(name, handler, window))
                QApplication::beep();
            return;
        }
        if (!tryToPerformInWindow(name, window))
            QApplication::beep();
    });
    return item;
}

QList<QAction *> QBApplicationMenuBar::windowCommands() const
{
    return {_togglePathBarVisibilityMenuItem,
            _zoomInMenuItem,
            _zoomOutMenuItem,
            _makeFontBiggerMenuItem,
            _makeFontSmallerMenuItem,
            _getInfoMenuItem,
            _italicsMenuItem,
            _moveItemsHereMenuItem,
            _pasteStyleMenuItem,
            _pathnameCopyMenuItem,
            _fontStyleCopyMenuItem,
            _goToFolderMenuItem,
            _findPreviousMenuItem};
}

QString QBApplicationMenuBar::actionOfItem(const QAction *item)
{
    return item ? item->property(ActionProperty).toString() : QString();
}

QString QBApplicationMenuBar::keyEquivalent(const QAction *item)
{
    return item ? item->property(KeyEquivalentProperty).toString() : QString();
}

// Replaces the key but not the modifiers. Find Previous with "G" gets its command modifier plus
// Shift and the G key; given an empty string, it loses the shortcut and keeps its mask for the
// next key.
void QBApplicationMenuBar::setKeyEquivalent(QAction *item, const QString &key)
{
    if (!item)
        return;
    item->setProperty(KeyEquivalentProperty, key);
    if (key.isEmpty()) {
        item->setShortcut(QKeySequence());
        return;
    }
    // Only the first character counts; anything after it is ignored for the shortcut, though the
    // whole string stays in the property.
    const QChar character = key.at(0);
    Qt::KeyboardModifiers modifiers =
        qtModifiersForMask(item->property(ModifierMaskProperty).toULongLong());
    // An upper-case key string carries Shift.
    if (character.isUpper())
        modifiers |= Qt::ShiftModifier;
    // Qt's key codes for letters equal the upper-case character codes, hence toUpper(): "i"
    // becomes 0x49, which is Qt::Key_I. "+" has no case and passes through as 0x2B, Qt::Key_Plus.
    item->setShortcut(
        QKeySequence(QKeyCombination(modifiers, Qt::Key(character.toUpper().unicode()))));
}

// Passing null takes the target away again, since targetOfItem then finds a null pointer.
void QBApplicationMenuBar::setTargetForMenuItem(QAction *item, QObject *target)
{
    if (item)
        item->setProperty(TargetProperty, QVariant::fromValue(QPointer<QObject>(target)));
}

void QBApplicationMenuBar::setCommandResponderForView(QWidget *view, QObject *responder)
{
    if (view)
        view->setProperty(CommandResponderProperty,
                          QVariant::fromValue(QPointer<QObject>(responder)));
}

// The signal comes after the shortcut is in place, so a receiver can already read the new key from
// the item. It is sent even when the string is the same as before.
void QBApplicationMenuBar::setKey(QAction *item, const QString &key)
{
    setKeyEquivalent(item, key);
    Q_EMIT keyEquivalentWasSet(item, key);
}

namespace {
// The weak pointer turns null when the menu bar is destroyed, so mainMenu() does not hand out a
// dead object.
QPointer<QBApplicationMenuBar> &mainMenuBar()
{
    static QPointer<QBApplicationMenuBar> menuBar;
    return menuBar;
}
} // namespace

QBApplicationMenuBar *QBApplicationMenuBar::mainMenu()
{
    return mainMenuBar();
}

// Needs the application object to exist. The flag is not reset, so later menu bars do not take
// over after the first is gone. The window focused at this moment is not examined; the keys follow
// from the next focus change.
void QBApplicationMenuBar::awakeFromNib()
{
    static bool observing = false;
    if (observing)
        return;
    observing = true;
    mainMenuBar() = this;
    m_focusConnection = connect(qGuiApp, &QGuiApplication::focusWindowChanged, this,
                                &QBApplicationMenuBar::focusWindowChanged);
}

void QBApplicationMenuBar::focusWindowChanged(QWindow *window)
{
    // Focus leaving the program makes no window key.
    if (QWidget *widget = widgetOfWindow(window))
        keyWindowDidChange(widget);
}

// The checks run in order and the first match wins. A null window counts as Other.
QBApplicationMenuBar::WindowKind QBApplicationMenuBar::windowKindForWindow(const QWidget *window)
{
    if (!window)
        return WindowKind::Other;
    if (isWindowOfController(window, TextDocumentWindowControllerClass))
        return WindowKind::TextEditor;
    if (isWindowOfController(window, ImageDocumentWindowControllerClass))
        return WindowKind::ImageViewer;
    if (qobject_cast<const RVPopoverWindow *>(window))
        return WindowKind::Popover;
    return WindowKind::Other;
}

// Moves keys between shared actions, so the outcome holds for the whole program and not just for
// `window`. Commands a case does not mention keep the key the previous window left them. Two
// commands on one key in the same window would be ambiguous to Qt and neither would trigger, so
// whoever gains a key here needs its rival cleared in the same case.
void QBApplicationMenuBar::keyWindowDidChange(QWidget *window)
{
    if (!window)
        return;
    const QString none;
    switch (windowKindForWindow(window)) {
    case WindowKind::TextEditor:
        setKey(_zoomInMenuItem, none);
        setKey(_zoomOutMenuItem, none);
        setKey(_makeFontBiggerMenuItem, QStringLiteral("+"));
        setKey(_makeFontSmallerMenuItem, QStringLiteral("-"));
        setKey(_getInfoMenuItem, none);
        setKey(_italicsMenuItem, QStringLiteral("i"));
        setKey(_moveItemsHereMenuItem, none);
        setKey(_pasteStyleMenuItem, QStringLiteral("v"));
        setKey(_pathnameCopyMenuItem, none);
        setKey(_fontStyleCopyMenuItem, QStringLiteral("c"));
        setKey(_goToFolderMenuItem, none);
        setKey(_findPreviousMenuItem, QStringLiteral("G"));
        break;
    // Only the "+", "-" and "G" pairs are settled here; Italic, Copy Style and their rivals stay
    // as the last text window or popover left them.
    case WindowKind::ImageViewer:
        setKey(_makeFontBiggerMenuItem, none);
        setKey(_makeFontSmallerMenuItem, none);
        setKey(_zoomInMenuItem, QStringLiteral("+"));
        setKey(_zoomOutMenuItem, QStringLiteral("-"));
        setKey(_goToFolderMenuItem, none);
        setKey(_findPreviousMenuItem, QStringLiteral("G"));
        break;
    case WindowKind::Popover:
        // The popover has no menu bar: its commands are shortcuts of its window, and so are a
        // new plain-text document's and Close's, which the menu bar gives every other window.
        window->addActions(windowCommands());
        // Runs each time the popover gains the focus. Qt does not list an action twice in one
        // widget, so repeating it is harmless. Plain text must therefore stay first among the
        // new-document items.
        window->addAction(m_newDocumentMenuItems.constFirst());
        window->addAction(m_fileCommands.constLast());
        setKey(_italicsMenuItem, none);
        setKey(_getInfoMenuItem, QStringLiteral("i"));
        setKey(_moveItemsHereMenuItem, QStringLiteral("v"));
        setKey(_pasteStyleMenuItem, none);
        setKey(_pathnameCopyMenuItem, QStringLiteral("c"));
        setKey(_fontStyleCopyMenuItem, none);
        setKey(_goToFolderMenuItem, QStringLiteral("G"));
        setKey(_findPreviousMenuItem, none);
        break;
    // Settles just the "G" pair, in favour of Find Previous. Coming from the popover, for example,
    // Get Info still holds "i".
    case WindowKind::Other:
        setKey(_goToFolderMenuItem, none);
        setKey(_findPreviousMenuItem, QStringLiteral("G"));
        break;
    }
}

// The bar and its menus belong to the window, while the actions belong to this object and outlive
// them. That is why the same actions can be put into the bars of several windows.
QMenuBar *QBApplicationMenuBar::installMenuBarInWindow(QMainWindow *window)
{
    if (!window)
        return nullptr;
    auto *bar = new QMenuBar(window);
    const auto addMenu = [this, bar](const QString &title, const QList<QAction *> &items) {
        QMenu *menu = bar->addMenu(title);
        for (QAction *item : items) {
            if (item)
                menu->addAction(item);
            else
                menu->addSeparator();
        }
        // Commands nobody in this window answers are shown disabled, and enabled again for the
        // shortcuts of other windows once the menu closes.
        connect(menu, &QMenu::aboutToShow, menu, [menu] {
            // An open menu is a popup and so its own window. Its parent, the menu bar, leads to
            // the window whose responders should be asked.
            QWidget *shownIn = menu->window() == menu ? menu->parentWidget() : menu->window();
            QWidget *menuWindow = shownIn ? shownIn->window() : QApplication::activeWindow();
            for (QAction *action : menu->actions()) {
                // Skips separators and items without an action name, such as Close, Quit, Minimize
                // and the listed document windows; their enabled state is not touched.
                if (action->property(ActionProperty).toString().isEmpty())
                    continue;
                QObject *handler = handlerOfItem(action, menuWindow);
                action->setEnabled(handler && handlerAllows(handler, action));
            }
        });
        // Without this, a command disabled for one window would stay disabled everywhere, because
        // a disabled action's shortcut does not fire.
        connect(menu, &QMenu::aboutToHide, menu, [menu] {
            for (QAction *action : menu->actions()) {
                if (!action->property(ActionProperty).toString().isEmpty())
                    action->setEnabled(true);
            }
        });
        return menu;
    };
    // Appending to this copy leaves the member list as it was; the tray submenu and the popover
    // keep relying on just the four new-document items.
    QList<QAction *> file = m_newDocumentMenuItems;
    file << nullptr << _getInfoMenuItem << _goToFolderMenuItem << nullptr << m_fileCommands
         << nullptr << m_quitMenuItem;
    addMenu(menuText("&File"), file);
    QList<QAction *> edit = m_editCommands;
    edit << _findPreviousMenuItem << nullptr << _pathnameCopyMenuItem << _moveItemsHereMenuItem
         << nullptr << m_settingsMenuItem;
    addMenu(menuText("&Edit"), edit);
    QList<QAction *> format = {m_formatCommands.at(0), _italicsMenuItem, m_formatCommands.at(1)};
    format << nullptr << _makeFontBiggerMenuItem << _makeFontSmallerMenuItem << nullptr
           << _fontStyleCopyMenuItem << _pasteStyleMenuItem;
    addMenu(menuText("F&ormat"), format);
    // The path bar is the popover's alone, which has no menu bar: in these windows the item
    // could only show or hide the popover's.
    addMenu(menuText("&View"), {_zoomInMenuItem, _zoomOutMenuItem});
    // Minimize is the menu's one lasting item; the window list is rebuilt beneath it.
    QMenu *windowMenu = addMenu(menuText("&Window"), {m_minimizeMenuItem});
    // The open documents' windows, listed afresh each time the menu opens.
    connect(windowMenu, &QMenu::aboutToShow, windowMenu,
            [windowMenu, window] { listDocumentWindowsInMenu(windowMenu, window); });
    addMenu(menuText("&Help"), {m_helpMenuItem, m_newsletterMenuItem});
    // The window takes ownership of the bar and deletes one set earlier, so the returned pointer
    // is valid only as long as this bar stays installed.
    window->setMenuBar(bar);
    return bar;
}
