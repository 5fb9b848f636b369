// A move row's text with placeholders, split at them once: a job of thousands of items only
// fills the parts in for each item, without searching and copying the whole text again.
#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <initializer_list>

class LHMoveJobText
{
public:
    LHMoveJobText(const QString &text, QLatin1StringView placeholder)
        : m_placeholder(placeholder)
    {
        qsizetype from = 0;
        for (qsizetype at = text.indexOf(placeholder); at >= 0;
             at = text.indexOf(placeholder, from)) {
            m_parts.append(text.mid(from, at - from));
            from = at + placeholder.size();
        }
        m_parts.append(text.mid(from));
    }

    // Every placeholder filled with `value`.
    QString filledWithEach(QStringView value) const
    {
        QString text;
        text.reserve(partsSize() + (m_parts.size() - 1) * value.size());
        for (qsizetype i = 0; i < m_parts.size(); ++i) {
            if (i > 0)
                text += value;
            text += m_parts.at(i);
        }
        return text;
    }

    // The placeholders filled with `values` in order; any beyond them stay as they are.
    QString filledInOrder(std::initializer_list<QStringView> values) const
    {
        qsizetype size = partsSize();
        for (const QStringView value : values)
            size += value.size();
        QString text;
        text.reserve(size);
        const QStringView *value = values.begin();
        for (qsizetype i = 0; i < m_parts.size(); ++i) {
            if (i > 0) {
                if (value != values.end())
                    text += *value++;
                else
                    text += m_placeholder;
            }
            text += m_parts.at(i);
        }
        return text;
    }

private:
    qsizetype partsSize() const
    {
        qsizetype size = 0;
        for (const QString &part : m_parts)
            size += part.size();
        return size;
    }

    QLatin1StringView m_placeholder;
    QList<QString> m_parts;
};
