// The program's main menu. Linux has no menu bar shared by all windows: the popover (a tray
// program's window) gets the commands as window shortcuts, document and settings windows get a
// menu bar of their own with the same actions, and the application commands form the tray icon's
// menu. Several commands share a key in different kinds of window (Ctrl+I is Get Info in the
// popover and Italic in a text window), so whenever a window becomes the focus window the keys
// move to the commands of its kind.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QAction;
class QMainWindow;
class QMenu;
class QMenuBar;
class QWidget;
class QWindow;

class QBApplicationMenuBar : public QObject
{
    Q_OBJECT

public:
    // What a window is to the menu: each kind has its column of keys.
    enum class WindowKind { TextEditor, ImageViewer, Popover, Other };
    // The tags (data) of the items that documents validate by tag.
    static constexpr int SaveAsTag = 24;
    static constexpr int PrintTag = 32;
    static constexpr int PageSetupTag = 33;

    explicit QBApplicationMenuBar(QObject *parent = nullptr);
    ~QBApplicationMenuBar() override;

    // Follows the focus window from now on (once per process, for the first menu bar).
    void awakeFromNib();
    // The menu bar that awoke first: the application's main menu; null before or after it.
    static QBApplicationMenuBar *mainMenu();
    // Sets the keys of the window's column; a popover window also gets the commands.
    void keyWindowDidChange(QWidget *window);
    static WindowKind windowKindForWindow(const QWidget *window);

    // Gives a document or settings window its menu bar: File, Edit, Format, View, Window, Help.
    QMenuBar *installMenuBarInWindow(QMainWindow *window);
    // The tray icon's menu: New Document, Settings…, Help, Newsletter…, the alias-folder item,
    // Quit.
    QMenu *applicationMenu() const { return m_applicationMenu.get(); }

    QAction *togglePathBarVisibilityMenuItem() const { return _togglePathBarVisibilityMenuItem; }
    QAction *zoomInMenuItem() const { return _zoomInMenuItem; }
    QAction *zoomOutMenuItem() const { return _zoomOutMenuItem; }
    QAction *makeFontBiggerMenuItem() const { return _makeFontBiggerMenuItem; }
    QAction *makeFontSmallerMenuItem() const { return _makeFontSmallerMenuItem; }
    QAction *getInfoMenuItem() const { return _getInfoMenuItem; }
    QAction *italicsMenuItem() const { return _italicsMenuItem; }
    QAction *moveItemsHereMenuItem() const { return _moveItemsHereMenuItem; }
    QAction *pasteStyleMenuItem() const { return _pasteStyleMenuItem; }
    QAction *pathnameCopyMenuItem() const { return _pathnameCopyMenuItem; }
    QAction *fontStyleCopyMenuItem() const { return _fontStyleCopyMenuItem; }
    QAction *goToFolderMenuItem() const { return _goToFolderMenuItem; }
    QAction *findPreviousMenuItem() const { return _findPreviousMenuItem; }

    QAction *settingsMenuItem() const { return m_settingsMenuItem; }
    QAction *helpMenuItem() const { return m_helpMenuItem; }
    QAction *newsletterMenuItem() const { return m_newsletterMenuItem; }
    QAction *grantPermissionForDirectoryAliasesMenuItem() const
    {
        return m_grantPermissionForDirectoryAliasesMenuItem;
    }
    QAction *quitMenuItem() const { return m_quitMenuItem; }
    // File ▸ New: plain text, RTF, RTFD and Markdown; also in the tray icon's menu.
    QList<QAction *> newDocumentMenuItems() const { return m_newDocumentMenuItems; }

    // The commands that travel with the focus window, in the order of their outlets.
    QList<QAction *> windowCommands() const;

    // The action's key string ("i", "G", "+"; empty for none). The shortcut is the item's
    // modifiers with that key, and Shift when the string is upper case.
    static QString keyEquivalent(const QAction *item);
    // The action the item sends ("saveDocument:"); empty for an item of no command.
    static QString actionOfItem(const QAction *item);
    static void setKeyEquivalent(QAction *item, const QString &key);

    // The object a command goes to instead of the focus window's responders (the path-bar item's
    // is the tabbed window content).
    static void setTargetForMenuItem(QAction *item, QObject *target);
    // The controller that takes the commands no widget of `view`'s window answers, when the
    // focus is in `view` (or nowhere else names one): an object with an invokable
    // `bool tryToPerform(const QString &action, QObject *sender)`. The popover's widgets end at
    // its window, while the file browser's commands are its controllers'.
    static void setCommandResponderForView(QWidget *view, QObject *responder);

Q_SIGNALS:
    // A key string was set, in the order of the window kind's column.
    void keyEquivalentWasSet(QAction *item, const QString &key);

private:
    QAction *makeCommand(const QString &title, const QString &action, quint64 modifierMask,
                         const QString &key);
    void setKey(QAction *item, const QString &key);
    void focusWindowChanged(QWindow *window);

    QPointer<QAction> _togglePathBarVisibilityMenuItem;
    QPointer<QAction> _zoomInMenuItem;
    QPointer<QAction> _zoomOutMenuItem;
    QPointer<QAction> _makeFontBiggerMenuItem;
    QPointer<QAction> _makeFontSmallerMenuItem;
    QPointer<QAction> _getInfoMenuItem;
    QPointer<QAction> _italicsMenuItem;
    QPointer<QAction> _moveItemsHereMenuItem;
    QPointer<QAction> _pasteStyleMenuItem;
    QPointer<QAction> _pathnameCopyMenuItem;
    QPointer<QAction> _fontStyleCopyMenuItem;
    QPointer<QAction> _goToFolderMenuItem;
    QPointer<QAction> _findPreviousMenuItem;

    // The document commands of the window menu bars, the same actions in every window.
    QList<QAction *> m_fileCommands;
    QList<QAction *> m_editCommands;
    QList<QAction *> m_formatCommands;
    QList<QAction *> m_newDocumentMenuItems;
    QAction *m_minimizeMenuItem = nullptr;

    QAction *m_settingsMenuItem = nullptr;
    QAction *m_helpMenuItem = nullptr;
    QAction *m_newsletterMenuItem = nullptr;
    QAction *m_grantPermissionForDirectoryAliasesMenuItem = nullptr;
    QAction *m_quitMenuItem = nullptr;
    std::unique_ptr<QMenu> m_applicationMenu;
    QMetaObject::Connection m_focusConnection;
};
