/*
 * Gives streams access to disk files while sharing a small pool of OS handles among them. A
 * successful DoOpen puts the file in gList without a handle; the first operation that needs one
 * reaches TakeHandle, which may have FileManagerEvict save another file's position and close its
 * handle. Read-only files also keep their position, size and a block of data in memory, so short
 * reads and seeks can finish without a system call; the other modes ask the OS through Handle.
 * gList must exist before a file is opened, so the start-up step creates it and closes what is
 * left before deleting it.
 */
#include "storage/file.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ostream>

#include "core/diag.h"
#include "core/except.h"
#include "core/modinit.h"
#include "core/stdext.h"
#include "core/str.h"
#include "core/textfile.h"
#include "core/tvgen.h"
#include "platform/crt.h"
#include "platform/dos.h"
#include "storage/alias.h"

namespace {

constexpr const char* kModule = "file";
constexpr int16_t kMaxHandles = 10;
// Larger counts go through _hread and _hwrite. _lread and _lwrite report failure as 0xFFFF
// (65535), so a count passed to them has to stay below that value to be told from an error.
constexpr int32_t kHugeAbove = 65499;
// The block a read-only file reads ahead; smaller reads are served from it.
// A file no larger than kReadAheadFrom is read as asked.
constexpr int32_t kReadAhead = 32768;
constexpr int32_t kReadAheadFrom = 65536;

// The mode is added to this id, so modes 0 to 5 use 2200 to 2205 and the next message starts at
// 2206.
constexpr int16_t kIdModeNames = 2200;
constexpr int16_t kIdReopenFailure = 2206;
constexpr int16_t kIdReseekFailure = 2207;
constexpr int16_t kIdCannotOpen = 2208;
constexpr int16_t kIdBadReopenMode = 2209;
constexpr int16_t kIdCannotWrite = 2210;
constexpr int16_t kIdCannotRead = 2211;
constexpr int16_t kIdCannotSize = 2212;
constexpr int16_t kIdCannotSetSize = 2213;
constexpr int16_t kIdCannotSeek = 2214;
constexpr int16_t kIdCannotTell = 2215;

zNamedDiagChannel gFileIO("File IO");

// One entry for each registered file. A released entry becomes null and waits for reuse;
// gFreeEntries counts those nulls, so a full list needs no search.
zPVec* gList = nullptr;
int16_t gFreeEntries = 0;
// gOpenFiles counts opened files, gHandles just those holding an OS handle now. An evicted file
// stays in the first count and leaves the second.
int16_t gOpenFiles = 0;
int16_t gHandles = 0;
// Where the next eviction sweep resumes, so that sweeps go round the list instead of starting at
// entry 0 each time.
int16_t gCursor = 0;
int16_t gEvictions = 0;

zFile* Entry(int16_t i) { return static_cast<zFile*>(gList->Items()[i]); }

void WriteOpenCount(int16_t count) {
    Diag() << count << (count == 1 ? " file is currently opened.\n" : " files are currently opened.\n");
}

zStr Lower(zStr text) {
    text.ToLower();
    return text;
}

class FileStep : public zAutoInit {
public:
    void Init() override {
        if (gList == nullptr) gList = new zPVec(0, true);
        gFreeEntries = 0;
        gCursor = 0;
    }
    // The shutdown comes first because closing a file looks up its slot in gList.
    void Fini() override {
        FileManagerShutdown();
        delete gList;
        gList = nullptr;
        gFreeEntries = 0;
        gCursor = 0;
        FreeStandardDirectories();
    }
    const char* Name() const override { return "File"; }
    int16_t Priority() const override { return 1004; }
};

FileStep gFileStep;

// These constructors open through OpenReport, so a file that can't be opened raises an error
// instead of yielding a closed stream.
zStream* OpenSpecForText(const zFileSpec& spec, int16_t mode) { return new zFile(spec, mode); }
zStream* OpenPathForText(const zStr& path, int16_t mode) { return new zFile(path, mode); }
zStream* OpenAliasForText(uint16_t aliasId, int16_t mode) { return new zFile(aliasId, mode); }

// Runs during static initialization. It stands after gFileStep because objects in one source file
// are constructed in order, and Register needs the step built.
struct Registration {
    Registration() {
        gFileStep.Register();
        SetTextFileOpeners({OpenSpecForText, OpenPathForText, OpenAliasForText});
    }
} gRegistration;

}  // namespace

zAutoInit& FileAutoInit() { return gFileStep; }

bool FileManagerActive() { return gList != nullptr; }
int16_t FileManagerOpenCount() { return gOpenFiles; }
int16_t FileManagerHandleCount() { return gHandles; }
int16_t FileManagerEvictionCount() { return gEvictions; }

void FileModeName(std::ostream& out, int16_t mode) {
    if (mode >= 0 && mode <= 5) {
        out << GetResString(int16_t(kIdModeNames + mode));
    } else {
        out << "unknown (" << mode << ")";
    }
}

// Reuses the first null entry or appends one. mSlot holds the complement of the index, so that 0
// can mean no slot: index 0 is stored as -1 and index 3 as -4, and ReleaseSlot turns them back.
void FileManagerRegister(zFile& file) {
    int16_t index = -1;
    if (gFreeEntries > 0) {
        for (int16_t i = 0; i < gList->Count(); ++i) {
            if (gList->Items()[i] == nullptr) {
                index = i;
                break;
            }
        }
    }
    if (index >= 0) {
        gList->Items()[index] = &file;
        --gFreeEntries;
    } else {
        index = gList->Count();
        gList->InsertItem(index, &file);
    }
    file.mSecondChance = 0;
    file.mSlot = int16_t(~index);
}

// Second-chance sweep: a file holding a handle is marked when first passed and evicted if still
// marked when met again. Using the file clears the mark. With three unmarked files and the cursor
// at 0, steps 0 to 2 mark all three and step 3 evicts the first.
void FileManagerEvict() {
    int16_t count = gList->Count();
    if (count == 0) return;
    // Differs from the 3.1 platform because a sweep that found no file with a
    // handle went round for ever there: two passes mark and then find.
    for (int32_t step = 0; step <= 2 * int32_t(count); ++step) {
        if (gCursor >= count) gCursor = 0;
        zFile* file = Entry(gCursor);
        if (file != nullptr && file->HasHandle()) {
            if (file->mSecondChance) {
                ++gEvictions;
                --gHandles;
                // Tell has to run before the handle is closed; afterwards it would take a handle
                // again. TakeHandle returns the stream to this position.
                file->mSavedPosition = file->Tell();
                file->mOSPosition = -1;
                if (!file->mOSFile.Close()) AssertFailure(kModule, 864);
                file->mSecondChance = 0;
                return;
            }
            file->mSecondChance = 1;
        }
        ++gCursor;
    }
}

void FileManagerRelease(zFile& file) {
    if (!file.ReleaseSlot()) AssertFailure(kModule, 749);
}

// The file leaves the list before a failed OS close is reported, so that the
// list never keeps a file that may be freed next.
bool zFile::ReleaseSlot() {
    // With mSlot at 0 the index comes out as -1, so releasing a file that is not registered stops
    // at the assertion.
    int16_t index = int16_t(~mSlot);
    if (gList == nullptr || index < 0 || index >= gList->Count() || Entry(index) != this) AssertFailure(kModule, 742);
    bool closed = true;
    if (HasHandle()) {
        --gHandles;
        closed = mOSFile.Close();
    }
    mOSPosition = -1;
    mSecondChance = 0;
    // The entry is emptied, not removed: removal would shift later entries and make the indexes in
    // other files' mSlot wrong.
    gList->Items()[index] = nullptr;
    ++gFreeEntries;
    mSlot = 0;
    return closed;
}

void FileManagerShutdown() {
    if (gList == nullptr) AssertFailure(kModule, 886);
    if (gOpenFiles > 0) Diag() << "File Manager shut down called with " << gOpenFiles << " files left opened.\n";
    // Turns the channel on so that the closes forced below are logged.
    gFileIO.Set(true);
    for (int16_t i = 0; i < gList->Count(); ++i) {
        zFile* file = Entry(i);
        if (file == nullptr) continue;
        // Each close has its own zTry, so a failure in one file does not keep the later ones from
        // being closed.
        zTry([&] { file->Close(); });
        gList->Items()[i] = nullptr;
    }
    if (gOpenFiles > 0) Diag() << "File Manager was unable to close " << gOpenFiles << " files.\n";
}

zFile::zFile()
    : mOpened(0), mDeleteOnClose(0), mMode(0), mSlot(0), mSecondChance(0), mReopenMode(0), mSavedPosition(0) {}

// The delegated constructor sets every field first, because OpenReport tests mOpened and
// mDeleteOnClose. A virtual call made during construction runs zFile's own OpenReport, not an
// override in a derived class.
zFile::zFile(const char* path, int16_t mode) : zFile() { OpenReport(path, mode); }

zFile::zFile(const zStr& path, int16_t mode) : zFile() { OpenReport(path.CStr(), mode); }

zFile::zFile(const zPath& path, int16_t mode) : zFile() { OpenReport(path, mode); }

zFile::zFile(const zFileSpec& spec, int16_t mode) : zFile() { OpenReport(spec, mode); }

zFile::zFile(uint16_t aliasId, int16_t mode) : zFile() { OpenReport(aliasId, mode); }

// Errors are caught and logged here, since one leaving a destructor during unwinding would end the
// program. A derived class's Close override is no longer reached at this point.
zFile::~zFile() {
    if (!mOpened && !mDeleteOnClose) return;
    int16_t code = zTry([&] { Close(); });
    if (code != 0) Diag() << "Error while closing " << LowerName().CStr() << " in its destructor.\n";
}

bool zFile::Open(const zFileSpec& spec, int16_t mode) {
    // Close first: taking the new name before closing made a temporary file
    // delete the new name instead of itself.
    if (mOpened || mDeleteOnClose) Close();
    mSpec = spec;
    return DoOpen(mode, false);
}

// SetPath replaces the path alone, so type and creator codes already in mSpec remain. The overload
// taking a zFileSpec replaces those too.
bool zFile::Open(const zPath& path, int16_t mode) {
    if (mOpened || mDeleteOnClose) Close();
    mSpec.SetPath(path);
    return DoOpen(mode, false);
}

bool zFile::Open(const char* path, int16_t mode) {
    if (mOpened || mDeleteOnClose) Close();
    mSpec.SetPath(path);
    return DoOpen(mode, false);
}

bool zFile::Open(uint16_t aliasId, int16_t mode) {
    if (mOpened || mDeleteOnClose) Close();
    mSpec.SetPathFromAlias(aliasId);
    return DoOpen(mode, false);
}

// The OpenReport overloads differ from Open in passing true to DoOpen, which then raises instead
// of returning false.
bool zFile::OpenReport(const zFileSpec& spec, int16_t mode) {
    if (mOpened || mDeleteOnClose) Close();
    mSpec = spec;
    return DoOpen(mode, true);
}

bool zFile::OpenReport(const zPath& path, int16_t mode) {
    if (mOpened || mDeleteOnClose) Close();
    mSpec.SetPath(path);
    return DoOpen(mode, true);
}

bool zFile::OpenReport(const char* path, int16_t mode) {
    if (mOpened || mDeleteOnClose) Close();
    mSpec.SetPath(path);
    return DoOpen(mode, true);
}

bool zFile::OpenReport(uint16_t aliasId, int16_t mode) {
    if (mOpened || mDeleteOnClose) Close();
    mSpec.SetPathFromAlias(aliasId);
    return DoOpen(mode, true);
}

// Resolves the mode, opens the file once to check or create it, then gives the handle straight
// back and registers the file. mMode keeps the mode asked for, while mReopenMode is what
// TakeHandle uses later.
bool zFile::DoOpen(int16_t mode, bool report) {
    if (gList == nullptr) AssertFailure(kModule, 327);
    Close();
    mMode = mode;
    mDeleteOnClose = 0;
    if (gFileIO.On()) {
        Diag() << "Opening file " << mSpec.FullName().CStr() << " with mode ";
        FileModeName(Diag(), mode);
        Diag() << std::endl;
    }
    int16_t final = mode;
    bool temporary = false;
    // Reduces modes 4 and 5 to one the OS layer takes. Mode 4 becomes 2 for an existing file and 3
    // for a missing one; mode 5 becomes 3 under a new name. Anything higher becomes -1, which ends
    // the loop and fails the open.
    while (final > 3) {
        if (final == kOpenOrCreate) {
            final = FileExists(mSpec, 0) ? kReadWrite : kCreate;
        } else if (final == kTemporary) {
            char name[260] = {};
            // With 0 as the unique number, GetTempFileName also creates the file on disk, so there
            // is something to remove if the open below fails.
            if (GetTempFileName(0, mSpec.Name().CStr(), 0, name) == 0) {
                final = -1;
                break;
            }
            mSpec.SetPath(name);
            mDeleteOnClose = 1;
            temporary = true;
            final = kCreate;
        } else {
            final = -1;
        }
    }
    bool ok = final >= 0 && final <= 3 && mOSFile.Open(mSpec, final);
    if (ok) {
        // A created file must be reopened as read-write: reopening with kCreate would truncate
        // what had been written before an eviction.
        if (mode <= 2) {
            mReopenMode = mode;
        } else if (mode <= 5) {
            mReopenMode = kReadWrite;
        } else {
            ReportErrorId(kErrGeneral, kModule, 230, kIdBadReopenMode);
        }
        ++gOpenFiles;
        // The handle was never counted in gHandles, so it is closed directly. Opening many files
        // therefore uses up none of the 10 handles until they are used.
        mOSFile.Close();
        mOpened = 1;
        FileManagerRegister(*this);
        mSavedPosition = 0;
        mPosition = 0;
        mKnownSize = -1;
        mOSPosition = -1;
        DropBuffer();
    } else if (temporary) {
        // Differs from the 3.1 platform because the created temporary file
        // stayed behind there when it could not be opened.
        mDeleteOnClose = 0;
        dos::remove(mSpec.FullName().CStr());
    }
    if (gFileIO.On()) WriteOpenCount(gOpenFiles);
    if (!ok && report) {
        zStr detail("\n");
        detail += OSErrorText(mOSFile.LastError());
        detail += "\n";
        Fail(kIdCannotOpen, detail);
    }
    return mOpened != 0;
}

// Can be called on a file that is not open, where it merely drops the buffer. The flags are
// cleared before the steps that can fail, so a later Close or the destructor does not repeat them.
void zFile::Close() {
    if (gFileIO.On()) {
        Diag() << "Closing file " << mSpec.FullName().CStr() << std::endl;
        WriteOpenCount(gOpenFiles);
    }
    // The file leaves the list and the count before a failed close is
    // raised, and a temporary file is deleted all the same.
    bool closed = true;
    DropBuffer();
    mBuffer.reset();
    if (mOpened) {
        mOpened = 0;
        --gOpenFiles;
        closed = ReleaseSlot();
    }
    mOpened = 0;
    if (mDeleteOnClose) {
        mDeleteOnClose = 0;
        // The delete follows ReleaseSlot, so the file's own handle is closed by then.
        zStr path = mSpec.FullName();
        zStr reason;
        if (!OSRemoveFile(path.CStr(), reason)) {
            zStr message("Cannot delete file <");
            message += path;
            message += "> (";
            message += reason;
            message += ")";
            Diag() << message.CStr() << std::endl;
            ReportError(kErrGeneral, kModule, 587, message.CStr());
        }
    }
    if (!closed) AssertFailure(kModule, 749);
}

// Called when the file is open but has no handle. At 10 handles one is evicted first, leaving 9,
// and this one makes 10 again.
void zFile::TakeHandle() {
    if (gHandles > kMaxHandles - 1) FileManagerEvict();
    // Differs from the 3.1 platform because a relative name was qualified
    // again there, so a change of directory reopened another file.
    if (!mOSFile.Reopen(mReopenMode)) Fail(kIdReopenFailure, zStr());
    // Counted after the reopen has succeeded, so a failure leaves gHandles right.
    ++gHandles;
    // A new handle stands at byte 0, and the file may have changed size while closed. The seek
    // below needs a handle itself and finds this one open, so it does not come back here. If the
    // saved position is 500 and the file now has 300 bytes, the seek returns false and the reopen
    // fails.
    mOSPosition = 0;
    mKnownSize = -1;
    if (!RawSeek(mSavedPosition, false)) Fail(kIdReseekFailure, zStr());
}

HFILE zFile::OSHandleTaken() {
    if (!mOpened) AssertFailure(kModule, 780);
    mSecondChance = 0;
    if (!mOSFile.IsOpen()) TakeHandle();
    return mOSFile.Handle();
}

// Whoever uses the handle moves it: the OS position becomes the stream's
// again and what was known of the file is asked afresh.
HFILE zFile::Handle() {
    HFILE h = OSHandle();
    if (Buffered()) {
        // The OS pointer can be ahead of the stream: after a 10-byte read at the start of a
        // 100000-byte file it stands at 32768 while mPosition is 10. It is moved back before the
        // caller gets the handle, and the -1 values below make Tell and Size ask the OS.
        if (mPosition >= 0 && mOSPosition != mPosition) _llseek(h, mPosition, 0);
        DropBuffer();
        mPosition = -1;
        mOSPosition = -1;
        mKnownSize = -1;
    }
    return h;
}

// A length of 0 makes every range test on the block fail. The memory stays for the next fill;
// Close frees it.
void zFile::DropBuffer() {
    mBufferStart = 0;
    mBufferLength = 0;
}

// Moves the OS pointer to the stream's position, without a system call if it is there already.
// After a failed seek mOSPosition holds -1, which means unknown.
bool zFile::SyncPosition(HFILE h) {
    if (mOSPosition == mPosition) return true;
    int32_t reached = _llseek(h, mPosition, 0);
    mOSPosition = reached;
    return reached == mPosition;
}

// Copies from the block read ahead, filling it as needed; a request as large
// as the block goes to the OS in one read. -1 when a system call failed.
int32_t zFile::BufferedRead(HFILE h, char* out, int32_t n, bool& smallFailed) {
    int32_t done = 0;
    while (done < n) {
        int32_t pos = mPosition;
        if (pos >= mBufferStart && pos < mBufferStart + mBufferLength) {
            int32_t count = std::min(n - done, mBufferStart + mBufferLength - pos);
            std::memcpy(out + done, mBuffer.get() + (pos - mBufferStart), size_t(count));
            done += count;
            mPosition += count;
            continue;
        }
        int32_t want = n - done;
        // Large requests, and files of up to 65536 bytes, bypass the block and read straight into
        // the caller's memory. This read ends the loop, and its count may be short at the end of
        // the file.
        if (want >= kReadAhead || Size() <= kReadAheadFrom) {
            if (!SyncPosition(h)) return -1;
            int32_t got;
            if (want > kHugeAbove) {
                got = _hread(h, out + done, want);
            } else {
                UINT small = _lread(h, out + done, UINT(want));
                smallFailed = small == 0xFFFF;
                got = smallFailed ? -1 : int32_t(small);
            }
            if (got < 0) {
                mOSPosition = -1;
                return -1;
            }
            mOSPosition += got;
            mPosition += got;
            return done + got;
        }
        if (pos >= Size()) {
            // At the end known: ask again, in case another writer grew it.
            mKnownSize = -1;
            if (pos >= Size()) break;
        }
        // Reading backwards: the block ends where the last one began.
        int32_t start = pos;
        // Example: the block starts at 65536 and 100 bytes are wanted at 65436. They end where the
        // block begins, so the new block starts at 32768 and also holds the data for further
        // backward reads. Any gap between the two makes the block start at pos.
        if (mBufferLength > 0 && pos < mBufferStart && pos + want == mBufferStart)
            start = std::max<int32_t>(0, mBufferStart - kReadAhead);
        if (!mBuffer) mBuffer.reset(new char[kReadAhead]);
        // The old block is given up before its memory is overwritten, so a failed seek or read
        // leaves no range that claims valid data.
        DropBuffer();
        if (mOSPosition != start) {
            mOSPosition = _llseek(h, start, 0);
            if (mOSPosition != start) {
                mOSPosition = -1;
                return -1;
            }
        }
        UINT got = _lread(h, mBuffer.get(), UINT(kReadAhead));
        if (got == 0xFFFF) {
            smallFailed = true;
            mOSPosition = -1;
            return -1;
        }
        mOSPosition += int32_t(got);
        mBufferStart = start;
        mBufferLength = int32_t(got);
        // When the OS returned too little to reach pos, another round would read the same nothing
        // again. Otherwise the loop goes on and copies from the new block.
        if (pos >= start + int32_t(got)) break;
    }
    return done;
}

void zFile::Fail(int16_t stringId, const zStr& detail) {
    zStr message{zStrId(stringId)};
    message += detail;
    Error(message);
}

zStr zFile::Describe() {
    // Differs from the 3.1 platform because naming the file searched PATH
    // and could raise while another error was being reported.
    zStr text("file ");
    char buffer[256];
    // An open file goes by the path recorded at its OS open. Otherwise _fullpath completes the
    // name, and if the result does not fit the buffer the name is used as it stands.
    if (mOpened && mOSFile.Record().szPathName[0] != '\0') {
        text += mOSFile.Record().szPathName;
    } else {
        zStr name = mSpec.FullName();
        text += _fullpath(buffer, name.CStr(), sizeof buffer) != nullptr ? buffer : name.CStr();
    }
    text.ToLower();
    return text;
}

int32_t zFile::RawRead(void* buffer, int32_t n, bool exact) {
    // A read inside the block read ahead.
    if (Ready() && n > 0 && mPosition >= mBufferStart && mBufferStart + mBufferLength - mPosition >= n) {
        mSecondChance = 0;
        std::memcpy(buffer, mBuffer.get() + (mPosition - mBufferStart), size_t(n));
        mPosition += n;
        return n;
    }
    return ReadAsked(buffer, n, exact);
}

// A result below n is an error just when exact is set; otherwise the short count is returned to
// show the end of the file. Even a request for 0 bytes requires an opened file, since the handle
// is taken first.
int32_t zFile::ReadAsked(void* buffer, int32_t n, bool exact) {
    HFILE h = Buffered() ? OSHandle() : Handle();
    if (n <= 0) return 0;
    int32_t result;
    bool smallFailed = false;
    if (Buffered()) {
        // Handle leaves the position unknown, and BufferedRead works from mPosition, so it is
        // asked for here.
        if (mPosition < 0) Tell();
        result = BufferedRead(h, static_cast<char*>(buffer), n, smallFailed);
    } else if (n > kHugeAbove) {
        result = _hread(h, buffer, n);
    } else {
        UINT got = _lread(h, buffer, UINT(n));
        smallFailed = got == 0xFFFF;
        result = smallFailed ? -1 : int32_t(got);
    }
    if (result == -1 || (exact && result < n)) {
        // The error number is taken before the diagnostics, because Tell may make a system call
        // that changes it.
        int16_t error = dos::Errno();
        if (gFileIO.On()) {
            Diag() << "File <" << mSpec.FullName().CStr() << "> Tried to read " << n << " bytes"
                   << " beginning at byte " << Tell() << " actually read " << result << " bytes.\n";
        }
        zStr detail("\n");
        // A short exact read is no OS error, so no system text is added for it.
        if (smallFailed) detail += OSErrorText(error);
        detail += "\n";
        Fail(kIdCannotRead, detail);
    }
    return result;
}

void zFile::Write(const void* buffer, int32_t n) {
    // A DOS write of 0 bytes sets the file's end at the current position, so an empty write must
    // not reach the OS.
    if (n == 0) return;
    HFILE h = Handle();
    int32_t result;
    bool smallFailed = false;
    if (n > kHugeAbove) {
        result = _hwrite(h, buffer, n);
    } else {
        UINT put = _lwrite(h, buffer, UINT(n));
        smallFailed = put == 0xFFFF;
        result = smallFailed ? -1 : int32_t(put);
    }
    // A partial write, as on a full disk, counts as failure too.
    if (result != n) {
        zStr detail("\n");
        detail += OSErrorText(dos::Errno());
        detail += "\n";
        Fail(kIdCannotWrite, detail);
    }
}

// mKnownSize is kept for read-only files alone; the other modes ask the OS each time, so their own
// writes cannot make it stale. Answering from memory still clears mSecondChance, as it is a use of
// the file.
int32_t zFile::Size() {
    if (Ready() && mKnownSize >= 0) {
        mSecondChance = 0;
        return mKnownSize;
    }
    return SizeAsked();
}

int32_t zFile::SizeAsked() {
    if (Buffered()) {
        HFILE h = OSHandle();
        // Tested again because OSHandle may have reopened the file, and the seek in TakeHandle
        // then has already found the size.
        if (mKnownSize >= 0) return mKnownSize;
        int32_t size = filelength(h);
        if (size >= 0) {
            mKnownSize = size;
            return size;
        }
    }
    int32_t size = filelength(Handle());
    if (size == -1) {
        zStr detail("\n");
        detail += OSErrorText(dos::Errno());
        detail += "\n";
        Fail(kIdCannotSize, detail);
    }
    return size;
}

void zFile::SetSize(int32_t size) {
    if (chsize(Handle(), size) == -1) {
        zStr detail("\n");
        detail += OSErrorText(dos::Errno());
        detail += "\n";
        Fail(kIdCannotSetSize, detail);
    }
}

int32_t zFile::Tell() {
    if (Ready() && mPosition >= 0) {
        mSecondChance = 0;
        return mPosition;
    }
    return TellAsked();
}

int32_t zFile::TellAsked() {
    if (Buffered()) {
        HFILE h = OSHandle();
        // Reopening restores the saved position, so it can be known by now. If not, a move of 0
        // bytes from the current place returns it.
        if (mPosition >= 0) return mPosition;
        int32_t position = _llseek(h, 0, 1);
        if (position >= 0) {
            mPosition = mOSPosition = position;
            return position;
        }
    }
    int32_t position = _llseek(Handle(), 0, 1);
    if (position == -1) {
        zStr detail("\n");
        detail += OSErrorText(mOSFile.LastError());
        detail += "\n";
        Fail(kIdCannotTell, detail);
    }
    return position;
}

bool zFile::RawSeek(int32_t position, bool report) {
    // An unknown size of -1 fails this test for any valid position. On success nothing but
    // mPosition moves; the OS pointer follows when BufferedRead needs data. A position equal to
    // the size is accepted.
    if (Ready() && position >= 0 && position <= mKnownSize) {
        mSecondChance = 0;
        mPosition = position;
        return true;
    }
    return SeekAsked(position, report);
}

// Refuses to go past the end: for a 300-byte file a seek to 500 leaves the pointer at 300 and
// returns false, and a negative position leaves it at 0.
bool zFile::SeekAsked(int32_t position, bool report) {
    int32_t size = Size();
    // The file may have grown since its size was remembered, so the size is asked afresh before
    // the position is refused.
    if (Buffered() && position > size) {
        mKnownSize = -1;
        size = Size();
    }
    if (Buffered() && position >= 0 && position <= size) {
        OSHandle();
        mPosition = position;
        return true;
    }
    HFILE h = Handle();
    int32_t reached = _llseek(h, position, 0);
    bool ok;
    if (reached < 0) {
        if (_llseek(h, 0, 0) != 0) AssertFailure("osfwin", 471);
        ok = false;
    } else if (position > size) {
        if (_llseek(h, size, 0) != size) AssertFailure("osfwin", 476);
        ok = false;
    } else {
        ok = reached == position;
    }
    if (!ok && report) {
        zStr detail("\n");
        detail += OSErrorText(dos::Errno());
        detail += "\n";
        Fail(kIdCannotSeek, detail);
    }
    return ok;
}

zStr zFile::LowerName() const { return Lower(mSpec.FullName()); }

zStr zFile::LowerFileName() const { return Lower(mSpec.FileName()); }

bool zFile::SetDateTime(uint32_t dateTime) {
    HFILE h = Handle();
    // The date is in the high 16 bits and the time in the low 16: 0x5A216000 gives date 0x5A21 and
    // time 0x6000.
    return _dos_setftime(h, uint16_t(dateTime >> 16), uint16_t(dateTime & 0xFFFF)) == 0;
}

// mSpec keeps both codes, but the copy handed on has the creator mark cleared, so that this call
// applies the type alone. SetCreatorCode does the reverse.
void zFile::SetTypeCode(const char* code) {
    mSpec.SetTypeCode(code);
    zFileSpec copy(mSpec);
    copy.ClearCreatorCodeSet();
    OSApplyFileCodes(copy);
}

void zFile::SetCreatorCode(const char* code) {
    mSpec.SetCreatorCode(code);
    zFileSpec copy(mSpec);
    copy.ClearTypeCodeSet();
    OSApplyFileCodes(copy);
}

void zFile::SetTypeAndCreatorCodes(const char* type, const char* creator) {
    mSpec.SetTypeCode(type);
    mSpec.SetCreatorCode(creator);
    OSApplyFileCodes(mSpec);
}

// Works on a copy, so the caller's spec is unchanged and no zFile has to be opened.
void zFile::SetTypeCode(const zFileSpec& spec, const char* code) {
    zFileSpec copy(spec);
    copy.SetTypeCode(code);
    copy.ClearCreatorCodeSet();
    OSApplyFileCodes(copy);
}

void zFile::SetCreatorCode(const zFileSpec& spec, const char* code) {
    zFileSpec copy(spec);
    copy.SetCreatorCode(code);
    copy.ClearTypeCodeSet();
    OSApplyFileCodes(copy);
}
