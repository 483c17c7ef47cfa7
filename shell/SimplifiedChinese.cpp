#include "shell/SimplifiedChinese.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace qira::shell {

bool convertWithSimplifiedChineseTable(const char16_t* source, char16_t* destination, int capacity) {
    if (source == nullptr || destination == nullptr || capacity <= 0) return false;
    const std::size_t length = std::char_traits<char16_t>::length(source);
    if (length >= static_cast<std::size_t>(capacity)) return false;
    const std::span<const SimplifiedPair> table = simplifiedChineseTable();
    for (std::size_t i = 0; i < length; ++i) {
        const char16_t c = source[i];
        const auto found = std::lower_bound(table.begin(), table.end(), c,
                                            [](const SimplifiedPair& p, char16_t key) { return p.traditional < key; });
        destination[i] = found != table.end() && found->traditional == c ? found->simplified : c;
    }
    destination[length] = u'\0';
    return true;
}

SimplifiedChineseConverter chooseSimplifiedChineseConverter(SimplifiedChineseConverter system) {
    // A pair that every conversion to Simplified Chinese changes.
    constexpr char16_t kTraditional[] = u"檔案";
    constexpr std::u16string_view kSimplified = u"档案";
    char16_t converted[8] = {};
    if (system != nullptr && system(kTraditional, converted, 8) && std::u16string_view(converted) == kSimplified) {
        return system;
    }
    return convertWithSimplifiedChineseTable;
}

}  // namespace qira::shell
