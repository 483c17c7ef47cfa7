#include "ZipBuilder.h"

#include <zlib.h>

#include "media/Bytes.h"

#include <stdexcept>
#include <utility>

namespace qira::test {

namespace {

void put16(Bytes& out, std::uint16_t value) { state::appendLittleEndian(out, value, 2); }

void put32(Bytes& out, std::uint32_t value) { state::appendLittleEndian(out, value, 4); }

void putText(Bytes& out, const std::string& text) {
    out.insert(out.end(), text.begin(), text.end());
}

// The fields a local and a central header share, from "version needed" on.
void putShared(Bytes& out, const ZipFields& fields) {
    put16(out, fields.versionNeeded);
    put16(out, fields.flags);
    put16(out, fields.method);
    put16(out, fields.time);
    put16(out, fields.date);
    put32(out, fields.crc);
    put32(out, fields.compSize);
    put32(out, fields.uncompSize);
    put16(out, static_cast<std::uint16_t>(fields.name.size()));
    put16(out, static_cast<std::uint16_t>(fields.extra.size()));
}

}  // namespace

ZipMember withEdit(ZipMember member, std::function<void(ZipFields&, ZipFields&, Bytes&)> edit) {
    member.edit = std::move(edit);
    return member;
}

Bytes compressibleRom(std::size_t size, std::uint32_t seed, std::uint8_t mask) {
    Bytes image = romImage(size, 0x00FF0000, 0x100, seed);
    for (std::size_t i = 8; i < image.size(); ++i) {
        image[i] &= mask;
    }
    return image;
}

ZipMember stored(std::string name, Bytes data) {
    ZipMember member;
    member.name = std::move(name);
    member.data = std::move(data);
    member.deflate = false;
    return member;
}

ZipMember deflated(std::string name, Bytes data) {
    ZipMember member;
    member.name = std::move(name);
    member.data = std::move(data);
    return member;
}

ZipMember directory(std::string name) {
    ZipMember member = stored(std::move(name), {});
    member.edit = [](ZipFields& central, ZipFields&, Bytes&) { central.externalAttr = 0x10; };
    return member;
}

Bytes deflateRaw(const Bytes& data, int level) {
    z_stream z{};
    if (deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("deflateInit2");
    }
    Bytes out(deflateBound(&z, static_cast<uLong>(data.size())) + 16);
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int status = deflate(&z, Z_FINISH);
    deflateEnd(&z);
    if (status != Z_STREAM_END) {
        throw std::runtime_error("deflate");
    }
    out.resize(z.total_out);
    return out;
}

std::uint32_t crc32Of(const Bytes& data) {
    return static_cast<std::uint32_t>(::crc32(0, data.data(), static_cast<uInt>(data.size())));
}

void forceCrc32(Bytes& data, std::uint32_t target) {
    if (data.size() < 4) {
        throw std::runtime_error("forceCrc32 needs four bytes to rewrite");
    }
    // The CRC of the prefix and four chosen bytes is affine in those 32 bits:
    // find them by elimination over GF(2).
    const uLong prefix = ::crc32(0, data.data(), static_cast<uInt>(data.size() - 4));
    auto crcWith = [&](std::uint32_t x) {
        const std::uint8_t tail[4] = {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(x >> 8),
                                      static_cast<std::uint8_t>(x >> 16), static_cast<std::uint8_t>(x >> 24)};
        return static_cast<std::uint32_t>(::crc32(prefix, tail, 4));
    };
    const std::uint32_t base = crcWith(0);
    // Rows: each column's CRC difference paired with the input bit it came from.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> rows;
    for (int bit = 0; bit < 32; ++bit) {
        rows.emplace_back(crcWith(1u << bit) ^ base, 1u << bit);
    }
    for (int bit = 0; bit < 32; ++bit) {
        const std::uint32_t mask = 1u << bit;
        std::size_t pivot = static_cast<std::size_t>(bit);
        while (pivot < rows.size() && (rows[pivot].first & mask) == 0) {
            ++pivot;
        }
        if (pivot == rows.size()) {
            throw std::runtime_error("forceCrc32: singular system");
        }
        std::swap(rows[static_cast<std::size_t>(bit)], rows[pivot]);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (i != static_cast<std::size_t>(bit) && (rows[i].first & mask) != 0) {
                rows[i].first ^= rows[static_cast<std::size_t>(bit)].first;
                rows[i].second ^= rows[static_cast<std::size_t>(bit)].second;
            }
        }
    }
    const std::uint32_t want = target ^ base;
    std::uint32_t x = 0;
    for (int bit = 0; bit < 32; ++bit) {
        if ((want >> bit) & 1u) {
            x ^= rows[static_cast<std::size_t>(bit)].second;
        }
    }
    state::storeLittleEndian(data.data() + data.size() - 4, x, 4);
}

Bytes buildZip(const std::vector<ZipMember>& members, const ZipEnd& end) {
    Bytes archive;
    Bytes central;
    for (const ZipMember& member : members) {
        Bytes payload = member.deflate ? deflateRaw(member.data) : member.data;
        ZipFields fields;
        fields.method = member.deflate ? 8 : 0;
        fields.crc = crc32Of(member.data);
        fields.compSize = static_cast<std::uint32_t>(payload.size());
        fields.uncompSize = static_cast<std::uint32_t>(member.data.size());
        fields.name = member.name;
        if (member.dataDescriptor) {
            fields.flags |= 0x0008;
        }
        ZipFields centralFields = fields;
        ZipFields localFields = fields;
        if (member.edit) {
            member.edit(centralFields, localFields, payload);
        }
        const std::uint32_t offset = static_cast<std::uint32_t>(archive.size());
        put32(archive, 0x04034B50);
        putShared(archive, localFields);
        putText(archive, localFields.name);
        archive.insert(archive.end(), localFields.extra.begin(), localFields.extra.end());
        archive.insert(archive.end(), payload.begin(), payload.end());
        if (member.dataDescriptor) {
            put32(archive, 0x08074B50);
            put32(archive, centralFields.crc);
            put32(archive, centralFields.compSize);
            put32(archive, centralFields.uncompSize);
        }

        put32(central, 0x02014B50);
        put16(central, centralFields.versionMadeBy);
        putShared(central, centralFields);
        put16(central, static_cast<std::uint16_t>(centralFields.comment.size()));
        put16(central, centralFields.diskStart);
        put16(central, centralFields.internalAttr);
        put32(central, centralFields.externalAttr);
        put32(central, member.localOffset.value_or(offset));
        putText(central, centralFields.name);
        central.insert(central.end(), centralFields.extra.begin(), centralFields.extra.end());
        putText(central, centralFields.comment);
    }
    const std::uint32_t centralOffset = static_cast<std::uint32_t>(archive.size());
    archive.insert(archive.end(), central.begin(), central.end());
    if (end.zip64Locator) {
        put32(archive, 0x07064B50);
        put32(archive, 0);
        put32(archive, static_cast<std::uint32_t>(archive.size()));  // a record that is not there
        put32(archive, 0);
        put32(archive, 1);
    }
    const std::uint16_t count = static_cast<std::uint16_t>(members.size());
    put32(archive, 0x06054B50);
    put16(archive, end.disk.value_or(0));
    put16(archive, end.centralDisk.value_or(0));
    put16(archive, end.entriesHere.value_or(count));
    put16(archive, end.entries.value_or(count));
    put32(archive, end.centralSize.value_or(static_cast<std::uint32_t>(central.size())));
    put32(archive, end.centralOffset.value_or(centralOffset));
    put16(archive, static_cast<std::uint16_t>(end.comment.size()));
    putText(archive, end.comment);
    archive.insert(archive.end(), end.trailing.begin(), end.trailing.end());
    return archive;
}

Bytes romImage(std::size_t size, std::uint32_t ssp, std::uint32_t pc, std::uint32_t seed) {
    Bytes image(size);
    std::uint32_t state = seed * 2654435761u + 1;
    for (std::size_t i = 0; i < size; ++i) {
        state = state * 1103515245u + 12345u;
        image[i] = static_cast<std::uint8_t>(state >> 16);
    }
    for (int i = 0; i < 4 && size >= 8; ++i) {
        image[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(ssp >> (24 - 8 * i));
        image[static_cast<std::size_t>(4 + i)] = static_cast<std::uint8_t>(pc >> (24 - 8 * i));
    }
    return image;
}

Bytes wordSwapped(Bytes data) {
    for (std::size_t i = 0; i + 1 < data.size(); i += 2) {
        std::swap(data[i], data[i + 1]);
    }
    return data;
}

}  // namespace qira::test
