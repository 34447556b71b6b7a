#pragma once

namespace contivo {

/// Fills reportRoutes(): preview shows the report in the print preview window, modally;
/// exportTo loads, prepares and writes the report in one of the formats pdf, txt, csv, xls, rtf,
/// html (std::runtime_error on failure). Call once at start-up, before any window or command.
void RegisterReportRoutes();

}
