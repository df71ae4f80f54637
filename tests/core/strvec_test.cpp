// Ownership is checked by LeakSanitizer in the sanitizer build: every string
// a vector takes over must be freed exactly once.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/str.h"
#include "core/strvec.h"
#include "tests/storage/memstream.h"

using streamcases::ErrorOf;
using streamcases::MemStream;

namespace {

// The items, a null item as "<null>".
std::vector<std::string> Items(const zStrVec& v) {
    std::vector<std::string> out;
    for (int16_t i = 0; i < v.Count(); ++i) out.push_back(v.GetItem(i) ? v.GetItem(i) : "<null>");
    return out;
}

using S = std::vector<std::string>;

}  // namespace

TEST(StrVec, SplitTable) {
    struct Case {
        const char* text;
        char sep;
        S items;
    };
    // Empty text gives no item, but otherwise n unescaped separators give n + 1 items, so "|"
    // gives two empty ones. A backslash is dropped only in front of the separator; with ';' as
    // separator the ones in "c:\a" stay.
    const Case cases[] = {
        {"", '|', {}},
        {"a|b", '|', {"a", "b"}},
        {"a|", '|', {"a", ""}},
        {"|", '|', {"", ""}},
        {"a||b", '|', {"a", "", "b"}},
        {"x\\|y|z", '|', {"x|y", "z"}},
        {"\\|a", '|', {"|a"}},
        {"|a", '|', {"", "a"}},
        {"c:\\a;d:\\b;", ';', {"c:\\a", "d:\\b", ""}},
        {"plain", '|', {"plain"}},
    };
    for (const Case& c : cases) {
        zStrVec v(zStr(c.text), c.sep);
        EXPECT_EQ(Items(v), c.items) << c.text;
        EXPECT_TRUE(v.Growable());
    }
}

TEST(StrVec, SortPutsNullFirstAndFindsByBisection) {
    zStrVec v;
    v.Append("b");
    v.Append("a");
    v.InsertBlock(1, 1);
    EXPECT_EQ(Items(v), (S{"b", "<null>", "a"}));
    // The argument is the direction: 0 sorts upwards with null in front, 1 reverses the whole
    // order, so null goes to the end.
    v.Sort(0);
    EXPECT_EQ(Items(v), (S{"<null>", "a", "b"}));
    v.Sort(1);
    EXPECT_EQ(Items(v), (S{"b", "a", "<null>"}));

    zStrVec w;
    for (const char* s : {"a", "b", "d"}) w.Append(s);
    int16_t index = -1;
    // Bisection needs w in ascending order. On a miss, index is the place where the text would
    // have to go in: "c" belongs between "b" and "d" at 2, "e" behind the last item at 3.
    EXPECT_FALSE(w.Find(zStr("c"), index));
    EXPECT_EQ(index, 2);
    EXPECT_TRUE(w.Find(zStr("d"), index));
    EXPECT_EQ(index, 2);
    EXPECT_FALSE(w.Find(zStr("e"), index));
    EXPECT_EQ(index, 3);
    EXPECT_FALSE(w.Find(zStr(""), index));
    EXPECT_EQ(index, 0);
    zStrVec empty;
    EXPECT_FALSE(empty.Find(zStr("x"), index));
    EXPECT_EQ(index, 0);
}

TEST(StrVec, CompareIsCaseSensitiveAndNullRules) {
    zStrVec v;
    for (const char* s : {"a", "A", "B"}) v.Append(s);
    v.InsertBlock(3, 2);
    v.Sort();
    EXPECT_EQ(Items(v), (S{"<null>", "<null>", "A", "B", "a"}));
    EXPECT_TRUE(v.Equal(0, 1));
    // Between a null and a text, Less, Greater and Equal are all false. Compare still ranks the
    // null lower, which is what gives Sort a definite order.
    EXPECT_FALSE(v.Less(0, 2));
    EXPECT_FALSE(v.Greater(0, 2));
    EXPECT_FALSE(v.Equal(0, 2));
    EXPECT_TRUE(v.Less(2, 4));
    EXPECT_GT(v.Compare(2, 0), 0);
}

TEST(StrVec, FixedVectorsPushOutAndNullTheirEnd) {
    const char* three[] = {"x", "y", "z"};
    zStrVec v(three, 3, false);
    // A vector that cannot grow keeps its count of 3: inserting in front pushes "z" off the end,
    // and a deletion moves the rest down and fills the end with null.
    v.InsertBlock(0, 1);
    EXPECT_EQ(Items(v), (S{"<null>", "x", "y"}));
    v.DeleteItem(1);
    EXPECT_EQ(Items(v), (S{"<null>", "y", "<null>"}));
    zStrVec w(three, 3, false);
    w.DeleteBlock(0, 2);
    EXPECT_EQ(Items(w), (S{"z", "<null>", "<null>"}));
    EXPECT_EQ(ErrorOf([&] { w.Append("more"); }), "Vector index out of range.\n");
    EXPECT_EQ(w.Count(), 3);
    w.InsertCopies(1, 2, zStr("c"));
    EXPECT_EQ(Items(w), (S{"z", "c", "c"}));
    // Two items from index 2 would reach index 3, one past the end. The range is checked before
    // anything moves, so the items stay as they were.
    EXPECT_EQ(ErrorOf([&] { w.InsertBlock(2, 2); }), "Vector index out of range.\n");
    EXPECT_EQ(Items(w), (S{"z", "c", "c"}));
}

TEST(StrVec, GrowableEditing) {
    zStrVec v;
    for (const char* s : {"a", "b", "c"}) v.Append(s);
    zStrVec other;
    other.Append("x");
    other.InsertBlock(1, 1);
    v.InsertVec(1, other);
    EXPECT_EQ(Items(v), (S{"a", "x", "<null>", "b", "c"}));
    // Source and target are the same vector, so the insertion must cope with its source moving: 5
    // items become 10, and dropping the first 5 leaves the old contents.
    v.InsertVec(0, v);
    EXPECT_EQ(v.Count(), 10);
    v.DeleteBlock(0, 5);
    EXPECT_EQ(Items(v), (S{"a", "x", "<null>", "b", "c"}));
    v.SetSize(2);
    EXPECT_EQ(Items(v), (S{"a", "x"}));
    v.SetSize(4);
    EXPECT_EQ(Items(v), (S{"a", "x", "<null>", "<null>"}));
    EXPECT_EQ(ErrorOf([&] { v.SetSize(-1); }), "Attempt to set vector to negative size.");
    v.Replace(2, "r");
    v.Replace(0, nullptr);
    EXPECT_EQ(Items(v), (S{"<null>", "x", "r", "<null>"}));
    // Text gives an empty string for a null item, where GetItem gives the null pointer itself.
    EXPECT_STREQ(v.Text(0), "");
    v.FreeItems(1, 1);
    EXPECT_EQ(v.GetItem(1), nullptr);
    // The vector takes ownership of this string, so the test must not free it. Slot 3 is null at
    // this point, so the plain store below loses no earlier string.
    char* handed = zStrVec::NewString("handed over");
    *v.Items()[3] = handed;
    EXPECT_STREQ(v.Text(3), "handed over");
    v.DeleteItem(0);
    EXPECT_EQ(Items(v), (S{"<null>", "r", "handed over"}));
}

TEST(StrVec, CopyAndAssignmentAreDeep) {
    zStrVec v;
    v.Append("one");
    v.InsertBlock(1, 1);
    v.Append("three");
    v.SetGrowable(false);
    zStrVec copy(v);
    EXPECT_EQ(Items(copy), Items(v));
    EXPECT_FALSE(copy.Growable());
    EXPECT_NE(copy.GetItem(0), v.GetItem(0));
    zStrVec assigned;
    assigned.Append("old");
    assigned = v;
    EXPECT_EQ(Items(assigned), (S{"one", "<null>", "three"}));
    const char* before = assigned.GetItem(0);
    // Self-assignment must leave the strings alone; freeing the old items first would destroy the
    // source, hence the check that the pointer is unchanged.
    assigned = assigned;
    EXPECT_EQ(assigned.GetItem(0), before);
    v.Replace(0, "changed");
    EXPECT_STREQ(copy.GetItem(0), "one");
}

TEST(StrVec, PrintSeparatesWithCommas) {
    zStrVec v;
    v.Append("a");
    v.InsertBlock(1, 1);
    v.Append("b");
    std::ostringstream out;
    v.Print(out);
    EXPECT_EQ(out.str(), "a, , b");
}

TEST(StrVec, LoadRecords) {
    MemStream s("ab  cdefgh");
    zStrVec v;
    v.Append("dropped");
    // Ten bytes in records of 4 make two records; the remaining "gh" is dropped. The last argument
    // trims trailing blanks, turning "ab  " into "ab". Earlier items are replaced, and the vector
    // becomes fixed.
    v.LoadRecords(s, 4, true);
    EXPECT_EQ(Items(v), (S{"ab", "cdef"}));
    EXPECT_FALSE(v.Growable());
    MemStream t("ab  cd");
    zStrVec w;
    w.LoadRecords(t, 2, false);
    EXPECT_EQ(Items(w), (S{"ab", "  ", "cd"}));
    MemStream u("abc");
    w.LoadRecords(u, 0, true);
    EXPECT_EQ(w.Count(), 0);
    EXPECT_TRUE(w.Growable());
}

TEST(StrVec, FromTextStreams) {
    MemStream s("x \"y z\"\nw\n  \nlast one");
    zStrVec fields(s, false);
    EXPECT_EQ(Items(fields), (S{"x", "y z", "w", "last", "one"}));
    EXPECT_FALSE(fields.Growable());
    // Takes the field with zero-based number 1 from the lines. "w" and the blank line have no such
    // field and add nothing. The stream is not rewound here, yet reading starts at its first line
    // again.
    zStrVec second(s, 1, true);
    EXPECT_EQ(Items(second), (S{"y z", "one"}));
}
