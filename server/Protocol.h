#pragma once

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

namespace server {

// Line lengths of the protocol, terminator excluded: longer lines keep this
// many characters and the rest of the line is discarded.
constexpr size_t kCommandLineLength = 18;
constexpr size_t kValueLineLength = 98;

// The two streams a server talks through. Replies are buffered and flushed
// once per command.
struct Channel {
    FILE* in;
    FILE* out;
};

// Reads one line of at most `maxLength` characters into `line`, newline
// removed; carriage returns are kept. The rest of an over-long line, up to
// and including its newline, is discarded. False when the input ended before
// any character or newline was read.
bool readLine(FILE* in, size_t maxLength, std::string& line);

// Reads a value line (option lines, state lines). End of input gives the empty line.
std::string readValueLine(FILE* in);

// The next input character that is not a carriage return; a carriage return
// that ends the input is returned as is. EOF at end of input.
int readBlockChar(FILE* in);

// Reads one text block (everything up to a line "."), carriage returns
// removed, into `sink`; the text ends with the newline before the "." line.
// False when the input ends before the terminating line. A sink that went
// bad (out of memory) is std::bad_alloc once the whole block is read.
bool readTextBlock(FILE* in, std::ostream& sink);

// Writes `text` as a text field: every "." doubled, then "." and a newline.
void printDotStuffed(std::ostream& out, const std::string& text);

// Writes each name followed by a blank, then "." and a newline.
void printNameList(std::ostream& out, const std::vector<std::string>& names);

// The conversion of an integer value: blanks skipped, optional sign, digits
// up to the first non-digit. Throws ProtocolError "Bad integer value" when
// no number can be read or it lies outside the int range.
int readIntLine(const std::string& text);

// "T"/"1" give true, "F"/"0" false; anything else is a ProtocolError.
bool readFlag(char c);

}  // namespace server
