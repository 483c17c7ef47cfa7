#pragma once
// What the About dialog says about the program's makers and where its link
// buttons go: the one place for the credit line, the page titles and the
// addresses.

namespace qira::tools {

struct AboutPages {
    // The last line of the about text.
    const wchar_t* creditChinese;
    const wchar_t* creditEnglish;
    // The main page's button, in the interface language.
    const wchar_t* mainTitleChinese;
    const wchar_t* mainTitleEnglish;
    // The second page's button: one text for every language.
    const wchar_t* secondTitle;
    const wchar_t* mainAddress;
    const wchar_t* secondAddress;
    const wchar_t* subscribeAddress;
};

inline constexpr AboutPages kAboutPages{
    L"由 Zorv 專案開發與維護。",
    L"Made and maintained by the Zorv project.",
    L"Zorv 專案首頁",
    L"Zorv project home page",
    L"Zorv releases and source code",
    L"https://zorv.example/",
    L"https://zorv.example/releases/",
    L"https://zorv.example/support/",
};

}  // namespace qira::tools
