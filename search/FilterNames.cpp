/*
 * Defines the registry's name texts. The header must be included here: its extern declarations
 * give these constants external linkage, which const objects at namespace scope otherwise lack.
 */
#include "search/FilterNames.h"

namespace search::names {

const char QUERY[] = "query-filter";
const char EXPANSION[] = "expansion-filter";
const char PRIORITY[] = "priority-filter";
const char COPY[] = "copy-filter";
const char SORTING[] = "sorting-filter";
const char PROGRESS[] = "progress-filter";
const char TRACESTORE[] = "tracestore-filter";
const char TRANSITION[] = "transition-filter";
const char SUCCESSOR[] = "successor-filter";
const char DELAY[] = "delay-filter";
const char LU_LOCAL_NORMALISATION[] = "lu-local-normalisation-filter";
const char LOCAL_NORMALISATION[] = "local-normalisation-filter";
// Registered by default with the same factory as NORMALISATION, yet a separate entry that can be
// replaced alone.
const char DIFFERENCE_NORMALISATION[] = "difference-normalisation-filter";
const char NORMALISATION[] = "normalisation-filter";

}  // namespace search::names
