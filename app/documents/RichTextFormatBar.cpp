/*
 * Builds a row of formatting controls and keeps it in step with one text view in both directions.
 * A choice in a control becomes a partial format that is merged into the text at the cursor; a
 * cursor or format change in the text runs syncWithCursor, which writes the text's state back into
 * the controls. Because writing to a control can fire the same signals as a user's choice,
 * m_syncing is on during that write and mergeFormat then does nothing. Every handler that touches
 * the text first checks m_textEdit, a QPointer that turns null when the view is destroyed. The
 * background colour is only reported by signal, not applied here.
 */
#include "documents/RichTextFormatBar.h"

#include "documents/DocumentStrings.h"

#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QFontComboBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QPixmap>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextList>
#include <QToolButton>

namespace {

// Percentages of the normal line height. The combo box is filled in this order, so an index into
// it is also an index into this array; applyLineSpacing and syncWithCursor both depend on that.
constexpr qreal LineSpacings[] = {100, 115, 150, 200};
constexpr int FontSizes[] = {9, 10, 11, 12, 13, 14, 18, 24, 36, 48, 64};

QIcon colorIcon(const QColor &color)
{
    QPixmap pixmap(16, 16);
    // An invalid colour gives a clear icon.
    pixmap.fill(color.isValid() ? color : QColor(Qt::transparent));
    return QIcon(pixmap);
}

QToolButton *makeButton(QWidget *parent, const char *objectName, const QString &text,
                        const QString &toolTip, bool checkable)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QLatin1String(objectName));
    button->setText(text);
    button->setToolTip(toolTip);
    button->setCheckable(checkable);
    button->setAutoRaise(true);
    return button;
}

} // namespace

RichTextFormatBar::RichTextFormatBar(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("FormatBar"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 3, 6, 3);
    layout->setSpacing(4);

    m_family = new QFontComboBox(this);
    m_family->setObjectName(QStringLiteral("fontFamily"));
    m_family->setToolTip(documentsText("Font"));
    m_size = new QComboBox(this);
    m_size->setObjectName(QStringLiteral("fontSize"));
    m_size->setToolTip(documentsText("Size"));
    m_size->setEditable(true);
    // The validator is a child of the combo box and is deleted with it.
    m_size->setValidator(new QIntValidator(1, 999, m_size));
    for (int size : FontSizes)
        m_size->addItem(QString::number(size));

    // Each style button's label is drawn in the style it applies, starting from the bar's own
    // font.
    QFont boldFont = font();
    boldFont.setBold(true);
    m_bold = makeButton(this, "bold", documentsText("B"), documentsText("Bold"), true);
    m_bold->setFont(boldFont);
    QFont italicFont = font();
    italicFont.setItalic(true);
    m_italic = makeButton(this, "italic", documentsText("I"), documentsText("Italic"), true);
    m_italic->setFont(italicFont);
    QFont underlineFont = font();
    underlineFont.setUnderline(true);
    m_underline =
        makeButton(this, "underline", documentsText("U"), documentsText("Underline"), true);
    m_underline->setFont(underlineFont);
    m_textColorButton =
        makeButton(this, "textColor", QString(), documentsText("Text Colour"), false);
    m_textColorButton->setIcon(colorIcon(Qt::black));
    m_backgroundColorButton = makeButton(this, "documentBackgroundColor", QString(),
                                         documentsText("Document Colour"), false);
    m_backgroundColorButton->setIcon(colorIcon(Qt::white));

    m_alignment = new QComboBox(this);
    m_alignment->setObjectName(QStringLiteral("alignment"));
    m_alignment->setToolTip(documentsText("Alignment"));
    // The item data holds the Qt alignment flag. The handler below reads it to align the text, and
    // syncWithCursor searches for it, so the items can be reordered or retitled freely.
    m_alignment->addItem(documentsText("Left"), int(Qt::AlignLeft));
    m_alignment->addItem(documentsText("Centre"), int(Qt::AlignHCenter));
    m_alignment->addItem(documentsText("Right"), int(Qt::AlignRight));
    m_alignment->addItem(documentsText("Justified"), int(Qt::AlignJustify));
    m_lineSpacing = new QComboBox(this);
    m_lineSpacing->setObjectName(QStringLiteral("lineSpacing"));
    m_lineSpacing->setToolTip(documentsText("Line Spacing"));
    // 115 needs two decimals to show as 1.15; the others come out as 1.0, 1.5 and 2.0.
    for (qreal spacing : LineSpacings)
        m_lineSpacing->addItem(QString::number(spacing / 100.0, 'f', spacing == 115 ? 2 : 1));
    m_list = new QComboBox(this);
    m_list->setObjectName(QStringLiteral("list"));
    m_list->setToolTip(documentsText("List"));
    // Zero marks the absence of a list. Qt's list styles are negative numbers, so it cannot clash
    // with one of them.
    m_list->addItem(documentsText("No List"), 0);
    m_list->addItem(documentsText("• Bullets"), int(QTextListFormat::ListDisc));
    m_list->addItem(documentsText("1. Numbers"), int(QTextListFormat::ListDecimal));

    for (QWidget *widget : std::initializer_list<QWidget *> {
             m_family, m_size, m_bold, m_italic, m_underline, m_textColorButton,
             m_backgroundColorButton, m_alignment, m_lineSpacing, m_list})
        layout->addWidget(widget);
    layout->addStretch(1);

    // This signal also fires when syncWithCursor sets the font, so the m_syncing test in
    // mergeFormat is what keeps a mere cursor move from rewriting the text's family.
    connect(m_family, &QFontComboBox::currentFontChanged, this, [this](const QFont &font) {
        QTextCharFormat format;
        format.setFontFamilies({font.family()});
        mergeFormat(format);
    });
    connect(m_size, &QComboBox::textActivated, this, [this](const QString &text) {
        const qreal size = text.toDouble();
        // Text that is not a number converts to 0 and is dropped here.
        if (size <= 0)
            return;
        QTextCharFormat format;
        format.setFontPointSize(size);
        mergeFormat(format);
    });
    // toggled, unlike clicked, also fires on setChecked, so this and the next two handlers rely on
    // mergeFormat ignoring calls made during a sync.
    connect(m_bold, &QToolButton::toggled, this, [this](bool on) {
        QTextCharFormat format;
        format.setFontWeight(on ? QFont::Bold : QFont::Normal);
        mergeFormat(format);
    });
    connect(m_italic, &QToolButton::toggled, this, [this](bool on) {
        QTextCharFormat format;
        format.setFontItalic(on);
        mergeFormat(format);
    });
    connect(m_underline, &QToolButton::toggled, this, [this](bool on) {
        QTextCharFormat format;
        format.setFontUnderline(on);
        mergeFormat(format);
    });
    connect(m_textColorButton, &QToolButton::clicked, this, &RichTextFormatBar::pickTextColor);
    connect(m_backgroundColorButton, &QToolButton::clicked, this,
            &RichTextFormatBar::pickBackgroundColor);
    connect(m_alignment, &QComboBox::activated, this, [this](int index) {
        if (m_textEdit && !m_syncing)
            m_textEdit->setAlignment(Qt::Alignment(m_alignment->itemData(index).toInt()));
    });
    connect(m_lineSpacing, &QComboBox::activated, this, &RichTextFormatBar::applyLineSpacing);
    connect(m_list, &QComboBox::activated, this, &RichTextFormatBar::applyList);

    // Once a control's choice is made, what is typed next goes into the text again.
    for (QComboBox *box :
         {static_cast<QComboBox *>(m_family), m_size, m_alignment, m_lineSpacing, m_list})
        connect(box, &QComboBox::textActivated, this, &RichTextFormatBar::returnKeyboardToText);
    // Slots run in the order they were connected, so for the colour buttons this comes after the
    // colour dialog has closed and the colour has been handled.
    for (QToolButton *button :
         {m_bold, m_italic, m_underline, m_textColorButton, m_backgroundColorButton})
        connect(button, &QToolButton::clicked, this, &RichTextFormatBar::returnKeyboardToText);
}

void RichTextFormatBar::returnKeyboardToText()
{
    if (!m_textEdit || !m_textEdit->isVisible())
        return;
    // Unless the choice opened another window that has the keyboard now.
    const QWidget *focused = QApplication::focusWidget();
    if (!focused || focused->window() == window())
        m_textEdit->setFocus(Qt::OtherFocusReason);
}

// Null detaches the bar. m_shown is cleared because it describes the previous view: if the new one
// happened to match it, syncWithCursor would return early.
void RichTextFormatBar::setTextEdit(QTextEdit *textEdit)
{
    if (m_textEdit)
        disconnect(m_textEdit, nullptr, this, nullptr);
    m_textEdit = textEdit;
    m_shown.reset();
    if (!textEdit)
        return;
    // Both signals are needed: moving to a paragraph that differs only in alignment, spacing or
    // list leaves the character format unchanged and is noticed only through the cursor position.
    connect(textEdit, &QTextEdit::currentCharFormatChanged, this,
            &RichTextFormatBar::syncWithCursor);
    connect(textEdit, &QTextEdit::cursorPositionChanged, this, &RichTextFormatBar::syncWithCursor);
    syncWithCursor();
}

void RichTextFormatBar::setBackgroundColorChangesAllowed(bool allowed)
{
    m_backgroundColorButton->setEnabled(allowed);
}

// Applies only the properties set in the given format and leaves the rest of the text's formatting
// alone. Without a selection the word under the cursor is formatted.
void RichTextFormatBar::mergeFormat(const QTextCharFormat &format)
{
    if (!m_textEdit || m_syncing)
        return;
    QTextCursor cursor = m_textEdit->textCursor();
    // textCursor() returns a copy, so selecting the word here does not show as a selection in the
    // view.
    if (!cursor.hasSelection())
        cursor.select(QTextCursor::WordUnderCursor);
    cursor.mergeCharFormat(format);
    // The view's own cursor gets the format too, so that text typed next carries it even where
    // there was no word to format.
    m_textEdit->mergeCurrentCharFormat(format);
}

void RichTextFormatBar::syncWithCursor()
{
    if (!m_textEdit)
        return;
    const QTextCharFormat format = m_textEdit->currentCharFormat();
    const QTextCursor cursor = m_textEdit->textCursor();
    const QTextBlockFormat block = cursor.blockFormat();
    const QTextList *list = cursor.currentList();
    const int listStyle = list ? int(list->format().style()) : 0;
    const QColor background = m_textEdit->viewport()->palette().color(QPalette::Base);
    // Moving through text of one format (typing, above all) changes nothing here.
    if (m_shown && m_shown->charFormat == format && m_shown->blockFormat == block &&
        m_shown->listStyle == listStyle && m_shown->background == background)
        return;
    // Recorded before the controls change, so a later call with the same state stops at the test
    // above.
    m_shown = Shown {format, block, listStyle, background};
    // Set back when the function returns, by whichever path, so user choices work again
    // afterwards.
    const QScopedValueRollback syncing(m_syncing, true);
    // What the text is shown in: what it names, else the text's default.
    const QFont font = format.font().resolve(m_textEdit->document()->defaultFont());
    m_family->setCurrentFont(font);
    // A font sized in pixels reports a point size of -1; 12 is shown in that case.
    m_size->setEditText(QString::number(font.pointSizeF() > 0 ? font.pointSizeF() : 12));
    m_bold->setChecked(font.bold());
    m_italic->setChecked(font.italic());
    m_underline->setChecked(font.underline());
    m_textColorButton->setIcon(colorIcon(format.foreground().color()));
    // The mask drops vertical flags, which no item carries. If nothing matches, findData gives -1
    // and the first item, Left, is shown.
    const int alignment = m_alignment->findData(int(block.alignment() & Qt::AlignHorizontal_Mask));
    m_alignment->setCurrentIndex(std::max(0, alignment));
    // Only proportional heights are compared. A height of 150 selects index 2, shown as 1.5; a
    // height that is not in the array, such as 130, leaves index 0.
    int spacing = 0;
    for (int i = 0; i < int(std::size(LineSpacings)); ++i) {
        if (block.lineHeightType() == QTextBlockFormat::ProportionalHeight &&
            qFuzzyCompare(block.lineHeight(), LineSpacings[i]))
            spacing = i;
    }
    m_lineSpacing->setCurrentIndex(spacing);
    m_list->setCurrentIndex(list ? std::max(0, m_list->findData(listStyle)) : 0);
    m_backgroundColorButton->setIcon(colorIcon(background));
}

void RichTextFormatBar::pickTextColor()
{
    if (!m_textEdit)
        return;
    const QColor color = QColorDialog::getColor(m_textEdit->textColor(), window());
    // A cancelled dialog returns an invalid colour, and the text stays as it was. The dialog runs
    // its own event loop, so mergeFormat checks the view again afterwards.
    if (!color.isValid())
        return;
    QTextCharFormat format;
    format.setForeground(color);
    mergeFormat(format);
    m_textColorButton->setIcon(colorIcon(color));
}

// The dialog starts from the colour the view is painted with. The choice changes only the button's
// icon here; applying it to the document is left to whoever receives backgroundColorPicked.
void RichTextFormatBar::pickBackgroundColor()
{
    if (!m_textEdit)
        return;
    const QColor color =
        QColorDialog::getColor(m_textEdit->viewport()->palette().color(QPalette::Base), window());
    if (!color.isValid())
        return;
    m_backgroundColorButton->setIcon(colorIcon(color));
    Q_EMIT backgroundColorPicked(color);
}

void RichTextFormatBar::applyLineSpacing(int index)
{
    if (!m_textEdit || index < 0 || index >= int(std::size(LineSpacings)))
        return;
    QTextBlockFormat format;
    format.setLineHeight(LineSpacings[index], QTextBlockFormat::ProportionalHeight);
    // Merging keeps the paragraph's alignment, margins and other properties, and covers all
    // paragraphs the selection touches.
    m_textEdit->textCursor().mergeBlockFormat(format);
}

void RichTextFormatBar::applyList(int index)
{
    if (!m_textEdit)
        return;
    QTextCursor cursor = m_textEdit->textCursor();
    const int style = m_list->itemData(index).toInt();
    // The edit block makes the steps below a single undo step.
    cursor.beginEditBlock();
    if (QTextList *list = cursor.currentList()) {
        if (style == 0) {
            list->remove(cursor.block());
            // Read after the removal, so the format no longer refers to the list. Leaving a list
            // adds the list's indent to the paragraph's own, and setting it to 0 brings the text
            // back to the margin.
            QTextBlockFormat format = cursor.blockFormat();
            format.setIndent(0);
            cursor.setBlockFormat(format);
        } else {
            // The format belongs to the whole list, so all of its items change style, not just the
            // one at the cursor.
            QTextListFormat format = list->format();
            format.setStyle(QTextListFormat::Style(style));
            list->setFormat(format);
        }
    } else if (style != 0) {
        QTextListFormat format;
        format.setStyle(QTextListFormat::Style(style));
        cursor.createList(format);
    }
    cursor.endEditBlock();
}
