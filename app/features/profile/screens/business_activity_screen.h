#pragma once

#include <QCoroTask>
#include <QStringList>
#include <QWidget>
#include <optional>

class InlineError;
class PageScaffold;
class SectorCard;
class Submitter;

// The organisation declares the trades it works in; the module switches are
// read again once they change. Closes with the result true after a save.
class MonActiviteScreen : public QWidget {
    Q_OBJECT
public:
    explicit MonActiviteScreen(QWidget* parent = nullptr);

    // The selected keys, in selection order.
    const QStringList& selection() const { return m_selected; }
    bool isLoading() const { return m_loading; }
    bool isSaving() const;
    std::optional<QString> errorText() const;

    QCoro::Task<> _load();
    void _toggle(const QString& key);
    QCoro::Task<bool> _save();

private:
    void showSelection();

    QStringList m_selected;
    bool m_loading = true;

    PageScaffold* m_page;
    QList<SectorCard*> m_cards;
    InlineError* m_error;
    Submitter* m_submit;
};
