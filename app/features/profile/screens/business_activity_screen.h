#pragma once

#include <QCoroTask>
#include <QStringList>
#include <QWidget>
#include <optional>

class BusyButton;
class QLabel;
class QStackedWidget;
class SectorCard;

// The organisation declares the trades it works in; the module switches are
// read again once they change. Closes with the result true after a save.
class MonActiviteScreen : public QWidget {
    Q_OBJECT
public:
    explicit MonActiviteScreen(QWidget* parent = nullptr);

    // The selected keys, in selection order.
    const QStringList& selection() const { return m_selected; }
    bool isLoading() const { return m_loading; }
    bool isSaving() const { return m_saving; }
    std::optional<QString> errorText() const { return m_error; }

    QCoro::Task<> _load();
    void _toggle(const QString& key);
    QCoro::Task<> _save();

private:
    void refresh();

    QStringList m_selected;
    bool m_loading = true;
    bool m_saving = false;
    std::optional<QString> m_error;

    QStackedWidget* m_stack;
    QList<SectorCard*> m_cards;
    QLabel* m_errorLabel;
    BusyButton* m_saveButton;
};
