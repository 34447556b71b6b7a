#pragma once

// Internal to the import library: the normalisation of one line, shared by the UTF-16 route and
// the byte route of the working copy so its rules live in one place.

#include <QtGlobal>

namespace contivo::csv::detail {

/// Rebuilds a line from its enclosed fields: each field's value enclosed in the delimiter (its
/// doubled delimiters made single), fields joined by the separator; whatever stands between
/// fields is dropped, and an unclosed field runs to the end of the line less the line's last
/// character. `next(from)` gives the first delimiter at or after from (n when none); `out` takes
/// put(Char), append(const Char*, count) and chopLast(). Returns true when the text ended inside an
/// enclosed field (its closing delimiter may stand on a following line).
template <class Char, class Out, class Next>
bool normaliseFields(const Char* s, qsizetype n, Char delimiter, Char separator, Out& out, Next next)
{
    bool first = true;
    bool open = false;
    qsizetype i = next(0);
    while (i < n) {
        if (!first)
            out.put(separator);
        first = false;
        out.put(delimiter);
        const qsizetype opening = i;
        qsizetype j = i + 1;
        bool closed = false;
        while (j < n) {
            const qsizetype k = next(j);
            out.append(s + j, k - j);
            if (k == n) {
                j = n;
                break;
            }
            if (k + 1 < n && s[k + 1] == delimiter) {
                out.put(delimiter); // a doubled delimiter stands for one
                j = k + 2;
                continue;
            }
            closed = true;
            j = k + 1;
            break;
        }
        if (!closed && opening < n - 1)
            out.chopLast(); // an unclosed value ends before the line's last character
        out.put(delimiter);
        open = !closed;
        i = j < n ? next(j) : n;
    }
    return open;
}

/// Where a value left open at the end of a line is closed. The line ends at lineEnd (its break, or
/// n); the following lines are read one by one, up to maxExtraLines of them, with the same rules
/// as normaliseFields (two delimiters in a row stand for one). Lines are split at CR LF, LF or CR.
struct ValueContinuation {
    enum Outcome {
        Closed, ///< the line that ends at `end` leaves no field open: the value spans up to it
        StillOpen, ///< no line within the limit closes it
        OutOfText, ///< the text ended first
    };
    Outcome outcome = StillOpen;
    qsizetype end = 0; ///< when Closed: the end of the last line of the value (its break, or n)
    int extraLines = 0; ///< when Closed: lines after the first one that the value spans
};

template <class Char>
ValueContinuation findValueEnd(
    const Char* s, qsizetype n, qsizetype lineEnd, Char delimiter, int maxExtraLines)
{
    const auto isBreak = [](Char c) { return c == Char(u'\r') || c == Char(u'\n'); };
    qsizetype p = lineEnd;
    for (int extra = 1; extra <= maxExtraLines; ++extra) {
        if (p >= n)
            return { ValueContinuation::OutOfText };
        p += s[p] == Char(u'\r') && p + 1 < n && s[p + 1] == Char(u'\n') ? 2 : 1;
        if (p >= n)
            return { ValueContinuation::OutOfText };
        bool open = true;
        qsizetype e = p;
        for (; e < n && !isBreak(s[e]); ++e) {
            if (s[e] != delimiter)
                continue;
            if (!open)
                open = true;
            else if (e + 1 < n && s[e + 1] == delimiter)
                ++e; // a doubled delimiter inside the value
            else
                open = false;
        }
        if (!open)
            return { ValueContinuation::Closed, e, extra };
        p = e;
    }
    return { ValueContinuation::StillOpen };
}

}
