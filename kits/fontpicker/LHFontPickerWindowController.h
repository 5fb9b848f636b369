// The font picker: a window in which the user picks a font by family and typeface, with a
// preview of the typeface, and confirms with Set or abandons with Cancel; the delegate hears
// either way and closes the window itself. The choice is a PostScript name. The shared picker
// keeps the chosen font in the system's user defaults; any other picker keeps nothing. Main
// thread only.
#pragma once

#include "LHFPKFontManager.h"
#include "LHFontBrowser.h"
#include "LHFontFamilyObject.h"
#include "lhfontpickerkit_export.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/runtime/WeakInterface.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QString>

class LHFontPickerWindowController;
class QDialog;

// The system user defaults' key of the shared picker's font, a PostScript name.
inline constexpr char LHFPKDefaultFontNameKey[] = "LHFPKDefaultFontNameKey";

class LHFONTPICKERKIT_EXPORT LHFontPickerWindowControllerDelegate
{
public:
    virtual ~LHFontPickerWindowControllerDelegate();
    // After Set has stored a font name (true) or after Cancel (false).
    virtual void
    fontPickerWindowControllerDidFinishDidChangeFont(LHFontPickerWindowController *controller,
                                                     bool didChangeFont) = 0;
};

class LHFONTPICKERKIT_EXPORT LHFontPickerWindowController : public QObject,
                                                            public LHFontBrowserDelegate
{
    Q_OBJECT

public:
    // The one picker that keeps its font; made on first use, lives for the process.
    static LHFontPickerWindowController *sharedFontPickerWindowController();

    // Reads the families and the stored font name; the window is made on first use.
    explicit LHFontPickerWindowController(QObject *parent = nullptr);
    ~LHFontPickerWindowController() override;

    // The window, made with its browser and buttons the first time it is asked for. The client
    // shows it (window-modal for a sheet) and hides it.
    QDialog *window();
    bool isWindowLoaded() const { return !m_window.isNull(); }

    // Selects the font's family and typeface; false, selecting no more, when the window is not
    // loaded, the family is not listed or the typeface is not among its members.
    bool selectFont(const LHFPKFont &font);

    void setButtonAction();
    void cancelButtonAction();

    QString selectedFontName() const { return _selectedFontName; }
    void setSelectedFontName(const QString &name) { _selectedFontName = name; }
    LHFontPickerWindowControllerDelegate *delegate() const { return _delegate.get(); }
    void setDelegate(LHFontPickerWindowControllerDelegate *delegate) { _delegate.reset(delegate); }
    bool selectionChangePersistedInUserDefaults() const
    {
        return _selectionChangePersistedInUserDefaults;
    }
    void setSelectionChangePersistedInUserDefaults(bool persisted)
    {
        _selectionChangePersistedInUserDefaults = persisted;
    }
    QList<std::shared_ptr<LHFontFamilyObject>> fontFamilies() const { return _fontFamilies; }
    void setFontFamilies(const QList<std::shared_ptr<LHFontFamilyObject>> &families)
    {
        _fontFamilies = families;
    }
    LHFontBrowser *browser() const { return _browser; }
    void setBrowser(LHFontBrowser *browser) { _browser = browser; }
    QPushButton *setButton() const { return _setButton; }
    void setSetButton(QPushButton *button) { _setButton = button; }
    qint64 lastSelectedRowInFontNameColumn() const { return _lastSelectedRowInFontNameColumn; }

    // The family chosen in the first column, or none.
    std::shared_ptr<LHFontFamilyObject> selectedFamilyObject() const;

    // The browser's data and its rules for the two columns.
    qint64 browserNumberOfChildrenOfItem(LHFontBrowser *browser,
                                         const LHFontBrowserItemPtr &item) override;
    LHFontBrowserItemPtr browserChildOfItem(LHFontBrowser *browser, qint64 index,
                                            const LHFontBrowserItemPtr &item) override;
    bool browserIsLeafItem(LHFontBrowser *browser, const LHFontBrowserItemPtr &item) override;
    QString browserObjectValueForItem(LHFontBrowser *browser,
                                      const LHFontBrowserItemPtr &item) override;
    QString browserTypeSelectStringForRowInColumn(LHFontBrowser *browser, qint64 row,
                                                  int column) override;
    QString browserTitleOfColumn(LHFontBrowser *browser, int column) override;
    qreal browserShouldSizeColumnForUserResizeToWidth(LHFontBrowser *browser, int column,
                                                      bool forUserResize,
                                                      qreal suggestedWidth) override;
    std::unique_ptr<QWidget>
    browserPreviewViewControllerForLeafItem(LHFontBrowser *browser,
                                            const LHFontBrowserItemPtr &item) override;
    platform::IndexSet browserSelectionIndexesForProposedSelectionInColumn(
        LHFontBrowser *browser, const platform::IndexSet &proposedSelection, int column) override;
    void browserDidChangeLastColumnToColumn(LHFontBrowser *browser, int oldLastColumn,
                                            int column) override;

    // Enables Set exactly while a typeface is chosen.
    void windowDidUpdate();

protected:
    virtual void windowDidLoad();
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _setUpOnInit();
    void loadWindow();
    void placeButtons();
    void _doRelayout();
    bool _revertBackToPreviousSelectedFontAndBeep(bool beep);

    QList<std::shared_ptr<LHFontFamilyObject>> _fontFamilies;
    QString _selectedFontName;
    platform::WeakInterface<LHFontPickerWindowControllerDelegate> _delegate;
    bool _selectionChangePersistedInUserDefaults = false;
    QPointer<LHFontBrowser> _browser;
    QPointer<QPushButton> _setButton;
    qint64 _lastSelectedRowInFontNameColumn = 0;
    // The PostScript name of the typeface last chosen, which a new family's face is matched to.
    QString m_lastSelectedTypeface;

    QPointer<QDialog> m_window;
    QPointer<QPushButton> m_cancelButton;
    platform::ObserverToken m_windowUpdateToken;
};
