#pragma once

#include "core/providers/async_value.h"
#include "ui/kit/async_state_view.h"

#include <QList>
#include <QMargins>
#include <QPushButton>
#include <QString>
#include <QVariant>
#include <optional>
#include <utility>

class QVBoxLayout;
class QWidget;

// The frame of a screen that lists records: the app bar with its title, then
// the states view over the content's column. The screen adds its summary,
// chips and list to column(), and shows what it loads through show().
//
//   ListScreenScaffold frame(this, u"Devis"_s, {.margins = {16, 12, 0, 0}, .spacing = 12,
//                                               .retry = false, .errorName = u"erreur"_s});
//   frame.column()->addWidget(m_list, 1);
//   m_states = frame.states();
class ListScreenScaffold {
public:
    struct Options {
        QMargins margins;
        int spacing = 0;
        // False where reading again gives the same failure (a list kept on the
        // device): "Réessayer" then shows only offline, and its screen reads
        // again on AsyncStateView::retry.
        bool retry = true;
        QString errorName = {}; // the failure's object name, for tests
    };

    ListScreenScaffold(QWidget* screen, const QString& title, const Options& options);

    QVBoxLayout* column() const { return m_column; }
    AsyncStateView* states() const { return m_states; }

    // Puts the list's summary in the column, `left` and `right` in from its sides.
    void addSummary(QWidget* summary, int left, int right) const;

    // Names the failure shown by `states`; without `retry`, "Réessayer" shows only
    // for a failure without an answer (offline), which reading again may mend.
    static void setFailure(AsyncStateView* states, bool retry, const QString& errorName);

    // Shows the loading state, or the failure as "Erreur : <its text>", of a
    // value without data; true when it holds data, which the caller shows.
    template <class T> static bool showPending(AsyncStateView* states, const AsyncValue<T>& value) {
        switch (value.display()) {
        case AsyncDisplay::Loading:
            states->showLoading();
            return false;
        case AsyncDisplay::Error:
            states->showError(QStringLiteral("Erreur : ") + value.errorMessage());
            return false;
        case AsyncDisplay::Data:
            break;
        }
        return true;
    }

    // One filter chip per entry of `filters`, in order: named "chip",
    // checkable, with the name of its value in property `key` (none for the
    // entry without a value, "Tous"); a click selects its value.
    template <class V, class Name, class Select>
    static QList<QPushButton*> filterChips(QWidget* screen, const char* key,
                                           const QList<std::pair<std::optional<V>, QString>>& filters,
                                           Name name, Select select) {
        QList<QPushButton*> chips;
        for (const auto& [value, label] : filters) {
            auto* chip = new QPushButton(label, screen);
            chip->setObjectName(QStringLiteral("chip"));
            chip->setCheckable(true);
            chip->setProperty(key, value ? QVariant(name(*value)) : QVariant());
            QObject::connect(chip, &QPushButton::clicked, screen, [select, value = value] { select(value); });
            chips << chip;
        }
        return chips;
    }

    // Checks the filter chip whose property `key` is `chosen` (invalid: the
    // chip without one, "Tous"), in bold, and leaves the others unchecked;
    // `look` gives each its look for being chosen or not.
    static void checkChip(const QList<QPushButton*>& chips, const char* key, const QVariant& chosen,
                          void (*look)(QPushButton* chip, bool chosen));

private:
    QVBoxLayout* m_column;
    AsyncStateView* m_states;
};
