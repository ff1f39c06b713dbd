/*
 * Finds a command with one table probe: the length plus a value for the fourth character gives the
 * slot, and a full comparison then decides.
 */
#include "server/CommandTable.h"

#include <cstring>

#include "server/Commands.h"

namespace server {

namespace {

// One more than the largest hash in use, 15 + 10 = 25 for "getInitialState".
constexpr unsigned kCommandSlots = 26;
constexpr size_t kShortestName = 4;
constexpr size_t kLongestName = 15;

// Associated value of a name's fourth character; every other byte is 26.
unsigned associatedValue(unsigned char c) {
    switch (c) {
        case 'I':
        case 'e':
            return 10;
        case 'T':
        case 'r':
            return 5;
        case 'O':
        case 'X':
        case 's':
        case 't':
            return 0;
        default:
            // Added to any length, this lands past the table, so lookupCommand answers null.
            return 26;
    }
}

// Each name must sit at the index it hashes to: "modelCheck" has 10 characters and 'e' fourth, so
// 10 + 10 = 20. Renaming or adding a command means checking its slot again.
const CommandEntry kCommands[kCommandSlots] = {
    {"", 0, nullptr},
    {"", 0, nullptr},
    {"", 0, nullptr},
    {"", 0, nullptr},
    {"quit", 7, nullptr},
    {"", 0, nullptr},
    {"", 0, nullptr},
    {"version", 8, version},
    {"", 0, nullptr},
    {"", 0, nullptr},
    {"setOptions", 5, setOptions},
    {"syntaxCheck", 1, syntaxCheck},
    {"", 0, nullptr},
    {"newXMLSystem2", 0, newXMLSystem2},
    {"getOptionsInfo", 10, getOptionsInfo},
    {"startState", 6, startState},
    {"", 0, nullptr},
    {"", 0, nullptr},
    {"", 0, nullptr},
    {"getTransitions", 3, getTransitions},
    {"modelCheck", 4, modelCheck},
    {"", 0, nullptr},
    {"", 0, nullptr},
    {"", 0, nullptr},
    {"", 0, nullptr},
    {"getInitialState", 2, getInitialState},
};

}  // namespace

// Reads text[3], so the text needs at least four bytes; lookupCommand checks the length first.
unsigned hashCommand(const char* text, size_t length) {
    return static_cast<unsigned>(length) + associatedValue(static_cast<unsigned char>(text[3]));
}

const CommandEntry* lookupCommand(const char* text, size_t length) {
    if (length < kShortestName || length > kLongestName) return nullptr;
    unsigned slot = hashCommand(text, length);
    if (slot >= kCommandSlots) return nullptr;
    const CommandEntry& entry = kCommands[slot];
    // Empty slots fail here, as their length 0 never matches. Comparing lengths first also keeps
    // memcmp inside the stored name.
    if (std::strlen(entry.name) != length || std::memcmp(entry.name, text, length) != 0) return nullptr;
    return &entry;
}

}  // namespace server
