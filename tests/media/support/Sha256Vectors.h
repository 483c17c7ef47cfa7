#pragma once
// Published SHA-256 known answers.

#include <cstddef>
#include <string>

namespace qira::test {

struct Sha256Vector {
    std::string input;
    std::size_t repeat;  // the input repeated this many times
    const wchar_t* digest;
};

inline const Sha256Vector kSha256Vectors[] = {
    {"", 1, L"e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"abc", 1, L"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", 1,
     L"248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {"a", 1000000, L"cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
};

}  // namespace qira::test
