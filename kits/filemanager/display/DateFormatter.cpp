/*
 * Turns a date and time into text in two steps: a style picks a format string for each part from
 * the locale, then the same locale fills it in. Both styles start as NoStyle, so a formatter gives
 * empty text until one is set.
 */
#include "DateFormatter.h"

#include <QRegularExpression>

namespace {

// The locale's long format without its weekday ("dddd, MMMM d, yyyy" → "MMMM d, yyyy").
QString longFormatWithoutWeekday(const QLocale &locale)
{
    // The first alternative removes a weekday with the separator after it, the second one at the
    // end with the separator before it: "yyyy MMMM d, dddd" becomes "yyyy MMMM d". Needing three
    // letters keeps the day number's "d" or "dd".
    static const QRegularExpression weekday(QStringLiteral("d{3,4}[,.]?\\s*|[,.]?\\s*d{3,4}$"));
    QString format = locale.dateFormat(QLocale::LongFormat);
    format.remove(weekday);
    return format.trimmed();
}

} // namespace

DateFormatter::DateFormatter(const QLocale &locale)
    : m_locale(locale)
{ }

QString DateFormatter::dateFormat(const QLocale &locale, Style style)
{
    switch (style) {
    case NoStyle:
        return {};
    case ShortStyle:
        return locale.dateFormat(QLocale::ShortFormat);
    case MediumStyle: {
        QString format = longFormatWithoutWeekday(locale);
        // The month's abbreviated name; a numeric month is left as it is.
        format.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
        return format;
    }
    case LongStyle:
        return longFormatWithoutWeekday(locale);
    case FullStyle: {
        const QString format = locale.dateFormat(QLocale::LongFormat);
        // A long format that has no full weekday name gets one in front.
        return format.contains(QStringLiteral("dddd")) ? format : QStringLiteral("dddd, ") + format;
    }
    }
    return {};
}

QString DateFormatter::timeFormat(const QLocale &locale, Style style)
{
    switch (style) {
    case NoStyle:
        return {};
    case ShortStyle:
        return locale.timeFormat(QLocale::ShortFormat);
    // These three styles give the same time text.
    case MediumStyle:
    case LongStyle:
    case FullStyle:
        return locale.timeFormat(QLocale::LongFormat);
    }
    return {};
}

QString DateFormatter::stringFromDate(const QDateTime &date) const
{
    if (!date.isValid())
        return {};
    const QString dateText = dateFormat(m_locale, m_dateStyle);
    const QString timeText = timeFormat(m_locale, m_timeStyle);
    const QString datePart =
        dateText.isEmpty() ? QString() : m_locale.toString(date.date(), dateText);
    const QString timePart =
        timeText.isEmpty() ? QString() : m_locale.toString(date.time(), timeText);
    // With one part empty, joining them yields the other without a stray comma.
    if (datePart.isEmpty() || timePart.isEmpty())
        return datePart + timePart;
    return datePart + QStringLiteral(", ") + timePart;
}
