// The Markdown source editor: a plain-text view whose text the window reads and writes, with undo
// from the view's own text and a change callback after every edit. The editor font is one setting
// for all editors, kept in the settings store and applied to every open editor at once.
#pragma once

#include <QFont>
#include <QObject>
#include <QPlainTextEdit>
#include <QPointer>
#include <QString>
class LHVersoMarkdownEditorViewController;

class LHVersoMarkdownEditorViewControllerDelegate
{
public:
    virtual ~LHVersoMarkdownEditorViewControllerDelegate() = default;
    virtual void
    versoMarkdownEditorViewControllerTextDidChange(LHVersoMarkdownEditorViewController *editor) = 0;
};

// Keys of the editor font in the settings store.
inline constexpr const char *LHVersoMarkdownEditorFontSizeKey = "LHVersoMarkdownEditorFontSize";
inline constexpr const char *LHVersoMarkdownEditorFontNameKey = "LHVersoMarkdownEditorFontName";

class LHVersoMarkdownEditorViewController : public QObject
{
    Q_OBJECT

public:
    static constexpr double DefaultFontSize = 13.0;

    explicit LHVersoMarkdownEditorViewController(QObject *parent = nullptr);
    ~LHVersoMarkdownEditorViewController() override;

    // Made with the controller; whoever places it in a window owns it from then on.
    QPlainTextEdit *view() const { return m_view; }

    QString string() const;
    // Replaces the text without telling the delegate: only edits are changes.
    void setString(const QString &string);

    bool editorCanUndo() const;
    bool editorCanRedo() const;
    void undo();
    void redo();
    // Ends the current run of typing, so that the next undo step starts fresh.
    void breakUndoCoalescing();

    LHVersoMarkdownEditorViewControllerDelegate *delegate() const { return m_delegate; }
    void setDelegate(LHVersoMarkdownEditorViewControllerDelegate *delegate)
    {
        m_delegate = delegate;
    }

    static double fontSizeForEditor();
    static void setFontSizeForEditor(double size);
    // A null string when none was chosen.
    static QString fontNameForEditor();
    static void setFontNameForEditor(const QString &name);
    // The font the settings give: the chosen one, else the system's fixed-pitch font.
    static QFont editorFont();

private:
    static void applyFontToOpenEditors();

    QPointer<QPlainTextEdit> m_view;
    LHVersoMarkdownEditorViewControllerDelegate *m_delegate = nullptr;
    bool m_settingString = false;
};
