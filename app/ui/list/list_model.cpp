/*
 * Maps view rows to record positions and section titles. reset() applies a change and has layOut()
 * rebuild both lists before views hear of it. Queries then only look rows up.
 */
#include "ui/list/list_model.h"

#include <algorithm>

int ListModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid())
        return 0;
    return m_filtered ? static_cast<int>(m_shown.size()) : recordCount();
}

QVariant ListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return recordText(recordIndex(index.row()));
    case SectionRole:
        return sectionAt(index.row());
    default:
        return {};
    }
}

QString ListModel::sectionAt(int row) const {
    // Needs the ascending order layOut() gives: with {0, 3}, row 3 finds index 1, while row 2
    // lands on 3 and gets a null text.
    const auto it = std::lower_bound(m_sectionRows.cbegin(), m_sectionRows.cend(), row);
    if (it == m_sectionRows.cend() || *it != row)
        return {};
    return m_sectionTitles.at(it - m_sectionRows.cbegin());
}

void ListModel::reset(const std::function<void()>& change) {
    beginResetModel();
    change();
    layOut();
    endResetModel();
}

void ListModel::layOut() {
    // Comes before the sections, whose pass reads rowCount() and recordIndex(), which both depend
    // on it.
    m_filtered = hasFilter();
    m_shown.clear();
    if (m_filtered) {
        const int count = recordCount();
        for (int i = 0; i < count; ++i)
            if (accepts(i))
                m_shown.append(i);
    }
    m_hasSections = hasSectionKey();
    m_sectionRows.clear();
    m_sectionTitles.clear();
    if (m_hasSections) {
        const int rows = rowCount();
        QString previous;
        for (int row = 0; row < rows; ++row) {
            QString key = sectionKey(recordIndex(row));
            // Row 0 is tested apart: an empty first key equals the initial `previous` and would
            // open no section.
            if (row == 0 || key != previous) {
                m_sectionRows.append(row);
                m_sectionTitles.append(key);
            }
            previous = std::move(key);
        }
    }
}
