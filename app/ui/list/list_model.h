#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <functional>
#include <utility>

// The rows a list shows, as Qt's views see them. RecordListModel<Record> holds
// the records; this base keeps the rows shown (all records, or those a filter
// keeps) and where sections begin, both computed once per change of the
// records, so a filter switch costs one pass over them and no widget.
class ListModel : public QAbstractListModel {
    Q_OBJECT
public:
    // The title of the section a row opens, for rows that open one.
    static constexpr int SectionRole = Qt::UserRole + 1;

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // The position among all records of the row shown at `row`.
    int recordIndex(int row) const { return m_filtered ? m_shown.at(row) : row; }
    // The section title when `row` opens a section, else a null text.
    QString sectionAt(int row) const;
    bool hasSections() const { return m_hasSections; }
    bool isFiltered() const { return m_filtered; }

protected:
    virtual int recordCount() const = 0;
    // The record's text for screen readers and type-ahead search.
    virtual QString recordText(int record) const = 0;
    virtual bool hasFilter() const = 0;
    virtual bool accepts(int record) const = 0;
    virtual bool hasSectionKey() const = 0;
    virtual QString sectionKey(int record) const = 0;

    // Runs `change` inside a model reset, then lays the rows out again.
    void reset(const std::function<void()>& change);

private:
    void layOut();

    bool m_filtered = false;
    bool m_hasSections = false;
    QList<int> m_shown;          // record positions, when filtered
    QList<int> m_sectionRows;    // rows that open a section, ascending
    QStringList m_sectionTitles; // their titles
};

// The records of one list. A record is any copyable value; implicitly shared
// ones (QJsonObject, a struct of QStrings) are kept without copying their data.
//
//   RecordListModel<QJsonObject> model;
//   model.setRecords(rows);                                  // one reset, no per-row work
//   model.setFilter([](const QJsonObject& r) { return ...; }); // rows shown: those it keeps
//   model.setSections([](const QJsonObject& r) { return day(r); });
template <class Record> class RecordListModel final : public ListModel {
public:
    using Text = std::function<QString(const Record&)>;
    using Filter = std::function<bool(const Record&)>;

    explicit RecordListModel(QObject* parent = nullptr) : ListModel(parent) {}

    void setRecords(QList<Record> records) {
        reset([&] { m_records = std::move(records); });
    }
    // Every record, shown or not.
    const QList<Record>& records() const { return m_records; }
    // The record shown at `row`.
    const Record& at(int row) const { return m_records.at(recordIndex(row)); }

    // The text of a record for screen readers and type-ahead (none by default).
    void setText(Text text) {
        reset([&] { m_text = std::move(text); });
    }
    // Rows shown: the records `filter` keeps, in order; none shows them all.
    void setFilter(Filter filter) {
        reset([&] { m_filter = std::move(filter); });
    }
    // Consecutive records with the same key form a section headed by the key;
    // none: no sections.
    void setSections(Text key) {
        reset([&] { m_section = std::move(key); });
    }

protected:
    int recordCount() const override { return static_cast<int>(m_records.size()); }
    QString recordText(int record) const override {
        return m_text ? m_text(m_records.at(record)) : QString();
    }
    bool hasFilter() const override { return static_cast<bool>(m_filter); }
    bool accepts(int record) const override { return m_filter(m_records.at(record)); }
    bool hasSectionKey() const override { return static_cast<bool>(m_section); }
    QString sectionKey(int record) const override { return m_section(m_records.at(record)); }

private:
    QList<Record> m_records;
    Text m_text;
    Filter m_filter;
    Text m_section;
};
