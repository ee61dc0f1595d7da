/*
 * Turns a failed operation into a thrown RunTimeError, its address computed from the caller's
 * source place at the throw, and later formats that value as report text.
 */
#include "runtime/run_time_error.h"

#include "runtime/fnv_hash.h"

#include <cstdio>

namespace rays {

std::string_view errorMessage(ErrorNumber number) {
    switch (number) {
        case ErrorNumber::IllegalFunctionCall: return "Illegal function call";
        case ErrorNumber::Overflow: return "Overflow";
        case ErrorNumber::DivisionByZero: return "Division by zero";
    }
    // Reached only by a number cast from outside the three enumerators.
    return "Unprintable error";
}

CodeAddress CodeAddress::of(const SourcePlace& where) {
    // Only the file's base name goes into the hash, so the address does not
    // depend on where the tree was checked out.
    std::string_view file = where.file;
    if (auto slash = file.find_last_of('/'); slash != std::string_view::npos)
        file.remove_prefix(slash + 1);
    const std::uint32_t hash = fnv1a32(file);
    return {static_cast<std::uint16_t>(hash ^ (hash >> 16)),
            static_cast<std::uint16_t>(where.line)};
}

void raiseError(ErrorNumber number, SourcePlace where) {
    throw RunTimeError{number, CodeAddress::of(where)};
}

std::string formatErrorReport(const RunTimeError& error) {
    // Exactly fits four digits, colon, four digits and the terminator, since both fields are
    // 16-bit.
    char address[10];
    std::snprintf(address, sizeof address, "%04X:%04X", error.address.segment,
                  error.address.offset);
    std::string report = "\n";
    report += errorMessage(error.number);
    report += " in module RAYS     at address ";
    report += address;
    report += "\n";
    return report;
}

}  // namespace rays
