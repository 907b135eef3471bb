#pragma once

#include <QColor>

// The colours every printed document is drawn in (quote, contract, invoice,
// badges, receipts, discharge), then those of the QR posters.
namespace doc::colors {

inline const QColor accent(0xFF, 0x66, 0x00);
inline const QColor ink(0x0A, 0x0A, 0x0F);
inline const QColor muted(0x66, 0x66, 0x80);
inline const QColor rule(0xDD, 0xDD, 0xEE);
inline const QColor panel(0xF5, 0xF5, 0xF0);
inline const QColor settled(0x22, 0xC5, 0x5E);
inline const QColor posterAccent(0xEA, 0x58, 0x0C);
inline const QColor posterPale(0xFF, 0xF1, 0xE6);
inline const QColor posterInk(0x10, 0x16, 0x2A);
inline const QColor posterGrey(0x6B, 0x72, 0x80);
inline const QColor posterCardBorder(0xE5, 0xE7, 0xEB);

} // namespace doc::colors
