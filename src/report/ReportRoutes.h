#pragma once

namespace contivo {

/// Fills reportRoutes(): preview shows the report in the print preview window, modally;
/// exportTo loads, prepares and writes the report in one of the formats pdf, txt, csv, xls, rtf,
/// html, or as pictures of its pages: pdf-image, bmp, jpg, emf, wmf (the page exporter, silent;
/// page files are named after the chosen file without its extension); std::runtime_error on
/// failure. Call once at start-up, before any window or command.
void RegisterReportRoutes();

}
