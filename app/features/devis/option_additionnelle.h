#pragma once

#include "core/device_data/stored_list_writer.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>
#include <utility>

// In the order of every list of categories shown to the user.
enum class CategorieOption { traiteur, decoration, animation, securite, photographe, mobilier, autre };

// Label and pictogram (a Material icon name, rounded style) of each category, in display order.
struct CategorieOptionInfo {
    CategorieOption categorie;
    QString name;
    QString label;
    QString icon;
};
QList<CategorieOptionInfo> categorieOptionInfos();
QString categorieOptionLabel(CategorieOption categorie);
QString categorieOptionIcon(CategorieOption categorie);

// An add-on service sold with an event.
struct OptionAdditionnelle {
    QString id; // creation time in microseconds since the epoch; "o1" to "o4" for the built-in ones
    QString nom;
    CategorieOption categorie = CategorieOption::autre;
    double prixClient = 0; // FCFA, charged to the client
    double cout = 0;       // FCFA, the organisation's cost

    // A new option stamped with the system clock.
    static OptionAdditionnelle nouvelle(CategorieOption categorie, QString nom, double cout,
                                        double prixClient);
    OptionAdditionnelle copyWith(CategorieOption categorie, QString nom, double cout,
                                 double prixClient) const;

    // Throws FormatError for an object without a text "id" or "nom".
    static OptionAdditionnelle fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    bool operator==(const OptionAdditionnelle&) const = default;
};

namespace option_model {

inline const QString kStorageKey = QStringLiteral("options_additionnelles");

// The value of that name, else autre.
CategorieOption categorieOptionFrom(const QString& name);
QString categorieOptionName(CategorieOption categorie);

// The catalogue used while nothing is stored.
QList<OptionAdditionnelle> optionsParDefaut();

// The stored options in stored order; the built-in ones (not stored) when the
// key is absent. Throws FormatError for a damaged stored text (left as it is).
QList<OptionAdditionnelle> loadOptions();
void saveOptions(const QList<OptionAdditionnelle>& options);

} // namespace option_model

// The options catalogue of the device, in the order options were added; the
// built-in options stand for the list while none is stored, so the first
// change stores them too (see StoredListNotifier).
class OptionsNotifier : public StoredListNotifier<OptionAdditionnelle> {
public:
    // Replaces the option with its id in place, or appends it.
    QCoro::Task<> enregistrer(OptionAdditionnelle option);

protected:
    QString key() const override { return option_model::kStorageKey; }
    QList<OptionAdditionnelle> decodeStored(const std::optional<QString>& text) const override;
};

extern const AsyncNotifierProvider<OptionsNotifier> optionsProvider;
