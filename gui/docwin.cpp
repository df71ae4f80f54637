/*
 * Joins a framework window and a stored document in one object that opens, saves, copies and
 * reverts through zCellFile. Opening reads the document before the window is created, so a failed
 * read shows no window. Save() turns to SaveAs() when there is no file to write back to, and
 * SaveAs() and SaveACopy() both end in WriteCopy(). Errors raised while reading or writing are
 * shown where they are caught, and the caller gets false. Each window also takes a cascade number
 * from a shared set, which places it on the screen.
 */
#include "gui/docwin.h"

#include <cstring>
#include <memory>
#include <ostream>
#include <set>

#include "core/diag.h"
#include "core/except.h"
#include "core/modinit.h"
#include "core/parm.h"
#include "core/recset.h"
#include "core/stdext.h"
#include "gui/filedlg.h"
#include "gui/muiwin.h"
#include "gui/progress.h"
#include "gui/sizechk.h"
#include "storage/cell.h"
#include "storage/filespec.h"
#include "storage/osfwin.h"

namespace {

// The first six name the running action in an error context; the two read-only ones are texts of
// questions to the user.
constexpr int16_t kIdOpening = 20200;
constexpr int16_t kIdReading = 20201;
constexpr int16_t kIdSaving = 20202;
constexpr int16_t kIdCreating = 20203;
constexpr int16_t kIdReverting = 20204;
constexpr int16_t kIdMaking = 20205;
constexpr int16_t kIdReadOnlyOpen = 20206;
constexpr int16_t kIdReadOnlySave = 20207;

constexpr DWORD kDocWindowStyle = 0x54CF0000;  // child, visible, clip siblings, caption, system menu, frame, boxes
constexpr int16_t kCascadeSteps = 8;
constexpr int16_t kAccessExists = 0;
constexpr int16_t kAccessWrite = 2;
constexpr int16_t kAccessReadWrite = 3;

// The numbers in use until the program hands in its own set.
using OwnNumbers = zPlainRecordSet;

OwnNumbers gOwnNumbers;
zRecordSet* gNumbers = nullptr;
// Only goes up, so a title number is not given out again when its window closes, unlike a cascade
// number.
uint16_t gTitleCount = 0;

zStr Lower(zStr text) {
    text.ToLower();
    return text;
}

// Builds progress text: "Saving file" and a.hvb give Saving file "a.hvb"...
zStr Quoted(const char* before, const zStr& name) {
    zStr text(before);
    text += " \"";
    text += name;
    text += "\"...";
    return text;
}

}  // namespace

// Keeps only the pointer, so the set must outlive its use here; null brings back the built-in one.
// Numbers already handed out are not carried over, so call this before the first window is made.
void SetDocWindowNumberSet(zRecordSet* set) { gNumbers = set; }

zRecordSet& DocWindowNumbers() { return gNumbers != nullptr ? *gNumbers : gOwnNumbers; }

uint16_t DocWindowTitleCount() { return gTitleCount; }

zDocWindow::zDocWindow() : zWindow("untitled", true), zDoc(nullptr, zStr("doc window")), mHasFile(0), mNumber(0), mMoves(-1) {
    Attr.Style = kDocWindowStyle;
    int16_t offset = kDefaultOffset;
    ParmShort("docWinOffset", offset);
    zRecordSet& numbers = DocWindowNumbers();
    // Takes the lowest free number, so a place that was given back is filled before the cascade
    // grows.
    int32_t n = 0;
    while (numbers.RecordsContain(n)) ++n;
    // The place repeats after eight windows: with an offset of 20, number 9 gives 9 % 8 = 1, a
    // step of 20 and the position 70, 35.
    int32_t step = int32_t(offset) * (n % kCascadeSteps);
    Attr.X = int16_t(step + 50);
    Attr.Y = int16_t(step + 15);
    Attr.W = 200;
    Attr.H = 100;
    mNumber = int16_t(n);
    numbers.RecordsAdd(n);
    ++gTitleCount;
    zStr title("List");
    title += gTitleCount;
    zWin::SetText(title);
}

zDocWindow::~zDocWindow() { ReleaseNumber(); }

void zDocWindow::ReleaseNumber() {
    zRecordSet& numbers = DocWindowNumbers();
    if (numbers.RecordsContain(mNumber)) numbers.RecordsRemove(mNumber);
}

zStr zDocWindow::Title() { return zWin::GetTextStr(); }

bool zDocWindow::Display() {
    zWaitCursor wait;
    zErrorContext context(kIdMaking);
    // The two flags tell three ends apart: a window on show, an object already deleted by the
    // library, and a live object whose making raised an error. Only the last goes to
    // ShutDownWindow(); once gone is set, no member may be touched.
    bool made = false;
    bool gone = false;
    zTry(
        [&] {
            if (zWin::Create() == nullptr) {
                gone = true;  // the class library deleted the object
                return;
            }
            ShowWindow(HWindow, SW_SHOW);
            made = true;
        },
        [&](int16_t) {
            // Destroying a half-made window may raise an error as well; the inner zTry makes sure
            // that ShowErrorContext() is still reached.
            zTry([&] { Destroy(); });
            ShowErrorContext();
        });
    if (made) return true;
    // Differs from the original because a window whose making failed stayed
    // as an object without a window, holding its cascade number.
    if (!gone) ShutDownWindow();
    return false;
}

bool zDocWindow::OpenFromDialog() {
    zStr path;
    // Differs from the original because a window was deleted only when the
    // dialog was cancelled; a failed read left it, hidden, with its number.
    if (!OpenFileDialog(path) || !OpenFile(zFileSpec(path), false)) {
        delete this;
        return false;
    }
    return true;
}

bool zDocWindow::OpenFile(const zFileSpec& spec, bool readOnly) {
    zWaitCursor wait;
    int16_t mode = zFile::kReadOnly;
    if (!readOnly) {
        // A file that cannot be written is opened only after the user agrees. The mode then stays
        // read-only, but readOnly is still false, so the file is attached to the document below.
        if (FileExists(spec, kAccessWrite)) {
            mode = zFile::kReadWrite;
        } else if (!AskOkCancel(zStr(zStrId(kIdReadOnlyOpen)), true)) {
            return false;
        }
    }
    std::unique_ptr<zCellFile> file;
    bool read = false;
    {
        zErrorContext opening(kIdOpening);
        // The handler shows the error and leaves file null, which is how the next line knows that
        // opening failed.
        zTry([&] { file = std::make_unique<zCellFile>(spec, mode); }, [](int16_t) { ShowErrorContext(); });
        if (file == nullptr) return false;
        zErrorContext reading(kIdReading);
        zTry(
            [&] {
                zStr noun;
                FileNoun(noun, false);
                zStr prompt("Reading ");
                prompt += noun;
                zWaitProgress progress(Quoted(prompt.CStr(), file->LowerName()));
                zDoc::Read(*file);
                read = true;
            },
            [](int16_t) { ShowErrorContext(); });
    }
    if (!read) return false;
    if (readOnly) {
        // The file is closed once read and mHasFile stays 0, so a later Save() asks for a new name
        // instead of writing back.
        file.reset();
    } else {
        // The name is fetched before SetFile() takes ownership, because the file object may not
        // live past that call.
        zStr title = file->LowerName();
        SetFile(file.release());
        mHasFile = 1;
        zWin::SetText(title);
    }
    return Display();
}

void zDocWindow::CmClose(TMessage&) { Alert(zStr("Sorry, please use the window's close box."), 0); }

void zDocWindow::CmSave(TMessage&) { Save(); }

void zDocWindow::CmSaveAs(TMessage&) { SaveAs(); }

void zDocWindow::CmSaveACopy(TMessage&) { SaveACopy(); }

void zDocWindow::CmRevert(TMessage&) { Revert(); }

void zDocWindow::CountMove() {
    // mMoves starts at -1, so the first move message only brings it to 0 and the number is kept.
    // From the second on the number is given back, which frees the starting place for a new
    // window.
    if (mMoves >= 0) ReleaseNumber();
    // Stops at the top of the range, since a wrap to a negative value would look like a window not
    // yet moved.
    if (mMoves < INT16_MAX) ++mMoves;
}

void zDocWindow::WMMove(TMessage& msg) {
    CountMove();
    zWindow::WMMove(msg);
}

// The save question comes first, and a cancel there skips the base check. The zWin:: prefix is
// needed: CanCreate() of this class calls this method, so a plain call would recurse without end.
bool zDocWindow::CanCloseWindow() { return AskSaveChanges() && zWin::CanCreate(); }

bool zDocWindow::CanCreate() { return CanCloseWindow(); }

// Differs from the original because the close check of the class library
// was not answered, so a changed document closed without the question.
BOOL zDocWindow::CanClose() { return CanCloseWindow() ? TRUE : FALSE; }

bool zDocWindow::AskSaveChanges() {
    if (!IsChanged()) return true;
    zStr question("Save changes to ");
    question += Title();
    question += " before closing?";
    // Answer 2 saves, 1 drops the changes and anything else cancels. After 2 the close goes on
    // only if Save() succeeded, so a cancelled file dialog or a full disk keeps the window open.
    switch (AskCancelNoYes(question, int16_t(2))) {
        case 2: return Save();
        case 1: return true;
        default: return false;
    }
}

int32_t zDocWindow::SpaceNeeded() {
    // Added in 64 bits so that the margin cannot overflow a total near INT32_MAX; the result is
    // then held at that limit.
    int64_t total = int64_t(zDoc::Root()->SpaceTotal()) + kSaveMargin;
    return total > INT32_MAX ? INT32_MAX : int32_t(total);
}

bool zDocWindow::Save() {
    bool forced = ShiftKeyDown() || ParmPresent("forceAllWrites");
    zCellFile* file = File();
    if (!mHasFile || file == nullptr) return SaveAs();
    // A copy is needed, because SetFile() below may delete the file object it came from.
    zFileSpec spec = file->Spec();
    // Failing this test means one of two things: the file exists but cannot be both read and
    // written, which leads to a question and SaveAs(), or it has vanished and is created again.
    if (!FileExists(spec, kAccessReadWrite)) {
        if (FileExists(spec, kAccessExists)) {
            zStr text(zStrId{kIdReadOnlySave});
            zStr name = Lower(spec.FullName());
            name.Quote();
            text.ReplaceAll("{name}", name);
            // The string holds the message and the button labels, parted by '|', and must contain
            // that bar. Answer 0 goes on to SaveAs(); any other gives up the save.
            const char* bar = std::strchr(text.CStr(), '|');
            zStr message(text.CStr(), uint16_t(bar - text.CStr()));
            // Differs from the original because the buttons were shown by a
            // message that gave no answer.
            if (AskButtons(message, zStr(bar + 1)) != 0) return false;
            return SaveAs();
        }
        // A newly created file holds nothing of the document yet, so the write is forced, as it is
        // in WriteCopy().
        forced = true;
        bool made = false;
        zErrorContext creating(kIdCreating);
        zTry(
            [&] {
                SetFile(new zCellFile(spec, zFile::kCreate));
                made = true;
            },
            [](int16_t) { ShowErrorContext(); });
        if (!made) return false;
        // The earlier pointer may be dead after SetFile(), so it is fetched again; null means that
        // the file was not kept.
        file = File();
        if (file == nullptr) return SaveAs();
    }
    int32_t need = SpaceNeeded();
    if (!CheckDiskSpace(spec.FullName().CStr(), need, need)) return false;
    zWaitCursor wait;
    zErrorContext saving(kIdSaving);
    bool saved = false;
    zTry(
        [&] {
            if (forced) Diag() << "Forced write of " << Title().CStr() << "\n.";
            zWaitProgress progress(Quoted("Saving file", Title()));
            zDoc::Write(*file, forced);
            saved = true;
        },
        [](int16_t) { ShowErrorContext(); });
    return saved;
}

// Creates the file at path and writes the whole document into it. With keep, that file then
// becomes the document's own and gives the window its title; without it, the document stays tied
// to the file it had.
bool zDocWindow::WriteCopy(const zStr& path, const zStr& shownName, bool keep) {
    zWaitCursor wait;
    zErrorContext creating(kIdCreating);
    bool written = false;
    zStr lowerPath;
    zTry(
        [&] {
            // A local object, so the new file is closed when this block ends and before it is
            // opened again for reading and writing below.
            zCellFile file(path, zFile::kCreate);
            lowerPath = file.LowerName();
            zErrorContext saving(kIdSaving);
            zTry(
                [&] {
                    zWaitProgress progress(Quoted("Saving file", shownName.LengthConst() != 0 ? shownName : lowerPath));
                    zDoc::Write(file, true);
                    written = true;
                },
                [](int16_t) { ShowErrorContext(); });
        },
        [](int16_t) { ShowErrorContext(); });
    if (!written || !keep) return written;
    bool reopened = false;
    zTry(
        [&] {
            // If opening fails, SetFile() is not reached and the document keeps its former file,
            // though the copy has been written. The caller still gets false.
            SetFile(new zCellFile(path, zFile::kReadWrite));
            reopened = true;
        },
        [](int16_t) { ShowErrorContext(); });
    if (!reopened) return false;
    mHasFile = 1;
    zWin::SetText(lowerPath);
    return true;
}

bool zDocWindow::SaveAs() {
    zStr path;
    zStr name;
    // When the root supplies a name, the dialog starts with it and the extension "hvb"; otherwise
    // it starts with an empty path.
    if (ForwardToRoot(&name)) {
        path = name;
        path.SetExtension(zStr("hvb"));
    }
    if (!SaveFileDialog(path)) return false;
    int32_t need = SpaceNeeded();
    // Checked only now, because the disk is not known until the user has chosen a path.
    if (!CheckDiskSpace(path.CStr(), need, need)) return false;
    return WriteCopy(path, zStr(""), true);
}

bool zDocWindow::SaveACopy() {
    int32_t need = SpaceNeeded();
    zCellFile* file = File();
    // Differs from the original because a document without a file had the
    // disk of a file it does not have checked.
    if (mHasFile && file != nullptr && !CheckDiskSpace(file->Spec().FullName().CStr(), need, need)) return false;
    zStr path;
    zStr name;
    if (ForwardToRoot(&name)) {
        path = name;
        path.SetExtension(zStr("hvb"));
    }
    if (!SaveFileDialog(path)) return false;
    // The chosen path may lie on another disk than the document's own file, so the space is
    // checked for it as well.
    if (!CheckDiskSpace(path.CStr(), need, need)) return false;
    return WriteCopy(path, Title(), false);
}

bool zDocWindow::Revert() {
    zCellFile* file = File();
    if (!mHasFile || file == nullptr) return false;
    if (!AskNoYesDefaultYes(zStr("Revert to last saved version of this file?"))) return false;
    zWaitCursor wait;
    zErrorContext reverting(kIdReverting);
    bool read = false;
    zTry(
        [&] {
            zWaitProgress progress(Quoted("Reading file", file->LowerName()));
            // Reads over the document in memory, which is why the user is asked first. The window
            // itself stays, so it has to be invalidated afterwards to show the old contents.
            zDoc::Read(*file);
            read = true;
        },
        [](int16_t) { ShowErrorContext(); });
    if (!read) return false;
    zWin::Invalidate(false);
    return true;
}

bool zDocWindow::IsChanged() { return zDoc::FChanged(); }

// A changed document without a file gives false here, although IsChanged() is true and closing
// still asks.
bool zDocWindow::NeedsSaving() { return mHasFile && IsChanged(); }

// This and the next two do nothing, so a plain window adds no content and no space of its own.
void zDocWindow::ReadDocument(zCellFile&) {}

void zDocWindow::WriteDocument(zCellFile&) {}

void zDocWindow::DocumentSpace(int32_t&, int32_t&) {}

void zDocWindow::FileNoun(zStr& out, bool plural) { out = plural ? "files" : "file"; }

bool zDocWindow::DocumentName(zStr& out) {
    zWin::GetText(out);
    return true;
}

// Takes ownership, and with nowhere to keep the file it deletes it at once. File() matches this by
// returning null, which sends Save() to SaveAs(). A version that keeps the file has to change both
// together.
void zDocWindow::SetFile(zCellFile* file) { delete file; }

zCellFile* zDocWindow::File() { return nullptr; }

DEFINE_RESPONSE_TABLE(zDocWindow, zWindow)
    RESPONSE(CM_FIRST + 1004, &zDocWindow::CmClose),
    RESPONSE(CM_FIRST + 1005, &zDocWindow::CmSave),
    RESPONSE(CM_FIRST + 1006, &zDocWindow::CmSaveAs),
    RESPONSE(CM_FIRST + 1007, &zDocWindow::CmSaveACopy),
    RESPONSE(CM_FIRST + 1008, &zDocWindow::CmRevert),
    RESPONSE(WM_FIRST + WM_MOVE, &zDocWindow::WMMove),
END_RESPONSE_TABLE
