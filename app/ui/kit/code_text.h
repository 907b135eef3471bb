#pragma once

#include <QLatin1StringView>
#include <QList>
#include <QStringView>
#include <initializer_list>
#include <utility>

// What a screen shows for the codes the backend sends (a status, a mode): a
// code and what stands for it, a line each.
template <class T> using CodeEntries = std::initializer_list<std::pair<QLatin1StringView, T>>;

namespace code_text {
template <class Entries, class T> T find(QStringView code, const Entries& entries, T otherwise) {
    for (const auto& [known, shown] : entries)
        if (code == known)
            return shown;
    return otherwise;
}
} // namespace code_text

// What a screen shows for `code`, read from the screen's own table; `otherwise`
// for a code the table does not name.
template <class T> T shownFor(QStringView code, CodeEntries<T> table, T otherwise) {
    return code_text::find(code, table, std::move(otherwise));
}

// Such a table built once and kept, for a code looked up often:
//
//   const CodeTable<QString> kModes{{"CASH"_L1, u"Espèces"_s}, {"WAVE"_L1, u"Wave"_s}};
//   kModes.shownFor(mode, mode)   // the code itself when unknown
template <class T> class CodeTable {
public:
    CodeTable(CodeEntries<T> entries) : m_entries(entries) {}
    T shownFor(QStringView code, T otherwise) const {
        return code_text::find(code, m_entries, std::move(otherwise));
    }

private:
    QList<std::pair<QLatin1StringView, T>> m_entries;
};
