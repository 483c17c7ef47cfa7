#pragma once
// What escaped a message handler: the kind of exception decides the text
// with which the application ends.

#include <cstdint>
#include <exception>

namespace qira::shell {

enum class EscapedError : std::uint8_t { OutOfMemory, Standard, Unknown };

// Out of memory for the standard allocation failure and everything derived
// from it, Standard for any other standard exception, Unknown for anything
// else (and for no exception at all).
EscapedError classifyEscapedError(const std::exception_ptr& escaped) noexcept;

// The text of the box with which a window procedure ends the application.
const char16_t* windowFatalText(EscapedError kind) noexcept;

}  // namespace qira::shell
