/*
 * Looks words up in a fixed keyword list through a hash table built at compile time. lookupKeyword
 * hashes the word to one slot, takes the list index kept there and confirms it with one
 * comparison; isKeyword adds the test of the syntax mask. Nothing here is written at run time.
 */
#include "lang/parser/Keywords.h"

#include <cstring>
#include <string_view>

#include "lang/parser/Tokens.h"

namespace VORN {

namespace {

// The order is free, since buildTable derives the slots from it; a new word that collides or falls
// outside the length limits stops the build.
constexpr KeywordEntry kKeywords[] = {
    {"after_update", T_AFTER, 2},      {"and", T_KW_AND, 7},
    {"assign", T_ASSIGN, 3},           {"before_update", T_BEFORE, 2},
    {"broadcast", T_BROADCAST, 3},     {"chan_priority", T_CHAN_PRIORITY, 3},
    {"commit", T_COMMIT, 3},           {"const", T_CONST, 3},
    {"deadlock", T_DEADLOCK, 4},       {"do", T_DO, 2},
    {"else", T_ELSE, 2},               {"exists", T_EXISTS, 6},
    {"false", T_FALSE, 7},             {"for", T_FOR, 2},
    {"forall", T_FORALL, 6},           {"guard", T_GUARD, 3},
    {"if", T_IF, 2},                   {"imply", T_KW_IMPLY, 7},
    {"init", T_INIT, 3},               {"losing", T_LOSING, 2},
    {"meta", T_META, 2},               {"not", T_KW_NOT, 7},
    {"or", T_KW_OR, 7},                {"proc_priority", T_PROC_PRIORITY, 3},
    {"process", T_PROCESS, 3},         {"progress", T_PROGRESS, 2},
    {"return", T_RETURN, 2},           {"select", T_SELECT, 2},
    {"state", T_STATE, 3},             {"struct", T_STRUCT, 2},
    {"sync", T_SYNC, 3},               {"system", T_SYSTEM, 3},
    {"trans", T_TRANS, 3},             {"true", T_TRUE, 7},
    {"typedef", T_TYPEDEF, 2},         {"urgent", T_URGENT, 3},
    {"while", T_WHILE, 2},             {"winning", T_WINNING, 2},
};

// hashWord reads the second character, so a word needs at least two.
constexpr size_t kMinLength = 2;
constexpr size_t kMaxLength = 13;
constexpr unsigned kSlots = 128;

// Perfect over the keywords above (checked at compile time below): the
// length, the first, second and last character.
constexpr unsigned hashWord(const char* text, size_t length) {
    // For "do" this is 2 + 17 * 100 + 15 * 111 + 111 = 3478, and 3478 % 128 gives slot 22.
    return (static_cast<unsigned>(length) + 17u * static_cast<unsigned char>(text[0]) +
            15u * static_cast<unsigned char>(text[length - 1]) +
            static_cast<unsigned char>(text[1])) %
           kSlots;
}

struct Table {
    signed char slot[kSlots];
    bool perfect;
};

constexpr Table buildTable() {
    Table table{};
    // -1 marks an empty slot, because 0 is the index of the first keyword.
    for (auto& s : table.slot) s = -1;
    table.perfect = true;
    for (size_t i = 0; i < std::size(kKeywords); ++i) {
        const std::string_view word = kKeywords[i].keyword;
        if (word.size() < kMinLength || word.size() > kMaxLength) table.perfect = false;
        unsigned h = hashWord(word.data(), word.size());
        if (table.slot[h] >= 0) table.perfect = false;
        table.slot[h] = static_cast<signed char>(i);
    }
    return table;
}

constexpr Table kTable = buildTable();
static_assert(kTable.perfect, "the keyword hash must be collision-free");

}  // namespace

const KeywordEntry* lookupKeyword(const char* text, size_t length) {
    // This test must precede the hash: it keeps the reads of text[1] and text[length - 1] within
    // the word.
    if (length < kMinLength || length > kMaxLength) return nullptr;
    int index = kTable.slot[hashWord(text, length)];
    if (index < 0) return nullptr;
    const KeywordEntry& entry = kKeywords[index];
    // strncmp stops at the keyword's end, so the terminator test after a
    // match stays within the keyword.
    if (std::strncmp(entry.keyword, text, length) != 0 || entry.keyword[length] != '\0') {
        return nullptr;
    }
    return &entry;
}

// With mask 5, "guard" (mask 3) counts since 3 & 5 is 1, while "do" (mask 2) does not since 2 & 5
// is 0.
bool isKeyword(const char* word, int mask) {
    const KeywordEntry* entry = lookupKeyword(word, std::strlen(word));
    return entry != nullptr && (entry->mask & mask) != 0;
}

}  // namespace VORN
