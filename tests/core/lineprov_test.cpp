// The line provider's defaults and its link to one client.
#include "core/lineprov.h"

#include <gtest/gtest.h>

#include "core/str.h"

namespace {

// Overrides just what it has to, so that ColumnCount, LineToRecord and ColumnValue answer with the
// base class defaults.
class Bare : public zLineProvider {
public:
    void LineText(int32_t, zStr& text, zLineStyle*) override { text = "x"; }
    bool FindLine(const zStr&, int32_t& line) override {
        line = 0;
        return false;
    }
    int32_t LineCount() override { return 3; }
};

class CountingClient : public zLineClient {
public:
    void Refresh() override { ++refreshes; }
    int refreshes = 0;
};

TEST(LineProviderTest, DefaultsReportNoColumnsAndMapLinesToRecords) {
    Bare p;
    EXPECT_EQ(p.ColumnCount(), 0);
    // Most of these lines lie beyond the three that Bare reports, so the defaults do not check the
    // line against LineCount.
    for (int32_t line : {0, 1, 2, 1000000, INT32_MAX}) {
        EXPECT_EQ(p.LineToRecord(line), line);
        EXPECT_EQ(p.ColumnValue(line, 3), 0);
    }
}

TEST(LineProviderTest, NotifyReachesOnlyTheCurrentClient) {
    Bare p;
    EXPECT_EQ(p.Client(), nullptr);
    p.NotifyClient();  // nothing to refresh
    CountingClient a, b;
    // SetClient replaces the former client: a is told once, b twice, and after nullptr the last
    // call reaches nobody.
    p.SetClient(&a);
    p.NotifyClient();
    p.SetClient(&b);
    p.NotifyClient();
    p.NotifyClient();
    p.SetClient(nullptr);
    p.NotifyClient();
    EXPECT_EQ(a.refreshes, 1);
    EXPECT_EQ(b.refreshes, 2);
}

}  // namespace
