#include "output/Publishing.h"

#include "media/BinaryFile.h"
#include "output/OutputNames.h"

namespace qira::output {

RecordingResult publishUnderUniqueName(std::wstring& temporary, const std::wstring& folder,
                                       const std::function<std::wstring(unsigned)>& nameFor,
                                       const std::function<MoveAttempt(const std::wstring&)>& move,
                                       const std::function<std::wstring(std::uint32_t)>& failureText,
                                       const PublishTexts& texts) {
    for (unsigned n = 0; n <= kMaxNameSuffix; ++n) {
        std::wstring finalPath = state::joinPath(folder, nameFor(n));
        if (!isValidOutputPath(finalPath)) {
            return {false, {}, std::wstring(texts.invalidPath)};
        }
        const MoveAttempt attempt = move(finalPath);
        if (attempt.outcome == MoveAttempt::kMoved) {
            temporary.clear();
            return {true, std::move(finalPath), {}};
        }
        if (attempt.outcome == MoveAttempt::kFailed) {
            return {false, {}, failureText(attempt.error)};
        }
    }
    return {false, {}, std::wstring(texts.noUniqueName)};
}

}  // namespace qira::output
