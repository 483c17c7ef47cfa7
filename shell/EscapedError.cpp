#include "shell/EscapedError.h"

#include <new>

namespace qira::shell {

EscapedError classifyEscapedError(const std::exception_ptr& escaped) noexcept {
    if (!escaped) return EscapedError::Unknown;
    try {
        std::rethrow_exception(escaped);
    } catch (const std::bad_alloc&) {
        return EscapedError::OutOfMemory;
    } catch (const std::exception&) {
        return EscapedError::Standard;
    } catch (...) {
        return EscapedError::Unknown;
    }
}

const char16_t* windowFatalText(EscapedError kind) noexcept {
    switch (kind) {
        case EscapedError::OutOfMemory: return u"Zorv stopped safely because Windows could not allocate enough memory.";
        case EscapedError::Standard: return u"Zorv stopped safely after an unexpected application error.";
        case EscapedError::Unknown: break;
    }
    return u"Zorv stopped safely after an unknown application error.";
}

}  // namespace qira::shell
