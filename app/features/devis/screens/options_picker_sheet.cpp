/*
 * Lets the user tick additional options in a sheet and closes it with the ids of those ticked. The
 * set m_ticked is the one record of the choice: toggle changes it, OptionRow reads it through a
 * pointer at each paint, and tickedInOrder turns it into the result. The model's records stay as
 * the constructor set them, so a tick needs only a repaint.
 */
#include "features/devis/screens/options_picker_sheet.h"

#include "core/format/money_formatter.h"
#include "features/devis/devis_display.h"
#include "features/devis/devis_icons.h"
#include "ui/list/list_view.h"

#include <QFontMetrics>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// One option: its tick, its category's pictogram in the accent colour, its
// name over the category and the client price. Names drawn: "coche",
// "nom", "detail".
class OptionRow : public RowPainter<OptionAdditionnelle> {
public:
    // Keeps a pointer to the sheet's own set, not a copy, so later ticks show; the set must
    // outlive this painter.
    explicit OptionRow(const QSet<QString>* ticked) : m_ticked(ticked) {}

    // The height follows the font but never falls below 48: text lines totalling 30 give 46,
    // raised to 48, while 40 gives 56.
    QSize size(const QFont& font) const override {
        const int lines = QFontMetrics(RowCanvas::font(font, TextStyle::BodyMedium)).height() +
                          QFontMetrics(RowCanvas::font(font, TextStyle::BodySmall)).height();
        return {260, std::max(48, lines + 16)};
    }

    void paint(RowCanvas& canvas, const OptionAdditionnelle& option) const override {
        const AppColorsData& c = canvas.colors();
        const QRect row = canvas.rect();
        if (canvas.state().hovered || canvas.state().focused)
            canvas.panel(row, 8, lerpColor(c.card, c.textPrimary, 0.05));
        const bool ticked = m_ticked->contains(option.id);
        const QRect tick(row.left() + 8, row.center().y() - 12, 24, 24);
        canvas.icon("coche", tick, ticked ? devis_icons::checkBox : devis_icons::checkBoxBlank, 22,
                    ticked ? c.gold : c.textMuted);
        const QRect picto(row.right() - 8 - 24, row.center().y() - 12, 24, 24);
        canvas.icon("pictogramme", picto, devis_icons::categorie(categorieOptionIcon(option.categorie)), 22,
                    c.gold);
        const QFont title = canvas.font(TextStyle::BodyMedium);
        const QFont small = canvas.font(TextStyle::BodySmall);
        const int titleH = QFontMetrics(title).height();
        const int smallH = QFontMetrics(small).height();
        const int left = tick.right() + 12;
        // The text takes what lies between the two icons, less a gap of 12 on each side. In a row
        // 260 wide starting at 0, the tick ends at 31 and the pictogram starts at 227, so the text
        // starts at 43 and is 172 wide.
        const int width = picto.left() - 12 - left;
        const int top = row.top() + (row.height() - titleH - smallH) / 2;
        canvas.text("nom", QRect(left, top, width, titleH), option.nom, title, c.textPrimary);
        canvas.text("detail", QRect(left, top + titleH, width, smallH),
                    categorieOptionLabel(option.categorie) + u" · "_s + fcfa(option.prixClient), small,
                    c.textMuted);
    }

private:
    const QSet<QString>* m_ticked;
};

} // namespace

OptionsPickerSheet::OptionsPickerSheet(QList<OptionAdditionnelle> options, QWidget* parent)
    : SheetScaffold(u"Ajouter des options"_s, parent), m_options(std::move(options)),
      m_list(new RecordList<OptionAdditionnelle>(std::make_unique<OptionRow>(&m_ticked))) {
    setObjectName(u"optionsSheet"_s);
    m_list->setObjectName(u"options"_s);
    m_list->model().setRecords(m_options);
    m_list->model().setText([](const OptionAdditionnelle& o) { return o.nom; });
    // As tall as the rows, up to a scrolling list of about seven.
    const int rowHeight = m_list->painter().size(m_list->font()).height();
    // With rows 48 high, three options ask for 148 and seven or more for 340.
    m_list->setMinimumHeight(std::min<int>(int(m_options.size()), 7) * rowHeight + 4);
    column()->addWidget(m_list, 1);
    connect(m_list, &ListView::rowActivated, this, &OptionsPickerSheet::toggle);

    auto* add = new QPushButton(u"Ajouter au devis"_s, this);
    add->setObjectName(u"ajouterAuDevis"_s);
    add->setMinimumHeight(44);
    column()->addWidget(add);
    connect(add, &QPushButton::clicked, this, [this] { close(tickedInOrder()); });
}

void OptionsPickerSheet::toggle(int row) {
    const QString id = m_list->record(row).id;
    // QSet::remove returns false when the id was absent, so a single call both unticks and tells
    // whether to tick.
    if (!m_ticked.remove(id))
        m_ticked.insert(id);
    // The model does not know of the ticks, so the repaint is asked for here.
    m_list->viewport()->update();
}

// Walks m_options because a QSet has no dependable order: ticking the third option and then the
// first still gives the first, then the third. With nothing ticked the list is empty.
QStringList OptionsPickerSheet::tickedInOrder() const {
    QStringList ids;
    for (const OptionAdditionnelle& option : m_options)
        if (m_ticked.contains(option.id))
            ids << option.id;
    return ids;
}
