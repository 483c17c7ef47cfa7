// The kind of an exception that escaped a message handler, and the text the
// application ends with.

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <system_error>

#include "shell/EscapedError.h"

namespace qira::shell {
namespace {

struct NotAStandardException {};

TEST(EscapedError, TheKindFollowsTheStandardHierarchy) {
    const std::u16string memory = u"Zorv stopped safely because Windows could not allocate enough memory.";
    const std::u16string standard = u"Zorv stopped safely after an unexpected application error.";
    const std::u16string unknown = u"Zorv stopped safely after an unknown application error.";
    struct Case {
        const char* name;
        std::exception_ptr escaped;
        EscapedError kind;
        const std::u16string& text;
    };
    const Case cases[] = {
        {"bad_alloc", std::make_exception_ptr(std::bad_alloc()), EscapedError::OutOfMemory, memory},
        {"bad_array_new_length", std::make_exception_ptr(std::bad_array_new_length()), EscapedError::OutOfMemory,
         memory},
        {"runtime_error", std::make_exception_ptr(std::runtime_error("x")), EscapedError::Standard, standard},
        {"length_error", std::make_exception_ptr(std::length_error("x")), EscapedError::Standard, standard},
        {"system_error", std::make_exception_ptr(std::system_error(std::make_error_code(std::errc::io_error))),
         EscapedError::Standard, standard},
        {"exception", std::make_exception_ptr(std::exception()), EscapedError::Standard, standard},
        {"int", std::make_exception_ptr(7), EscapedError::Unknown, unknown},
        {"own type", std::make_exception_ptr(NotAStandardException{}), EscapedError::Unknown, unknown},
        {"nothing", std::exception_ptr(), EscapedError::Unknown, unknown},
    };
    for (const Case& c : cases) {
        const EscapedError kind = classifyEscapedError(c.escaped);
        EXPECT_EQ(kind, c.kind) << c.name;
        EXPECT_EQ(std::u16string(windowFatalText(kind)), c.text) << c.name;
    }
}

}  // namespace
}  // namespace qira::shell
