#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace VORN {

// Moves a scan position on by `characters`. Positions are table entries
// (uint32) and span ends (int32), so both must hold them: throws
// TypeException "Model text too large", leaving `position` unchanged, when
// it would pass INT32_MAX.
void advancePosition(int32_t& position, size_t characters);

// One entry of the position table: the scanner position at which a parsed
// text or one of its lines begins, with where that is in the text.
struct position_entry_t {
    uint32_t position;
    uint32_t offset;  // within the text being parsed
    uint32_t line;    // 1-based, within that text
    std::string path;  // of the XML element whose text is parsed; empty otherwise
};

// Turns scanner positions back into element paths, lines and columns. The
// scanner adds an entry at the start of every text and after every newline,
// so entries come in non-decreasing order of position.
class positions_t {
public:
    // Appends an entry. Throws std::logic_error "Positions must be
    // monotonically increasing" (and adds nothing) when the position is
    // below the last entry's; an equal position is accepted.
    void add(uint32_t position, uint32_t offset, uint32_t line, const std::string& path);

    // The entry in force at `position`: the last one at or before it, or the
    // first entry when all lie after it. Throws std::logic_error "No
    // positions have been added" on an empty table.
    const position_entry_t& find(uint32_t position) const;

    size_t size() const { return entries_.size(); }
    // Forgets the entries from the `count`-th on (none when there are no
    // more): those of texts whose spans nothing looks up any more.
    void truncate(size_t count) {
        if (entries_.size() > count) entries_.resize(count);
    }

private:
    std::vector<position_entry_t> entries_;
};

// An error or warning of a model: a span with the position-table entries in
// force at its start and at its end.
struct diagnostic_t {
    position_entry_t startEntry;
    position_entry_t endEntry;
    int32_t start;
    int32_t end;
    std::string message;

    // Columns counted from 0 within the entries' lines.
    int64_t startColumn() const { return int64_t{start} - startEntry.position; }
    int64_t endColumn() const { return int64_t{end} - endEntry.position; }
};

}  // namespace VORN
