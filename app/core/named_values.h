#pragma once

#include <QList>
#include <QString>
#include <optional>
#include <utility>

// An enum's values with one text each (the stored name, or the label shown),
// in display order; the last entry is the fallback.
template <class E> using NamedValues = QList<std::pair<E, QString>>;

namespace named_values {

// The value of `text`; none when no entry has it.
template <class E> std::optional<E> valueOf(const NamedValues<E>& table, const QString& text) {
    for (const auto& [value, t] : table)
        if (t == text)
            return value;
    return std::nullopt;
}

// The text of `value`; the last entry's when none has it.
template <class E> QString textOf(const NamedValues<E>& table, E value) {
    for (const auto& [v, text] : table)
        if (v == value)
            return text;
    return table.last().second;
}

} // namespace named_values
