#pragma once

#include "core/providers/provider.h"
#include "core/providers/provider_container.h"

#include <QJsonArray>
#include <QSet>
#include <QWidget>
#include <memory>
#include <optional>

class PageScaffold;
class QLabel;
class ListView;
template <class Record> class RecordList;

// The deposits of one list split into three sections (to receive or pay back,
// held until the event, done), with the first and the done totals.
class DepositsPage : public QWidget {
    Q_OBJECT
public:
    enum class Section { ToReceive, Held, Done };
    // The deposits of `section`, in the answer's order; a HELD deposit already
    // paid out is in both the held and the done sections.
    static QList<QJsonObject> section(const QJsonArray& deposits, Section which);
    // What the owners are paid of the deposits (paidToOwner), and how many could not be read.
    struct Sum {
        double total = 0;
        int unreadable = 0;
    };
    static Sum _sum(const QList<QJsonObject>& deposits);
    // What the owner is paid of a deposit: its amount less what the platform keeps of it
    // ("commission", none when absent), both in whole francs. The one figure to receive, to pay
    // back and paid. None when the amount is unreadable or the commission is no amount or lies
    // outside 0..amount: such a row is shown "—" and left out of the totals.
    static std::optional<double> paidToOwner(const QJsonObject& deposit);
    // paidToOwner as shown: the sum, or "—".
    static QString paidToOwnerText(const QJsonObject& deposit);
    // "Acompte <amount> − commission <commission>" where a commission is taken; what is
    // unreadable where the figure is "—"; else empty.
    static QString commissionLine(const QJsonObject& deposit);

    RecordList<QJsonObject>* list(Section which) const { return m_lists[int(which)]; }

protected:
    struct Texts {
        QString title, summary, doneLine, note, empty;
        QStringList sectionTitles;
    };
    DepositsPage(bool admin, const Texts& texts, QWidget* parent);
    virtual void invalidate() = 0;
    void watch(const FutureProvider<QJsonArray>& provider);

    std::shared_ptr<QSet<QString>> m_marking = std::make_shared<QSet<QString>>();

private:
    void show(const AsyncValue<QJsonArray>& value);

    Texts m_texts;
    PageScaffold* m_page;
    QLabel* m_total;
    QLabel* m_done;
    QLabel* m_empty;
    QList<QLabel*> m_titles;
    QList<RecordList<QJsonObject>*> m_lists;
    QList<Subscription> m_watching;
};

// The organisation's own deposits: what the platform will pay it, what it holds, what it paid.
class MesMontantsScreen : public DepositsPage {
    Q_OBJECT
public:
    explicit MesMontantsScreen(QWidget* parent = nullptr);

protected:
    void invalidate() override;
};

// The administrators' list of every organisation's deposits, with each owner's
// receiving account, the copy of its number and the marking as paid back.
class MontantsAReverserScreen : public DepositsPage {
    Q_OBJECT
public:
    explicit MontantsAReverserScreen(QWidget* parent = nullptr);

    void _copy(const QString& number);
    void _markPaid(const QString& id);

protected:
    void invalidate() override;
};
