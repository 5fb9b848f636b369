// The File Types settings pane: one checkbox per type a built-in viewer or editor opens. Each
// click is stored at once; the open rule reads the keys every time a file is opened.
#pragma once

#include "documents/settings/RVSettingsPane.h"

#include <QList>
#include <QWidget>

class QCheckBox;

class RVSettingsOpenFileTypesViewController : public QWidget, public RVSettingsPane
{
    Q_OBJECT

public:
    // The types in the order of the refresh.
    enum FileType {
        TXT,
        RTF,
        RTFD,
        PDF,
        Markdown,
        PNG,
        JPEG,
        BMP,
        JPEG2000,
        TIFF,
        PSD,
        MOV,
        MP4,
        AVI,
        MP3,
        WAV,
        CAF,
        AIF,
        M4A,
        SVG,
        FileTypeCount
    };

    explicit RVSettingsOpenFileTypesViewController(QWidget *parent = nullptr);

    QWidget *view() override { return this; }
    void updateUserInterfaceControlsState() override;

    static QString settingsKeyForFileType(FileType type);
    QCheckBox *checkboxForFileType(FileType type) const { return m_checkboxes.at(type); }

    void openTXTFilesWithBuiltInEditorCheckboxAction(QObject *sender);
    void openRTFFilesWithBuiltInEditorCheckboxAction(QObject *sender);
    void openRTFDFilesWithBuiltInEditorCheckboxAction(QObject *sender);
    void openPDFFilesWithBuiltInEditorCheckBoxAction(QObject *sender);
    void openMarkdownFilesWithBuiltInEditorCheckBoxAction(QObject *sender);
    void openImageFileWithBuiltInEditorCheckboxAction(QObject *sender);
    void openMediaFilesWithBuiltInEditorCheckboxAction(QObject *sender);

private:
    void storeCheckbox(QObject *sender, FileType type);
    void storeFirstMatch(QObject *sender, std::initializer_list<FileType> types);

    QList<QCheckBox *> m_checkboxes;
};
