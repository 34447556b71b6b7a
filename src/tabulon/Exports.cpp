/*
 * Exposes the worksheet writer to C callers through plain functions that all act on one
 * process-wide workbook. _XlsInit creates the workbook, replacing and so destroying any earlier
 * one. The cell, column, header, footer, margin and protect calls add records to it; _Save or
 * _SaveToFile write it out, and _XlsDeinit frees it. Each call other than _XlsInit and _XlsDeinit
 * looks for the workbook first, so a call out of order does nothing or reports false instead of
 * reaching a null pointer.
 */
#include "tabulon/Tabulon.h"
#include "tabulon/Workbook.h"

#include <cerrno>
#include <cstring>
#include <memory>

using tabulon::TMargin;
using tabulon::XlsWorkbook;

namespace {

// One workbook per process, from _XlsInit to _XlsDeinit.
std::unique_ptr<XlsWorkbook> g_book;

std::string_view text(const char* s)
{
    // A null pointer reads as an empty text.
    return s ? std::string_view(s) : std::string_view();
}

// A text that the writer cuts to its longest length anyway: measured no further than that.
std::string_view cellText(const char* s)
{
    return s ? std::string_view(s, ::strnlen(s, tabulon::TNativeExcel::kMaxText)) : std::string_view();
}

// Sheet settings outside the 1..256 column range cannot be stored in the record's byte.
bool validColumn(int32_t c)
{
    return c >= 1 && c <= tabulon::TNativeExcel::kMaxColumn;
}

int32_t margin(TMargin which, double inches)
{
    if (g_book)
        g_book->Writer().WriteMargin(which, inches);
    return 8;
}

}

extern "C" {

bool _XlsInit(const char* fileName)
{
    g_book = std::make_unique<XlsWorkbook>(text(fileName));
    return true;
}

bool _XlsDeinit(void)
{
    g_book.reset();
    return true;
}

bool _SaveToFile(const char* fileName)
{
    if (!g_book) {
        // Without a workbook the saves also set errno to EINVAL, unlike the cell calls, which only
        // return false.
        errno = EINVAL;
        return false;
    }
    return g_book->SaveToFile(text(fileName));
}

bool _Save(void)
{
    if (!g_book) {
        errno = EINVAL;
        return false;
    }
    return g_book->Save();
}

// The unnamed int32_t argument is accepted and ignored.
bool _AddStringCell(
    int32_t row, int32_t column, const char* options, const char* font, int32_t, const char* value)
{
    if (!g_book)
        return false;
    g_book->AddStringCell(row, column, options, font, cellText(value));
    return true;
}

bool _AddDoubleCell(int32_t row, int32_t column, const char* options, const char* font, int32_t, double value)
{
    if (!g_book)
        return false;
    g_book->AddDoubleCell(row, column, options, font, value);
    return true;
}

bool _AddIntegerCell(
    int32_t row, int32_t column, const char* options, const char* font, int32_t, int32_t value)
{
    if (!g_book)
        return false;
    g_book->AddIntegerCell(row, column, options, font, value);
    return true;
}

bool _SetColumnWidth(int32_t column, int32_t width)
{
    return _SetColumnsWidth(column, column, width);
}

bool _SetColumnsWidth(int32_t firstColumn, int32_t lastColumn, int32_t width)
{
    if (!g_book)
        return false;
    // Rejected columns, or a width outside 0 to 255, write nothing, yet the call still returns
    // true once a workbook exists.
    if (validColumn(firstColumn) && validColumn(lastColumn) && width >= 0 && width <= 255)
        g_book->Writer().SetColumnsWidth(firstColumn, lastColumn, width);
    return true;
}

bool _SetPrintHeader(const char* value)
{
    if (!g_book)
        return false;
    g_book->Writer().WriteHeader(cellText(value));
    return true;
}

bool _SetPrintFooter(const char* value)
{
    if (!g_book)
        return false;
    g_book->Writer().WriteFooter(cellText(value));
    return true;
}

int32_t _SetLeftMargin(double inches)
{
    return margin(TMargin::Left, inches);
}

int32_t _SetRightMargin(double inches)
{
    return margin(TMargin::Right, inches);
}

int32_t _SetTopMargin(double inches)
{
    return margin(TMargin::Top, inches);
}

int32_t _SetBottomMargin(double inches)
{
    return margin(TMargin::Bottom, inches);
}

bool _ProtectSheet(int32_t on)
{
    if (!g_book)
        return false;
    g_book->Writer().WriteProtect(on != 0);
    return true;
}

bool _IsFileOpened(void)
{
    // True only when a workbook exists and its writer reports itself open.
    return g_book && g_book->Writer().IsOpen();
}
}
