#include "browser/zoom.h"

#include <algorithm>
#include <cmath>

namespace quorvel {

double zoomed_in(double factor)
{
    return std::min(factor + ZOOM_STEP, ZOOM_MAX);
}

double zoomed_out(double factor)
{
    return std::max(factor - ZOOM_STEP, ZOOM_MIN);
}

QString zoom_label_text(double factor)
{
    // Rounded by hand rather than with nearbyint, whose result depends on
    // the process-wide rounding mode. 0.625 * 100 is exactly 62.5 in binary,
    // so the halfway case is real.
    const double percent = factor * 100.0;
    double whole = std::floor(percent);
    const double rest = percent - whole;
    if (rest > 0.5 || (rest == 0.5 && std::fmod(whole, 2.0) != 0.0))
        whole += 1.0;
    return QString::number(static_cast<long long>(whole)) + QLatin1Char('%');
}

} // namespace quorvel
