// The zoom steps of a tab and the label that shows them. Each step works on
// the factor the view reports, so floating-point error adds up over steps;
// the label's rounding hides it.
#pragma once

#include <QString>

namespace quorvel {

inline constexpr double ZOOM_STEP = 0.1;
// The web engine's own zoom range.
inline constexpr double ZOOM_MIN = 0.25;
inline constexpr double ZOOM_MAX = 5.0;

double zoomed_in(double factor);  // factor + 0.1, at most 5.0
double zoomed_out(double factor); // factor - 0.1, at least 0.25

// factor * 100 to the nearest whole number, a half going to the even
// neighbour, followed by "%": 0.625 reads "62%".
QString zoom_label_text(double factor);

} // namespace quorvel
