#pragma once

#include "ui/theme/text_outline.h"

// The splash screen's texts in the bold text face, outlined at build time.
namespace splash_outlines {
extern const TextOutline kMonogram; // "TE"
extern const TextOutline kTitle;    // "Tavik Event"
} // namespace splash_outlines
