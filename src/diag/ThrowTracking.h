#pragma once

#include <QtGlobal>

#include <exception>

namespace contivo {

/// Where an exception was raised: the code address of its throw, when this thread's last throw
/// raised exactly this exception object; 0 otherwise (an error thrown by code that does not go
/// through the C++ run time's throw, or one thrown again since).
///
/// Every C++ throw of the process passes through the run time's __cxa_throw; the diagnostics
/// library defines that function in front of the run time's own (the program's definition comes
/// first in the symbol lookup), records the thrown object and the return address, and hands the
/// throw on unchanged. The record costs two stores per throw.
quintptr ThrowAddressOf(const std::exception& error);

}
