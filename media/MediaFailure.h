#pragma once
// The failure fields shared by the BIOS set and the cartridge image, and the
// codes they carry.

#include <cstdint>
#include <string>

namespace qira::state {

// MediaFailure::error, the failure category.
enum MediaError : std::uint8_t {
    kMediaOk = 0,
    kMediaPathNotAbsolute = 1,
    kMediaWrongExtension = 2,
    kMediaFileUnreadable = 3,
    kMediaNormalizeFailed = 4,
    kMediaHashFailed = 5,
    kMediaZipPolicy = 6,
    kMediaZipStream = 7,
};

// MediaFailure::item, what failed.
enum MediaItem : std::uint8_t {
    kItemNone = 0,
    kItemBios68k = 1,
    kItemBiosSound1 = 2,
    kItemBiosSound2 = 3,
    kItemUmc6650 = 4,
    kItemCartridge = 5,
};

// MediaFailure::zipError; one number is one kind of rejection in every reader.
enum ZipError : std::uint8_t {
    kZipOk = 0,
    kZipUnreadable = 1,
    kZipZip64 = 2,
    kZipEntryCount = 3,
    kZipUnsafeName = 4,
    kZipCollision = 5,
    kZipEncrypted = 6,
    kZipUnsupported = 7,
    kZipDataDescriptor = 8,
    kZipEntrySize = 9,
    kZipTotalSize = 10,
    kZipRatio = 11,
    kZipLocalHeader = 12,
    kZipMembership = 13,
    kZipBudgetUnavailable = 14,
    kZipBudgetExceeded = 15,
    kZipStream = 16,
    kZipSplitCartridge = 17,
};

struct MediaFailure {
    std::uint8_t error = 0;
    std::uint8_t item = 0;
    std::uint8_t fileError = 0;
    std::uint8_t romError = 0;
    std::uint8_t hashError = 0;
    std::uint8_t zipError = 0;
    std::wstring message;
};

}  // namespace qira::state
