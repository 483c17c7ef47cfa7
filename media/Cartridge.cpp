#include "media/Cartridge.h"

#include "media/RomNormalizer.h"
#include "media/ZipPolicy.h"

#include <cwctype>

namespace qira::state {

const SplitCartridgePart kSuperLightSagaParts[2] = {
    {"16007.0", 0x200000, 0x56C1C3FB},
    {"08007.1", 0x100000, 0xFC79F05F},
};

namespace {

constexpr std::uint64_t kMinRawCartridge = 8;

CartridgeImage cartridgeFailure(std::uint8_t error, std::uint8_t zipError, std::wstring message) {
    CartridgeImage image;
    image.error = error;
    image.item = kItemCartridge;
    image.zipError = zipError;
    image.message = std::move(message);
    return image;
}

CartridgeImage cartridgeFailure(const MediaFailure& failure) {
    CartridgeImage image;
    static_cast<MediaFailure&>(image) = failure;
    image.item = kItemCartridge;
    return image;
}

std::string baseName(const std::string& canonical) {
    const std::size_t at = canonical.rfind('/');
    return at == std::string::npos ? canonical : canonical.substr(at + 1);
}

bool matchesPart(const ZipEntryPlan& plan, const SplitCartridgePart& part) {
    return plan.stat.uncompSize == part.size && plan.stat.crc32 == part.crc32;
}

bool hasSplitCartridgeSign(const std::wstring& path, const std::vector<ZipEntryPlan>& files) {
    const std::wstring name = fileNameOf(path);
    std::wstring stem = name.substr(0, name.size() - lowerCaseExtension(path).size());
    for (wchar_t& c : stem) {
        if (c >= L'A' && c <= L'Z') {
            c = static_cast<wchar_t>(c - L'A' + L'a');
        }
    }
    if (stem == L"slghtsag") {
        return true;
    }
    for (const ZipEntryPlan& plan : files) {
        const std::string base = baseName(plan.canonicalName);
        for (const SplitCartridgePart& part : kSuperLightSagaParts) {
            if (matchesPart(plan, part) || base == part.name) {
                return true;
            }
        }
    }
    return false;
}

// The path, extension and bounded-read steps both loaders begin with.
bool readCartridgeFile(MediaFileHost& host, const std::wstring& path, const wchar_t* extension,
                       const wchar_t* extensionMessage, std::uint64_t minimum, std::uint64_t maximum,
                       const wchar_t* prefix, BinaryFileResult& file, CartridgeImage& failure) {
    if (path.empty() || !isAbsolutePath(path)) {
        failure = cartridgeFailure(kMediaPathNotAbsolute, kZipOk, L"The cartridge path must be absolute.");
        return false;
    }
    if (lowerCaseExtension(path) != extension) {
        failure = cartridgeFailure(kMediaWrongExtension, kZipOk, extensionMessage);
        return false;
    }
    file = loadBinaryFile(host, path, minimum, maximum);
    if (!file.ok) {
        failure = cartridgeFailure(kMediaFileUnreadable, kZipOk, prefix + file.message);
        failure.fileError = file.error;
        return false;
    }
    return true;
}

// Chooses the parts to assemble, in assembly order.
bool chooseParts(const std::wstring& path, const std::vector<ZipEntryPlan>& files, std::vector<ZipEntryPlan>& parts,
                 MediaFailure& failure) {
    parts.clear();
    auto reject = [&](std::uint8_t code, const wchar_t* text) {
        failure = MediaFailure{};
        failure.error = kMediaZipPolicy;
        failure.item = kItemCartridge;
        failure.zipError = code;
        failure.message = text;
        return false;
    };
    if (hasSplitCartridgeSign(path, files)) {
        // Recognised by size and CRC-32 alone and assembled in the order of
        // the table, so a misnamed archive still builds the right image.
        if (files.size() == 2) {
            for (const SplitCartridgePart& part : kSuperLightSagaParts) {
                for (const ZipEntryPlan& plan : files) {
                    if (matchesPart(plan, part)) {
                        parts.push_back(plan);
                        break;
                    }
                }
            }
        }
        if (parts.size() != 2) {
            parts.clear();
            return reject(kZipSplitCartridge,
                          L"Super Light Saga requires both verified cartridge parts: 16007.0 (2 MiB) and 08007.1 "
                          L"(1 MiB). The selected ZIP is incomplete or contains an incorrect part.");
        }
        return true;
    }
    if (files.size() == 1) {
        const std::string& name = files[0].canonicalName;
        if (name.size() < 4 || name.compare(name.size() - 4, 4, ".bin") != 0) {
            return reject(kZipUnsupported, L"A single ZIP cartridge payload must use the .bin extension.");
        }
        parts.push_back(files[0]);
        return true;
    }
    if (files.size() != 2) {
        return reject(kZipMembership, L"The ZIP contains an unsupported number of cartridge payloads.");
    }
    const std::optional<int> first = numericPartSuffix(files[0].canonicalName);
    const std::optional<int> second = numericPartSuffix(files[1].canonicalName);
    if (!first || !second || *first == *second) {
        return reject(kZipMembership,
                      L"A two-part cartridge ZIP must contain one numeric .0 part and one numeric .1 part.");
    }
    parts.push_back(*first == 0 ? files[0] : files[1]);
    parts.push_back(*first == 0 ? files[1] : files[0]);
    return true;
}

}  // namespace

std::wstring lowerCaseExtension(const std::wstring& path) {
    const std::wstring name = fileNameOf(path);
    if (name.empty() || name == L"." || name == L"..") {
        return {};
    }
    const std::size_t dot = name.rfind(L'.');
    if (dot == std::wstring::npos || dot == 0) {
        return {};
    }
    std::wstring extension = name.substr(dot);
    for (wchar_t& c : extension) {
        c = static_cast<wchar_t>(std::towlower(static_cast<std::wint_t>(c)));
    }
    return extension;
}

std::optional<int> numericPartSuffix(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    if (name.size() < 2 || dot != name.size() - 2) {
        return std::nullopt;
    }
    if (name.back() == '0') {
        return 0;
    }
    if (name.back() == '1') {
        return 1;
    }
    return std::nullopt;
}

CartridgeImage normalizeCartridge(MediaFileHost& host, const std::wstring& path, const std::uint8_t* bytes,
                                  std::uint64_t size, const Sha256Digest& sourceDigest,
                                  std::vector<std::string> partNames) {
    NormalizedRomImage normalized = normalizeRomImage(bytes, size, RomImageKind::Cartridge);
    if (!normalized.ok) {
        CartridgeImage image = cartridgeFailure(kMediaNormalizeFailed, kZipOk,
                                                L"The cartridge has no unique valid Super A'Can reset-vector "
                                                L"interpretation.");
        image.romError = normalized.error;
        return image;
    }
    const Sha256Result hash = host.sha256(normalized.image.data(), normalized.image.size());
    if (!hash.ok || hash.error != 0) {
        CartridgeImage image = cartridgeFailure(kMediaHashFailed, kZipOk, L"Normalized cartridge image: " + hash.message);
        image.hashError = hash.error;
        return image;
    }
    CartridgeImage image;
    image.path = path;
    image.partNames = std::move(partNames);
    image.image = std::move(normalized.image);
    image.initialSsp = normalized.initialSsp;
    image.initialPc = normalized.initialPc;
    image.byteOrder = normalized.byteOrder;
    image.sourceDigest = sourceDigest;
    image.gameId = hash.digest;
    image.ok = true;
    return image;
}

CartridgeImage loadRawCartridge(MediaFileHost& host, const std::wstring& path) {
    CartridgeImage failure;
    BinaryFileResult file;
    if (!readCartridgeFile(host, path, L".bin", L"The raw cartridge loader accepts only .bin images.", kMinRawCartridge,
                           kMaxCartridgeSize, L"", file, failure)) {
        return failure;
    }
    return normalizeCartridge(host, path, file.bytes.data(), file.bytes.size(), file.digest, {});
}

CartridgeImage loadZipCartridge(MediaFileHost& host, const std::wstring& path) {
    CartridgeImage failure;
    BinaryFileResult file;
    if (!readCartridgeFile(host, path, L".zip", L"The ZIP cartridge loader accepts only .zip containers.",
                           kMinZipArchiveSize, kMaxZipArchiveSize, L"ZIP container: ", file, failure)) {
        return failure;
    }
    ZipArchiveHandle archive;
    CartridgeZipScan scan;
    if (!scanCartridgeZip(file.bytes.data(), file.bytes.size(), archive, scan, failure)) {
        return cartridgeFailure(failure);
    }
    std::vector<ZipEntryPlan> parts;
    if (!chooseParts(path, scan.files, parts, failure)) {
        return cartridgeFailure(failure);
    }
    std::vector<std::uint8_t> combined;
    if (!extractCartridgeParts(host, archive, parts, scan.total, combined, failure)) {
        return cartridgeFailure(failure);
    }
    const Sha256Result hash = host.sha256(combined.data(), combined.size());
    if (!hash.ok || hash.error != 0) {
        CartridgeImage image = cartridgeFailure(kMediaHashFailed, kZipOk, L"Extracted cartridge image: " + hash.message);
        image.hashError = hash.error;
        return image;
    }
    std::vector<std::string> names;
    for (const ZipEntryPlan& part : parts) {
        names.push_back(part.canonicalName);
    }
    return normalizeCartridge(host, path, combined.data(), combined.size(), hash.digest, std::move(names));
}

}  // namespace qira::state
