#pragma once

class QWidget;

namespace cashin {

// The looks of the discount, cash-in, mixed payment, receipt and ticket
// screens, from the palette of the moment (recomputed on a theme change).
// Widgets pick them by the dynamic properties "cashin" and "tone".
void followCashinStyle(QWidget* widget);

} // namespace cashin
