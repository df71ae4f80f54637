// Disk files: a zStream on a file named by a zFileSpec, in one of six open
// modes, and the file manager that lets at most 10 of them hold an OS handle
// at a time (others give theirs back and reopen transparently).
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>

#include "core/stream.h"
#include "storage/filespec.h"
#include "storage/osfwin.h"

class zAutoInit;

class zFile : public zStream {
public:
    static constexpr int16_t kReadOnly = 0;
    static constexpr int16_t kWriteOnly = 1;
    static constexpr int16_t kReadWrite = 2;
    static constexpr int16_t kCreate = 3;        // truncate, create if missing
    static constexpr int16_t kOpenOrCreate = 4;  // create if missing
    static constexpr int16_t kTemporary = 5;     // temp dir, new name, delete on close

    zFile();
    zFile(const char* path, int16_t mode);
    zFile(const zStr& path, int16_t mode);
    zFile(const zPath& path, int16_t mode);
    zFile(const zFileSpec& spec, int16_t mode);
    zFile(uint16_t aliasId, int16_t mode);
    ~zFile() override;

    zStr Describe() override;
    void Write(const void* buffer, int32_t n) override;
    int32_t Tell() override;
    int32_t Size() override;
    void SetSize(int32_t size) override;
    int32_t RawRead(void* buffer, int32_t n, bool exact) override;
    bool RawSeek(int32_t position, bool report) override;

    // False on failure.
    virtual bool Open(const zFileSpec& spec, int16_t mode);
    virtual bool Open(const zPath& path, int16_t mode);
    virtual bool Open(const char* path, int16_t mode);
    virtual bool Open(uint16_t aliasId, int16_t mode);
    // A failure raises "Couldn't open {name}.".
    virtual bool OpenReport(const zFileSpec& spec, int16_t mode);
    virtual bool OpenReport(const zPath& path, int16_t mode);
    virtual bool OpenReport(const char* path, int16_t mode);
    virtual bool OpenReport(uint16_t aliasId, int16_t mode);
    virtual void Close();
    bool Open(const zStr& path, int16_t mode) { return Open(path.CStr(), mode); }
    bool OpenReport(const zStr& path, int16_t mode) { return OpenReport(path.CStr(), mode); }

    // The OS handle, taken again when the file has none. Its position is the
    // stream's; what was read ahead is dropped.
    HFILE Handle();
    void GetSpec(zFileSpec& out) const { out = mSpec; }
    const zFileSpec& Spec() const { return mSpec; }
    zStr LowerName() const;
    zStr LowerFileName() const;
    bool IsWritableMode() const { return mMode >= 1 && mMode <= 5; }
    bool SetDateTime(uint32_t dateTime);
    void SetTypeCode(const char* code);
    void SetCreatorCode(const char* code);
    void SetTypeAndCreatorCodes(const char* type, const char* creator);
    static void SetTypeCode(const zFileSpec& spec, const char* code);
    static void SetCreatorCode(const zFileSpec& spec, const char* code);

    bool IsOpened() const { return mOpened != 0; }
    bool HasHandle() const { return mOSFile.IsOpen(); }
    int16_t Mode() const { return mMode; }
    int16_t ReopenMode() const { return mReopenMode; }

private:
    friend void FileManagerEvict();
    friend void FileManagerRelease(zFile& file);
    friend void FileManagerRegister(zFile& file);
    friend void FileManagerShutdown();

    bool DoOpen(int16_t mode, bool report);
    bool ReleaseSlot();
    void TakeHandle();
    // The OS handle as the file left it; a read-only file's position stays
    // the stream's.
    HFILE OSHandle() {
        if (mOpened && mOSFile.IsOpen()) {
            mSecondChance = 0;
            return mOSFile.Handle();
        }
        return OSHandleTaken();
    }
    [[gnu::noinline]] HFILE OSHandleTaken();
    // A read-only file keeps its size, its position and a block read ahead.
    bool Buffered() const { return mMode == kReadOnly && mOpened; }
    // A read-only file that holds its handle: what it knows needs no system call.
    bool Ready() const { return mMode == kReadOnly && mOpened && mOSFile.IsOpen(); }
    void DropBuffer();
    // The stream operations past what a read-only file already knows (kept
    // out of line so that the short paths stay short).
    [[gnu::noinline]] int32_t TellAsked();
    [[gnu::noinline]] int32_t SizeAsked();
    [[gnu::noinline]] bool SeekAsked(int32_t position, bool report);
    [[gnu::noinline]] int32_t ReadAsked(void* buffer, int32_t n, bool exact);
    bool SyncPosition(HFILE h);
    int32_t BufferedRead(HFILE h, char* out, int32_t n, bool& smallFailed);
    [[noreturn]] void Fail(int16_t stringId, const zStr& detail);

    zFileSpec mSpec;
    uint8_t mOpened;
    uint8_t mDeleteOnClose;
    int16_t mMode;
    int16_t mSlot;
    uint8_t mSecondChance;
    zOSFile mOSFile;
    int16_t mReopenMode;
    int32_t mSavedPosition;
    // Read-only state: the stream's position, the size (-1 unknown), where
    // the OS handle stands (-1 unknown) and the block read ahead.
    int32_t mPosition = 0;
    int32_t mKnownSize = -1;
    int32_t mOSPosition = -1;
    int32_t mBufferStart = 0;
    int32_t mBufferLength = 0;
    std::unique_ptr<char[]> mBuffer;
};

// Writes the name of an open mode.
void FileModeName(std::ostream& out, int16_t mode);

// The file manager.
void FileManagerRegister(zFile& file);
void FileManagerRelease(zFile& file);
void FileManagerEvict();
void FileManagerShutdown();
bool FileManagerActive();
int16_t FileManagerOpenCount();
int16_t FileManagerHandleCount();
int16_t FileManagerEvictionCount();
// The "File" start-up step (priority 1004).
zAutoInit& FileAutoInit();
