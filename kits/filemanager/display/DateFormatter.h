// Writes a date and a time of day in one of five lengths each, from the user's locale: the
// stand-in for the platform's date formatter that the folder views and the preview pane use.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include <QDateTime>
#include <QLocale>
#include <QString>

class LHFILEMANAGERAPPLICATIONKIT_EXPORT DateFormatter
{
public:
    // The platform's style values: none shows nothing of that part.
    enum Style { NoStyle = 0, ShortStyle = 1, MediumStyle = 2, LongStyle = 3, FullStyle = 4 };

    explicit DateFormatter(const QLocale &locale = QLocale());

    Style dateStyle() const { return m_dateStyle; }
    void setDateStyle(Style style) { m_dateStyle = style; }
    Style timeStyle() const { return m_timeStyle; }
    void setTimeStyle(Style style) { m_timeStyle = style; }

    // Empty for an invalid date.
    QString stringFromDate(const QDateTime &date) const;

    // The QDateTime format of each part for the locale, as the styles map onto it.
    static QString dateFormat(const QLocale &locale, Style style);
    static QString timeFormat(const QLocale &locale, Style style);

private:
    QLocale m_locale;
    Style m_dateStyle = NoStyle;
    Style m_timeStyle = NoStyle;
};
