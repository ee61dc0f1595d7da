#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/source_place.h"

namespace rays {

enum class ErrorNumber : int {
    IllegalFunctionCall = 5,
    Overflow = 6,
    DivisionByZero = 11,
};

std::string_view errorMessage(ErrorNumber number);

// Where a run-time error was raised. The segment identifies the source file and
// the offset the line, so one failure always reports the same address.
struct CodeAddress {
    std::uint16_t segment = 0;
    std::uint16_t offset = 0;

    static CodeAddress of(const SourcePlace& where);
};

// A numbered run-time error. Nothing in the program catches it except the top
// level, which reports it and ends the program.
struct RunTimeError {
    ErrorNumber number;
    CodeAddress address;
};

[[noreturn]] void raiseError(ErrorNumber number, SourcePlace where = SourcePlace::current());

// "\nIllegal function call in module RAYS     at address 0003:0041\n"
std::string formatErrorReport(const RunTimeError& error);

}  // namespace rays
