// The sheet in which the user picks the default column width of the column view: a sample
// column to drag, a slider and a number field, kept at the same whole width. Set reports the
// sample column's width, Cancel the width the sheet started from; the sheet stores nothing.
#pragma once

#include <QDialog>
#include <QObject>
#include <QPointer>

class QLineEdit;
class QPushButton;
class QSlider;
class QStandardItemModel;
class QTreeView;
class RVSetDefaultColumnViewColumnWidthSettingWindowController;

class RVSetDefaultColumnViewColumnWidthSettingWindowControllerDelegate
{
public:
    virtual ~RVSetDefaultColumnViewColumnWidthSettingWindowControllerDelegate() = default;
    // After Set and after Cancel; the delegate ends the sheet.
    virtual void setDefaultColumnViewColumnWidthWindowControllerDidFinish(
        RVSetDefaultColumnViewColumnWidthSettingWindowController *controller,
        qint64 defaultColumnWidth) = 0;
};

// The sheet's window; its field and slider take the keyboard.
class RVSetDefaultColumnViewWidthWindow : public QDialog
{
    Q_OBJECT

public:
    explicit RVSetDefaultColumnViewWidthWindow(QWidget *parent = nullptr);

protected:
    // Escape is Cancel, so that the delegate hears of it like of the button.
    void reject() override;

Q_SIGNALS:
    void cancelRequested();
};

class RVSetDefaultColumnViewColumnWidthSettingWindowController : public QObject
{
    Q_OBJECT

public:
    // The range the framework accepts for the default width; the slider's range.
    static constexpr int MinimumColumnWidth = 130;
    static constexpr int MaximumColumnWidth = 500;

    explicit RVSetDefaultColumnViewColumnWidthSettingWindowController(QObject *parent = nullptr);
    ~RVSetDefaultColumnViewColumnWidthSettingWindowController() override;

    static qint64 validatedDefaultColumnForProposedColumnWidth(qint64 proposed);

    RVSetDefaultColumnViewColumnWidthSettingWindowControllerDelegate *delegate() const
    {
        return m_delegate;
    }
    void setDelegate(RVSetDefaultColumnViewColumnWidthSettingWindowControllerDelegate *delegate)
    {
        m_delegate = delegate;
    }

    // Loads the window the first time.
    RVSetDefaultColumnViewWidthWindow *window();
    bool isWindowLoaded() const { return !m_window.isNull(); }

    double currentDefaultColumnWidth() const { return m_currentDefaultColumnWidth; }
    QSlider *columnWidthSlider() const { return m_slider; }
    QLineEdit *columnWidthDisplayTextField() const { return m_field; }
    QTreeView *sampleBrowser() const { return m_sampleBrowser; }
    QPushButton *setButton() const { return m_setButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    // The sample column's width.
    int sampleColumnWidth() const;

    void changeDefaultColumnWidthAction(QObject *sender);
    void setButtonAction();
    void cancelButtonAction();

private:
    void windowDidLoad();
    // Holds a drag of the sample column's edge to the slider's range.
    void sampleColumnResized(int logicalIndex, int oldSize, int newSize);
    void browserColumnConfigurationDidChange();
    void setSampleColumnWidth(int width);

    RVSetDefaultColumnViewColumnWidthSettingWindowControllerDelegate *m_delegate = nullptr;
    double m_currentDefaultColumnWidth = 0;
    QPointer<RVSetDefaultColumnViewWidthWindow> m_window;
    QSlider *m_slider = nullptr;
    QLineEdit *m_field = nullptr;
    QTreeView *m_sampleBrowser = nullptr;
    QStandardItemModel *m_sampleModel = nullptr;
    QPushButton *m_setButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    bool m_sizingSampleColumn = false;
};
