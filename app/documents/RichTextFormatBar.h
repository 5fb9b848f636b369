// The bar above a rich-text view: font family and size, bold, italic, underline, text colour,
// the document's background colour, alignment, line spacing and lists, following the text at the
// insertion point.
#pragma once

#include <QColor>
#include <QPointer>
#include <QTextFormat>
#include <QWidget>

#include <optional>

class QComboBox;
class QFontComboBox;
class QTextEdit;
class QToolButton;

class RichTextFormatBar : public QWidget
{
    Q_OBJECT

public:
    explicit RichTextFormatBar(QWidget *parent = nullptr);

    void setTextEdit(QTextEdit *textEdit);
    // The document colour button works only where the document may have a background colour.
    void setBackgroundColorChangesAllowed(bool allowed);
    QToolButton *backgroundColorButton() const { return m_backgroundColorButton; }

Q_SIGNALS:
    void backgroundColorPicked(const QColor &color);

private:
    void mergeFormat(const QTextCharFormat &format);
    void syncWithCursor();
    void pickTextColor();
    void pickBackgroundColor();
    void applyLineSpacing(int index);
    void applyList(int index);
    void returnKeyboardToText();

    QPointer<QTextEdit> m_textEdit;
    QFontComboBox *m_family = nullptr;
    QComboBox *m_size = nullptr;
    QToolButton *m_bold = nullptr;
    QToolButton *m_italic = nullptr;
    QToolButton *m_underline = nullptr;
    QToolButton *m_textColorButton = nullptr;
    QToolButton *m_backgroundColorButton = nullptr;
    QComboBox *m_alignment = nullptr;
    QComboBox *m_lineSpacing = nullptr;
    QComboBox *m_list = nullptr;
    bool m_syncing = false;
    // What the bar shows, to leave it alone while that stays the same.
    struct Shown
    {
        QTextCharFormat charFormat;
        QTextBlockFormat blockFormat;
        int listStyle;
        QColor background;
    };
    std::optional<Shown> m_shown;
};
