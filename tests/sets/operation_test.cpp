/*
 * Checks the order in which zOperation::Run calls its hooks and how a refusal, an error or the
 * quiet setting changes it. A Recording overrides the hooks and writes a line to its log for most
 * of them, and the installed check functions write to the same log through gLog. Run asks for
 * memory, then disk, then confirmation, and only then does the work, so comparing the log shows
 * both the order and where a run stopped.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/except.h"
#include "sets/operation.h"
#include "tests/support/diag_capture.h"

namespace {

// The checks are plain functions without an object, so they find the log and their answers here.
// These values outlive a test, which is why a test that changes an answer sets it back.
std::vector<std::string>* gLog = nullptr;
bool gMemoryAnswer = true;
bool gDiskAnswer = true;

bool Memory(int32_t want, int32_t minimum, bool quiet) {
    gLog->push_back("memory " + std::to_string(want) + " " + std::to_string(minimum) + (quiet ? " quiet" : ""));
    return gMemoryAnswer;
}
bool Disk(const char* where, int32_t want, int32_t minimum, bool) {
    gLog->push_back(std::string("disk ") + where + " " + std::to_string(want) + " " + std::to_string(minimum));
    return gDiskAnswer;
}
void Alert(const char* message) { gLog->push_back(std::string("alert ") + message); }

class Recording : public zOperation {
public:
    std::vector<std::string> log;
    int32_t memory = 0, disk = 0;
    bool confirm = true, silent = false, raise = false, result = true;

    // The newest Recording takes over gLog, so the checks write to its log even while an older one
    // still exists.
    Recording() {
        gLog = &log;
        SetOperationChecks({Memory, Disk, Alert});
    }
    ~Recording() override { SetOperationChecks({nullptr, nullptr, nullptr}); }
    bool Confirm(bool& s, const zStr& message) override {
        log.push_back(std::string("confirm ") + message.CStr());
        s = silent;
        return confirm;
    }
    bool DoWork() override {
        log.push_back("work");
        if (raise) ReportError(kErrGeneral, "test", 1, "broken");
        return result;
    }
    // The minimum is half the wanted amount, so a need of 1000 is logged as "memory 1000 500".
    void MemoryNeed(int32_t& want, int32_t& minimum) override {
        want = memory;
        minimum = memory / 2;
    }
    void DiskNeed(zStr& where, int32_t& want, int32_t& minimum) override {
        where = "C:\\OUT";
        want = disk;
        minimum = disk;
    }
    void CleanupAfterError() override { log.push_back("cleanup"); }
    void ReportFailure() override {
        zErrorContext* c = zErrorContext::Head();
        log.push_back(std::string("report ") + c->TitleText() + " / " + c->FirstMessageText());
    }
    void CleanupAfterReport() override { log.push_back("after report"); }
};

}  // namespace

TEST(Operation, HooksRunInOrder) {
    Recording op;
    op.memory = 1000;
    op.disk = 5000;
    EXPECT_TRUE(op.Run());
    EXPECT_EQ(op.log, (std::vector<std::string>{"memory 1000 500", "disk C:\\OUT 5000 5000",
                                                "confirm Can't continue with this operation.", "work"}));
}

// The memory check is called even with a need of 0, while a disk need of 0 skips its check. Run
// hands back the false from DoWork.
TEST(Operation, NoNeedsSkipTheDiskCheck) {
    Recording op;
    op.result = false;
    EXPECT_FALSE(op.Run());
    EXPECT_EQ(op.log, (std::vector<std::string>{"memory 0 0", "confirm Can't continue with this operation.", "work"}));
}

TEST(Operation, RefusedChecksNeverStartTheWork) {
    Recording op;
    gMemoryAnswer = false;
    EXPECT_FALSE(op.Run());
    gMemoryAnswer = true;
    op.disk = 10;
    gDiskAnswer = false;
    EXPECT_FALSE(op.Run());
    gDiskAnswer = true;
    for (const std::string& line : op.log) EXPECT_NE(line, "work");
}

TEST(Operation, ConfirmRefusalLogsAndAlertsUnlessSilentOrQuiet) {
    testsupport::DiagCapture diag;
    Recording op;
    // A refusal is written to the diagnostics and shown as an alert, with the alert as the last
    // log entry.
    op.confirm = false;
    EXPECT_FALSE(op.Run());
    EXPECT_EQ(op.log.back(), "alert Can't continue with this operation.");
    EXPECT_NE(diag.Text().find("Can't continue with this operation.\n"), std::string::npos);
    op.log.clear();
    // SetQuiet returns the previous setting, so the first call gives false and the second true. A
    // quiet refusal then ends the log at the confirm line.
    EXPECT_FALSE(op.SetQuiet(true));
    EXPECT_TRUE(op.SetQuiet(true));
    EXPECT_FALSE(op.Run());
    EXPECT_EQ(op.log.back(), "confirm Can't continue with this operation.");
    Recording silent;
    silent.confirm = false;
    // Confirm can ask for silence itself through its first argument, which holds back both the
    // alert and the diagnostic text.
    silent.silent = true;
    testsupport::DiagCapture quietDiag;
    EXPECT_FALSE(silent.Run());
    EXPECT_EQ(quietDiag.Text().find("Can't continue"), std::string::npos);
    EXPECT_EQ(silent.log.back(), "confirm Can't continue with this operation.");
}

TEST(Operation, AnErrorInTheWorkIsReportedOnceAndGivesFalse) {
    Recording op;
    op.raise = true;
    EXPECT_FALSE(op.Run());
    // The checks and the confirmation come before these four entries. The report has to run while
    // the error is still the current one, because ReportFailure reads its title and message from
    // the context.
    std::vector<std::string> tail(op.log.end() - 4, op.log.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"work", "cleanup", "report The operation could not be completed. / broken",
                                              "after report"}));
    Recording quiet;
    quiet.raise = true;
    quiet.SetQuiet(true);
    EXPECT_FALSE(quiet.Run());
    EXPECT_EQ(quiet.log.back(), "after report");
    EXPECT_EQ(std::count(quiet.log.begin(), quiet.log.end(), std::string("cleanup")), 1);
    // Quiet leaves out the report alone; both cleanup hooks still run, the first of them once.
    for (const std::string& line : quiet.log) EXPECT_EQ(line.find("report The"), std::string::npos);
}

TEST(Operation, QuietReachesTheMemoryCheck) {
    Recording op;
    op.SetQuiet(true);
    op.Run();
    EXPECT_EQ(op.log.front(), "memory 0 0 quiet");
}
