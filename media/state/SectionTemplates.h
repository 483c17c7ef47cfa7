#pragma once
// How every section is written and read. A codec describes one section:
// its record type, the version it writes, the oldest version it reads, the
// record's fields in wire order as one body that serves both directions,
// and the check that both sides apply. The body answers Ok, or the outcome
// that ends the section early (a count beyond its limit).

#include "media/state/SectionCodecs.h"

namespace qira::state::detail {

template <class Codec>
SectionStatus encodeSection(StateWriter& writer, const typename Codec::Record& record) {
    const SectionStatus checked = Codec::check(record);
    if (checked != SectionStatus::Ok) return checked;
    writer.u16(Codec::kWritten);
    writer.clearBadFlag();
    const SectionStatus body = Codec::body(writer, record, Codec::kWritten);
    if (body != SectionStatus::Ok) return body;
    if (!writer.ok()) return SectionStatus::Io;
    return writer.badFlag() ? SectionStatus::Check : SectionStatus::Ok;
}

template <class Codec>
SectionStatus decodeSection(StateReader& reader, typename Codec::Record& record) {
    std::uint16_t version = 0;
    reader.u16(version);
    if (!reader.ok()) return SectionStatus::Io;
    if (version < Codec::kOldest || version > Codec::kWritten) return SectionStatus::Version;
    const SectionStatus body = Codec::body(reader, record, version);
    if (body != SectionStatus::Ok) return body;
    if (!reader.ok()) return SectionStatus::Io;
    Codec::setVersion(record, version);
    return Codec::check(record);
}

// Section version 1, stored in the record's own version field.
template <class R>
struct VersionOne {
    using Record = R;
    static constexpr std::uint16_t kWritten = 1;
    static constexpr std::uint16_t kOldest = 1;
    static void setVersion(Record& record, std::uint16_t version) { record.version = version; }
    static bool versionOk(const Record& record) { return record.version == kWritten; }
};

// Section version 1 for a record without a version field.
template <class R>
struct Unversioned {
    using Record = R;
    static constexpr std::uint16_t kWritten = 1;
    static constexpr std::uint16_t kOldest = 1;
    static void setVersion(Record&, std::uint16_t) {}
};

}  // namespace qira::state::detail
