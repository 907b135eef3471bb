#pragma once

// The sum of unit price × quantity over priced lines (a quote's services, a
// table's order): any lines with `prixUnitaire` and `quantite`.
template <class Lines> double lineTotal(const Lines& lines) {
    double total = 0;
    for (const auto& line : lines)
        total += line.prixUnitaire * line.quantite;
    return total;
}
