#pragma once

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "lang/Positions.h"
#include "lang/TimedAutomataSystem.h"

namespace server {

class Server;

// Fills a fresh model record from an XML model text; 0, or -1 when the text
// cannot be opened as a document (see VORN::loadXmlBuffer).
using XmlLoader = int (*)(const char* text, VORN::TimedAutomataSystem& system, bool newSyntax);

// Reads the model document block that follows a model command, carriage
// returns removed. Throws ProtocolError "Protocol violation when receiving
// system" when the input ends before the block's terminating line.
std::string readModelBlock(Server& server);

// Writes one entry per diagnostic: the tag line, the element path as a text
// field, "startLine startColumn endLine endColumn" (columns counted from 1)
// and the message as a text field.
void printErrorList(std::ostream& out, const char* tag, const std::vector<VORN::diagnostic_t>& records);

// The first part of every model reply: "ok", the errors, the warnings, ".".
void printLoadReport(std::ostream& out, const VORN::TimedAutomataSystem& system);

// Loads `text` into `system`. A load that fails as a whole (a fault in the
// document's structure, a document that is no well-formed XML or holds a NUL
// character, a document that cannot be opened: "Cannot read XML document",
// any other failure the client caused, see ClientFaults.h) is answered here
// with "error", "CAUGHT EXCEPTION: " and its message, and "."; false then,
// and the record is to be discarded. The server goes on: the client may have
// sent a half-edited document.
bool loadForReply(FILE* out, const std::string& text, VORN::TimedAutomataSystem& system, XmlLoader loader);

// newXMLSystem2 with the loader given: reads the document block, loads it,
// and when it has no errors compiles it before anything of the reply is
// written. Only a model that loads and compiles becomes current; on any
// failure the previous model stays, without checker.
void newXMLSystem2(Server& server, XmlLoader loader);

// syntaxCheck with the loader given: reads the document block, loads it into
// a record of its own and reports on it; the server state is never touched.
void syntaxCheck(Server& server, XmlLoader loader);

}  // namespace server
