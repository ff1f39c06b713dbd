/*
 * Tests the stack of open XML elements that yields XPath strings for error messages, and the
 * lookup from tag names to tag numbers. Pushing opens an element and counts it among its siblings,
 * popping closes it, and the path is built from the last element at each level.
 */
#include <gtest/gtest.h>

#include "lang/xml/ElementPath.h"

namespace {

using namespace VORN;

TEST(ElementPath, NumbersRepeatedSiblingsAndStopsWhereAsked) {
    ElementPath path;
    EXPECT_EQ(path.getXPath(kWholePath), "");
    path.push(TAG_NTA);
    path.push(TAG_DECLARATION);
    // Elements such as nta and declaration carry no index, while templates are numbered.
    EXPECT_EQ(path.getXPath(kWholePath), "/nta/declaration");
    EXPECT_EQ(path.pop(), TAG_DECLARATION);
    for (int i = 0; i < 3; ++i) {
        path.push(TAG_TEMPLATE);
        // The third template stays open so that what follows becomes its children.
        if (i < 2) {
            EXPECT_EQ(path.pop(), TAG_TEMPLATE);
        }
    }
    path.push(TAG_NAME);
    EXPECT_EQ(path.pop(), TAG_NAME);
    // A closed child still names the last element of its level.
    EXPECT_EQ(path.getXPath(kWholePath), "/nta/template[3]/name");
    EXPECT_EQ(path.getXPath(TAG_TEMPLATE), "/nta/template[3]");
    for (int i = 0; i < 2; ++i) {
        path.push(TAG_TRANSITION);
        path.push(TAG_SOURCE);
        EXPECT_EQ(path.pop(), TAG_SOURCE);
        path.push(TAG_LABEL);
        EXPECT_EQ(path.pop(), TAG_LABEL);
        path.push(TAG_LABEL);
        // The second transition and its second label are left open.
        if (i == 0) {
            EXPECT_EQ(path.pop(), TAG_LABEL);
            EXPECT_EQ(path.pop(), TAG_TRANSITION);
        }
    }
    // Counts belong to one parent: the labels of the second transition start at 1 again.
    EXPECT_EQ(path.getXPath(kWholePath), "/nta/template[3]/transition[2]/label[2]");
    path.push(TAG_NAIL);
    EXPECT_EQ(path.getXPath(kWholePath), "/nta/template[3]/transition[2]/label[2]/nail[1]");
    // Five open elements plus the document level.
    EXPECT_EQ(path.depth(), 6u);
}

TEST(ElementPath, PopBelowTheDocumentLevelFindsNothing) {
    ElementPath path;
    EXPECT_EQ(path.pop(), -1);
    path.push(TAG_NTA);
    EXPECT_EQ(path.pop(), TAG_NTA);
    EXPECT_EQ(path.pop(), -1);
    // The document level itself is never removed.
    EXPECT_EQ(path.depth(), 1u);
}

TEST(ElementPath, TagLookupIsExact) {
    EXPECT_EQ(lookupTag("nta"), TAG_NTA);
    EXPECT_EQ(lookupTag("synchronisation"), -1);
    EXPECT_EQ(lookupTag("Template"), -1);
    EXPECT_EQ(lookupTag("nail"), TAG_NAIL);
    EXPECT_EQ(lookupTag("imports"), TAG_IMPORTS);
    EXPECT_EQ(lookupTag(""), -1);
}

}  // namespace
