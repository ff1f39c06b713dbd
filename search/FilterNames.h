#pragma once

// The names under which the filter registry knows the search components. The
// registry keeps the caller's pointer, so names are these constants (or other
// strings that outlive the registry); a lookup matches any string of equal
// text.
namespace search::names {

extern const char QUERY[];                     // "query-filter"
extern const char EXPANSION[];                 // "expansion-filter"
extern const char PRIORITY[];                  // "priority-filter"
extern const char COPY[];                      // "copy-filter"
extern const char SORTING[];                   // "sorting-filter"
extern const char PROGRESS[];                  // "progress-filter"
extern const char TRACESTORE[];                // "tracestore-filter"
extern const char TRANSITION[];                // "transition-filter"
extern const char SUCCESSOR[];                 // "successor-filter"
extern const char DELAY[];                     // "delay-filter"
extern const char LU_LOCAL_NORMALISATION[];    // "lu-local-normalisation-filter"
extern const char LOCAL_NORMALISATION[];       // "local-normalisation-filter"
extern const char DIFFERENCE_NORMALISATION[];  // "difference-normalisation-filter"
extern const char NORMALISATION[];             // "normalisation-filter"

}  // namespace search::names
