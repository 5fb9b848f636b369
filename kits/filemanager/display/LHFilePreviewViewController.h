// The preview pane: one file's contents, its name, an Open button and its created, modified and
// last-opened dates. It fits itself to the space it gets: the preview takes the height the
// labels leave free, and the dates are written in the longest format that fits the width. The
// column view shows one for its selected file; the stand-alone preview window holds one.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include "DateFormatter.h"
#include "LHSupportsDarkModeUserInterfaceElement.h"

#include "filemanager/model/LHFileURLImageBrowserItem.h"
#include "filemanager/model/LHURLWatcherOneRenameOrRemoveEventOnly.h"

#include "platform/desktop/PreviewView.h"
#include "platform/runtime/WeakInterface.h"

#include <QDateTime>
#include <QLabel>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QVariant>

#include <memory>
#include <mutex>

class LHFilePreviewViewController;
class QAction;

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHFilePreviewViewControllerDelegate
{
public:
    virtual ~LHFilePreviewViewControllerDelegate() = default;
    // The user pressed the Open button.
    virtual void
    filePreviewViewControllerRequestedOpenFileForURL(LHFilePreviewViewController *controller,
                                                     const QUrl &url) = 0;
};

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHFilePreviewViewController
    : public QObject,
      public LHSupportsDarkModeUserInterfaceElement
{
    Q_OBJECT

public:
    // 0 normal, 1 compact; read when a pane is made, written when the user picks a style.
    static constexpr const char *QuicklookPreviewStyleDefaultsKey =
        "LHFMAKQuicklookPreviewStyleInPreview";
    static constexpr unsigned NormalStyle = 0;
    static constexpr unsigned CompactStyle = 1;

    // The three dates the pane shows; an invalid date is one the file system does not keep.
    struct FileInformationDates
    {
        QDateTime contentAccessDate;
        QDateTime contentModificationDate;
        QDateTime creationDate;
    };

    explicit LHFilePreviewViewController(QObject *parent = nullptr);
    ~LHFilePreviewViewController() override;

    // The pane's view, made on first use.
    QWidget *view();
    bool isViewLoaded() const { return !m_view.isNull(); }

    // A browser item (LHFileURLImageBrowserItemPtr), a file URL, anything else, or an invalid
    // QVariant for none.
    QVariant representedObject() const { return m_representedObject; }
    void setRepresentedObject(const QVariant &object);
    void setRepresentedObject(const LHFileURLImageBrowserItemPtr &item);
    void setRepresentedObject(const QUrl &url);

    bool darkModeEnabled() const override;
    void setDarkModeEnabled(bool enabled) override;

    LHFilePreviewViewControllerDelegate *delegate() const { return m_delegate.get(); }
    void setDelegate(LHFilePreviewViewControllerDelegate *delegate) { m_delegate.reset(delegate); }

    void openFileAction(QObject *sender = nullptr);
    // The style is the action's tag (its data).
    void toggleQuicklookPreviewDisplayModeAction(QAction *menuItem);

    void relayoutInterface();
    void doRelayoutInterfaceWithProposedHeightOfPreviewImage(qreal height);
    void formatDateInformationLabelsWithDateStyle(DateFormatter::Style dateStyle,
                                                  DateFormatter::Style timeStyle);
    bool doDateDisplayLabelsFit() const;
    void shortenFormatterAndUpdateLabels();
    void attemptToGrowFormatterAndUpdateLabels();

    LHFileReference fileRefURLForPreview() const { return _fileRefURLForPreview; }
    platform::PreviewView *previewView() const { return _previewView; }
    unsigned qlPreviewStyle() const { return _qlPreviewStyle; }
    // Null until the first object is shown.
    DateFormatter *dateFormatter() const { return _dateFormatter.get(); }
    FileInformationDates fileInformationDates() const { return _fileInformationDates; }
    void setFileInformationDates(const FileInformationDates &dates)
    {
        _fileInformationDates = dates;
    }
    // The preview view's context menu.
    QMenu *contextMenu() const { return m_contextMenu; }

    QLabel *titleLabel() const { return _titleLabel; }
    QPushButton *openFileButton() const { return _openFileButton; }
    QLabel *createdTitleLabel() const { return _createdTitleLabel; }
    QLabel *modifiedTitleLabel() const { return _modifiedTitleLabel; }
    QLabel *lastOpenedTitleLabel() const { return _lastOpenedTitleLabel; }
    QLabel *creationDateDisplayLabel() const { return _creationDateDisplayLabel; }
    QLabel *modifiedDateDisplayLabel() const { return _modifiedDateDisplayLabel; }
    QLabel *lastOpenedDateDisplayLabel() const { return _lastOpenedDateDisplayLabel; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void loadView();
    void updateForRepresentedObject();
    void applyLabelColours();
    platform::PreviewView *makePreviewView(unsigned style);

    LHFileReference _fileRefURLForPreview;
    mutable std::mutex m_darkModeLock;
    bool _darkModeEnabled = false;
    platform::WeakInterface<LHFilePreviewViewControllerDelegate> m_delegate;
    QPointer<platform::PreviewView> _previewView;
    unsigned _qlPreviewStyle = CompactStyle;
    std::unique_ptr<DateFormatter> _dateFormatter;
    FileInformationDates _fileInformationDates;
    QPointer<QLabel> _titleLabel;
    QPointer<QPushButton> _openFileButton;
    QPointer<QLabel> _createdTitleLabel;
    QPointer<QLabel> _modifiedTitleLabel;
    QPointer<QLabel> _lastOpenedTitleLabel;
    QPointer<QLabel> _creationDateDisplayLabel;
    QPointer<QLabel> _modifiedDateDisplayLabel;
    QPointer<QLabel> _lastOpenedDateDisplayLabel;

    QVariant m_representedObject;
    QPointer<QWidget> m_view;
    QPointer<QMenu> m_contextMenu;
};
