// The one-line, centred, middle-truncated text the kit shows under a toolbar item and as the
// overflow indicator's ">>". It measures its natural size once per text and font, because the
// toolbar asks for it on every layout step.
#pragma once

#include "lhviewbasedtoolbarkit_export.h"

#include <QSizeF>
#include <QString>
#include <QWidget>

#include <optional>

class LHVIEWBASEDTOOLBARKIT_EXPORT LHVBTKLabel : public QWidget
{
    Q_OBJECT

public:
    // The font is the application's family at `pixelSize`.
    LHVBTKLabel(const QString &text, int pixelSize, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    // The natural size of the text; `bounds` does not limit it (the text truncates instead).
    QSizeF sizeThatFits(const QSizeF &bounds = {}) const;
    // Gives the label its natural size, keeping its position.
    void sizeToFit();
    QColor textColor() const;
    void setTextColor(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QSizeF naturalSize() const;

    QString m_text;
    // Measured when first asked for, and again after the text or the font changes: a label that
    // stays hidden (as under an icon-only toolbar's items) loads no font to measure itself.
    mutable std::optional<QSizeF> m_naturalSize;
};
