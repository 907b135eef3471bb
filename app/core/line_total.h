#pragma once

// The sum of the lines' amounts (a till's cart, a table's order): each line
// gives its own `montant()`, already rounded to the whole franc, so the total
// is the sum of the figures the lines show.
template <class Lines> double lineTotal(const Lines& lines) {
    double total = 0;
    for (const auto& line : lines)
        total += line.montant();
    return total;
}
