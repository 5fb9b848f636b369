/*
 * Shows a checkbox for each entry of a table of settings keys and titles, and keeps the boxes and
 * the stored flags in step. The file type is the index into both the table and m_checkboxes, which
 * is what ties a click to its key. A click reaches an action method that stores one fixed type or,
 * for images and media, looks up the box that sent it. updateUserInterfaceControlsState goes the
 * other way, from the store to the boxes; the constructor does not call it, so it has to run
 * before the pane is shown.
 */
#include "documents/settings/RVSettingsOpenFileTypesViewController.h"

#include "documents/settings/SettingsPaneText.h"

#include "documents/RVWorkspaceExtension.h"

#include "filemanager/model/LHUserDefaults.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// The key is both the name of the stored flag and the checkbox's object name; the title is
// translated when the checkbox is made.
struct FileTypeEntry
{
    const char *key;
    const char *title;
};

// Indexed by FileType.
constexpr FileTypeEntry FileTypeEntries[] = {
    {OpenTxtFilesWithBuiltInEditorKey, "Plain text (TXT)"},
    {OpenRTFFilesWithBuiltInEditorKey, "Rich text (RTF)"},
    {OpenRTFDFilesWithBuiltInEditorKey, "Rich text with attachments (RTFD)"},
    {OpenPDFFilesWithBuiltInEditorKey, "PDF"},
    {OpenMarkdownFilesWithBuiltInEditorKey, "Markdown"},
    {OpenPNGFilesWithBuiltInEditorKey, "PNG"},
    {OpenJPEGFilesWithBuiltInEditorKey, "JPEG"},
    {OpenBMPFilesWithBuiltInEditorKey, "BMP"},
    {OpenJPEG2000FilesWithBuiltInEditorKey, "JPEG 2000"},
    {OpenTIFFFilesWithBuiltInEditorKey, "TIFF"},
    {OpenPSDFilesWithBuiltInEditorKey, "PSD"},
    {OpenMOVFilesWithBuiltInEditorKey, "MOV"},
    {OpenMP4FilesWithBuiltInEditorKey, "MP4"},
    {OpenAVIFilesWithBuiltInEditorKey, "AVI"},
    {OpenMP3FilesWithBuiltInEditorKey, "MP3"},
    {OpenWAVFilesWithBuiltInEditorKey, "WAV"},
    {OpenCAFFilesWithBuiltInEditorKey, "CAF"},
    {OpenAIFFilesWithBuiltInEditorKey, "AIFF"},
    {OpenM4AFilesWithBuiltInEditorKey, "M4A"},
    {OpenSVGFilesWithBuiltInEditorKey, "SVG"},
};
// Catches a row that was left out or added, but not two rows in the wrong order, which would store
// one type under the key of the other.
static_assert(std::size(FileTypeEntries) == RVSettingsOpenFileTypesViewController::FileTypeCount);

using Type = RVSettingsOpenFileTypesViewController::FileType;

} // namespace

RVSettingsOpenFileTypesViewController::RVSettingsOpenFileTypesViewController(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("RVSettingsOpenFileTypesViewController"));
    // Appending in table order makes a box's position equal to its file type, which every
    // m_checkboxes.at(type) below relies on.
    for (const FileTypeEntry &entry : FileTypeEntries) {
        auto *checkbox = new QCheckBox(settingsPaneText(entry.title), this);
        checkbox->setObjectName(QString::fromLatin1(entry.key));
        m_checkboxes.append(checkbox);
    }

    // Fills rows of three, so the seventh image type, index 6, lands in row 2, column 0. Adding a
    // box to the grid also moves it from the pane into the group box. The order of the lists
    // affects only the layout, not the keys.
    const auto group = [this](const char *title, std::initializer_list<Type> types) {
        auto *box = new QGroupBox(settingsPaneText(title), this);
        auto *grid = new QGridLayout(box);
        int index = 0;
        for (Type type : types) {
            grid->addWidget(m_checkboxes.at(type), index / 3, index % 3);
            ++index;
        }
        return box;
    };
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 20);
    layout->addWidget(new QLabel(
        settingsPaneText("Open these files in the built-in viewers and editors:"), this));
    layout->addWidget(
        group("Documents", {Type::TXT, Type::RTF, Type::RTFD, Type::PDF, Type::Markdown}));
    layout->addWidget(group(
        "Images",
        {Type::PNG, Type::JPEG, Type::JPEG2000, Type::BMP, Type::TIFF, Type::PSD, Type::SVG}));
    layout->addWidget(group(
        "Movies and sounds",
        {Type::MOV, Type::MP4, Type::AVI, Type::MP3, Type::WAV, Type::CAF, Type::AIF, Type::M4A}));
    layout->addStretch(1);

    // Passes the checkbox along explicitly, as the actions take the sender as an argument and
    // clicked does not supply it.
    const auto wire = [this](Type type,
                             void (RVSettingsOpenFileTypesViewController::*action)(QObject *)) {
        QCheckBox *checkbox = m_checkboxes.at(type);
        connect(checkbox, &QCheckBox::clicked, this,
                [this, checkbox, action] { (this->*action)(checkbox); });
    };
    wire(TXT, &RVSettingsOpenFileTypesViewController::openTXTFilesWithBuiltInEditorCheckboxAction);
    wire(RTF, &RVSettingsOpenFileTypesViewController::openRTFFilesWithBuiltInEditorCheckboxAction);
    wire(RTFD,
         &RVSettingsOpenFileTypesViewController::openRTFDFilesWithBuiltInEditorCheckboxAction);
    wire(PDF, &RVSettingsOpenFileTypesViewController::openPDFFilesWithBuiltInEditorCheckBoxAction);
    wire(Markdown,
         &RVSettingsOpenFileTypesViewController::openMarkdownFilesWithBuiltInEditorCheckBoxAction);
    // A type listed here also has to be in the list of the shared action; otherwise its clicks
    // would be received but not stored. The same goes for the media types below.
    for (Type type : {PNG, JPEG, BMP, JPEG2000, TIFF, PSD, SVG})
        wire(type,
             &RVSettingsOpenFileTypesViewController::openImageFileWithBuiltInEditorCheckboxAction);
    for (Type type : {MOV, MP4, AVI, MP3, WAV, CAF, AIF, M4A})
        wire(type,
             &RVSettingsOpenFileTypesViewController::openMediaFilesWithBuiltInEditorCheckboxAction);
    adjustSize();
}

// Indexes the table directly, so the type has to be below FileTypeCount.
QString RVSettingsOpenFileTypesViewController::settingsKeyForFileType(FileType type)
{
    return QString::fromLatin1(FileTypeEntries[type].key);
}

// setChecked does not emit clicked, so loading the boxes writes nothing back.
void RVSettingsOpenFileTypesViewController::updateUserInterfaceControlsState()
{
    LHUserDefaults *defaults = LHUserDefaults::standardUserDefaults();
    for (int type = 0; type < FileTypeCount; ++type)
        m_checkboxes.at(type)->setChecked(
            defaults->boolForKey(settingsKeyForFileType(FileType(type))));
}

// The key comes from the type alone; the sender supplies just the check state. A null sender, or
// one that is not a checkbox, stores off.
void RVSettingsOpenFileTypesViewController::storeCheckbox(QObject *sender, FileType type)
{
    auto *checkbox = qobject_cast<QCheckBox *>(sender);
    // Only the fully checked state is on; a mixed state stores NO.
    const bool on = checkbox && checkbox->checkState() == Qt::Checked;
    LHUserDefaults::standardUserDefaults()->setBoolForKey(on, settingsKeyForFileType(type));
}

// Finds the type by comparing the sender with the box of each listed type, and stops at the first
// match. A sender outside the list stores nothing, so a media box passed to the image action has
// no effect.
void RVSettingsOpenFileTypesViewController::storeFirstMatch(QObject *sender,
                                                            std::initializer_list<FileType> types)
{
    for (FileType type : types)
        if (sender == m_checkboxes.at(type)) {
            storeCheckbox(sender, type);
            return;
        }
}

// The type is fixed here and in the other single-type actions, so the caller has to pass the
// matching checkbox.
void RVSettingsOpenFileTypesViewController::openTXTFilesWithBuiltInEditorCheckboxAction(
    QObject *sender)
{
    storeCheckbox(sender, TXT);
}

void RVSettingsOpenFileTypesViewController::openRTFFilesWithBuiltInEditorCheckboxAction(
    QObject *sender)
{
    storeCheckbox(sender, RTF);
}

void RVSettingsOpenFileTypesViewController::openRTFDFilesWithBuiltInEditorCheckboxAction(
    QObject *sender)
{
    storeCheckbox(sender, RTFD);
}

void RVSettingsOpenFileTypesViewController::openPDFFilesWithBuiltInEditorCheckBoxAction(
    QObject *sender)
{
    storeCheckbox(sender, PDF);
}

void RVSettingsOpenFileTypesViewController::openMarkdownFilesWithBuiltInEditorCheckBoxAction(
    QObject *sender)
{
    storeCheckbox(sender, Markdown);
}

void RVSettingsOpenFileTypesViewController::openImageFileWithBuiltInEditorCheckboxAction(
    QObject *sender)
{
    // For a click on BMP, the comparisons with PNG and JPEG fail, the third matches, and only the
    // BMP key is written.
    storeFirstMatch(sender, {PNG, JPEG, BMP, JPEG2000, TIFF, PSD, SVG});
}

void RVSettingsOpenFileTypesViewController::openMediaFilesWithBuiltInEditorCheckboxAction(
    QObject *sender)
{
    storeFirstMatch(sender, {MOV, MP4, AVI, MP3, WAV, CAF, AIF, M4A});
}
