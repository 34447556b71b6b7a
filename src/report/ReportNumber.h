#pragma once

#include "report/ReportApi.h"

#include <QString>

namespace contivo {

/// The value rounded to the given decimals, decided on its shortest decimal representation (the
/// digits a person reads, "0.125"), not on the nearest binary double (0.125 is exact, 0.135 is
/// 0.13500000000000000888...). Halves go away from zero (Normal) or to the even neighbour
/// (Banker). The result is plain digits with "." and a leading "-" for a negative non-zero result.
QString RoundedDecimal(double value, int decimals, ReportRounding rounding);

/// The value with two (or the given) decimals in the system's number format: its decimal
/// separator, and its thousands separator when grouped ("-1.234,50" with Italian settings).
QString FormatReportNumber(double value, int decimals, bool grouped, ReportRounding rounding);

}
