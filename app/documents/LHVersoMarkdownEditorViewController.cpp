#include "documents/LHVersoMarkdownEditorViewController.h"

#include "documents/EditorWrapping.h"
#include "documents/PlainTextOf.h"

#include "filemanager/model/LHUserDefaults.h"
#include "fontpicker/LHFPKFontManager.h"

#include <QFontDatabase>
#include <QList>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QTextDocument>

namespace {

// The editors open now, so that a font change reaches all of them.
QList<LHVersoMarkdownEditorViewController *> &openEditors()
{
    static QList<LHVersoMarkdownEditorViewController *> editors;
    return editors;
}

LHUserDefaults *defaults()
{
    return LHUserDefaults::standardUserDefaults();
}

} // namespace

LHVersoMarkdownEditorViewController::LHVersoMarkdownEditorViewController(QObject *parent)
    : QObject(parent)
    , m_view(new QPlainTextEdit)
{
    m_view->setObjectName(QStringLiteral("MarkdownEditor"));
    m_view->setFont(editorFont());
    m_view->setFrameShape(QFrame::NoFrame);
    connect(m_view->document(), &QTextDocument::contentsChange, this,
            [this](int, int removed, int added) {
                if (m_settingString || (removed == 0 && added == 0) || !m_delegate)
                    return;
                m_delegate->versoMarkdownEditorViewControllerTextDidChange(this);
            });
    openEditors().append(this);
}

LHVersoMarkdownEditorViewController::~LHVersoMarkdownEditorViewController()
{
    openEditors().removeAll(this);
    // A view never placed in a window is still ours.
    if (m_view && !m_view->parent())
        delete m_view;
}

QString LHVersoMarkdownEditorViewController::string() const
{
    return m_view ? plainTextOf(*m_view->document()) : QString();
}

void LHVersoMarkdownEditorViewController::setString(const QString &string)
{
    if (!m_view)
        return;
    const QScopedValueRollback setting(m_settingString, true);
    // A change of mode lays out the text the view holds: the cheap mode goes in before the text,
    // the usual one after it, so that a very long line is never laid out word by word.
    const QTextOption::WrapMode wrap = editorWrapModeForText(string);
    if (wrap == QTextOption::WrapAnywhere)
        m_view->setWordWrapMode(wrap);
    m_view->setPlainText(string);
    m_view->setWordWrapMode(wrap);
}

bool LHVersoMarkdownEditorViewController::editorCanUndo() const
{
    return m_view && m_view->document()->isUndoAvailable();
}

bool LHVersoMarkdownEditorViewController::editorCanRedo() const
{
    return m_view && m_view->document()->isRedoAvailable();
}

void LHVersoMarkdownEditorViewController::undo()
{
    if (m_view)
        m_view->undo();
}

void LHVersoMarkdownEditorViewController::redo()
{
    if (m_view)
        m_view->redo();
}

void LHVersoMarkdownEditorViewController::breakUndoCoalescing()
{
    // The text joins typing into the last undo step only while it counts as modified.
    if (m_view)
        m_view->document()->setModified(false);
}

double LHVersoMarkdownEditorViewController::fontSizeForEditor()
{
    const double size =
        defaults()->doubleForKey(QString::fromLatin1(LHVersoMarkdownEditorFontSizeKey));
    return size > 0 ? size : DefaultFontSize;
}

void LHVersoMarkdownEditorViewController::setFontSizeForEditor(double size)
{
    defaults()->setDoubleForKey(size, QString::fromLatin1(LHVersoMarkdownEditorFontSizeKey));
    applyFontToOpenEditors();
}

QString LHVersoMarkdownEditorViewController::fontNameForEditor()
{
    const std::optional<QString> name =
        defaults()->stringForKey(QString::fromLatin1(LHVersoMarkdownEditorFontNameKey));
    return name && !name->isEmpty() ? *name : QString();
}

void LHVersoMarkdownEditorViewController::setFontNameForEditor(const QString &name)
{
    const QString key = QString::fromLatin1(LHVersoMarkdownEditorFontNameKey);
    if (name.isEmpty())
        defaults()->removeObjectForKey(key);
    else
        defaults()->setObjectForKey(name, key);
    applyFontToOpenEditors();
}

QFont LHVersoMarkdownEditorViewController::editorFont()
{
    const QString name = fontNameForEditor();
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (!name.isNull()) {
        // The font picker stores a face's PostScript name, which Qt does not match as a family
        // ("DejaVuSerif-Bold" would draw in the default sans face): the face's family and style.
        if (const std::optional<LHFPKFont> face = LHFPKFontManager::fontWithName(name, 12)) {
            font.setFamily(face->familyName);
            font.setStyleName(face->styleName);
        } else {
            font.setFamily(name);
        }
    }
    font.setPointSizeF(fontSizeForEditor());
    return font;
}

void LHVersoMarkdownEditorViewController::applyFontToOpenEditors()
{
    const QFont font = editorFont();
    for (LHVersoMarkdownEditorViewController *editor : std::as_const(openEditors())) {
        if (editor->m_view)
            editor->m_view->setFont(font);
    }
}
