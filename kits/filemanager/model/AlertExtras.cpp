#include "AlertExtras.h"

#include "platform/desktop/Alert.h"

#include <QLabel>
#include <QScrollArea>

namespace {

constexpr int LongTextWidth = 350;
constexpr int LongTextMaximumHeight = 400;

} // namespace

void lhfmk_setPotentiallyLongInformativeText(platform::Alert &alert, const QString &text)
{
    auto *label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setText(text);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    const int height = label->heightForWidth(LongTextWidth);
    if (height < LongTextMaximumHeight) {
        delete label;
        alert.setInformativeText(text);
        return;
    }
    auto *scrollArea = new QScrollArea;
    scrollArea->setFixedSize(LongTextWidth, LongTextMaximumHeight);
    scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The label follows the viewport's width and wraps to it, so no text is cut off at the side.
    scrollArea->setWidgetResizable(true);
    scrollArea->setWidget(label);
    alert.setAccessoryView(scrollArea);
}
