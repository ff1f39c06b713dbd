#include <string>

#include "lang/TimedAutomataSystem.h"
#include "lang/TypeException.h"
#include "lang/xml/ModelLoading.h"
#include "lang/xml/XmlStructureError.h"
#include "tests/fuzz/Harnesses.h"


namespace fuzz {

int fuzzXml(const uint8_t* data, size_t size) {
    // The loader reads up to the first NUL, as it does for the server.
    const std::string text(reinterpret_cast<const char*>(data), size);
    VORN::TimedAutomataSystem system;
    try {
        VORN::loadXmlBuffer(text.c_str(), system, true);
    } catch (const VORN::XmlStructureError&) {
        // A document the server answers as a failed load.
    } catch (const VORN::TypeException&) {
        // A text the parser could not take at all.
    }
    return 0;
}

}  // namespace fuzz
