// Install paths from "qv.ini" and the directory picker driven like a user.
#include "store/instpath.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/controls.h"
#include "platform/crt.h"
#include "platform/dialog.h"
#include "platform/dos.h"
#include "platform/network.h"
#include "platform/profile.h"
#include "platform/testing.h"
#include "storage/filespec.h"
#include "storage/osfwin.h"
#include "tests/support/drive_fixture.h"

namespace {

// Covers two things: reading the install paths from "qv.ini" with their caching, and the directory
// picker dialog. The path tests write profile keys and compare what GetCDPath and GetInstallPath
// return before and after a change. The picker tests hand a list of steps to Drive, which plays
// them inside the running dialog, and then call ChooseDirectory or RunDirPicker, which block until
// OK is pressed or the platform ends the dialog. Steps copy list contents into locals, and the
// checks on them follow after the dialog has closed.
class InstallPaths : public testsupport::DriveFixture {
protected:
    void SetUp() override {
        DriveFixture::SetUp();
        // The paths are cached for the whole process, so values read by an earlier test would
        // otherwise still be returned.
        ForgetInstallPathsForTest();
    }
    static void Put(const char* key, const std::string& value) {
        ASSERT_TRUE(WritePrivateProfileString("Parameters", key, value.c_str(), "qv.ini"));
    }
};

TEST_F(InstallPaths, MissingFileOrKeysGiveEmptyCdPathAndTheProgramDirectory) {
    EXPECT_STREQ(GetCDPath().CStr(), "");
    // DirWithDrive can end in a backslash while the install path does not, so the loop below
    // strips it before comparing.
    std::string program = StandardDirectory(0)->DirWithDrive().CStr();
    while (!program.empty() && program.back() == '\\') program.pop_back();
    ASSERT_FALSE(program.empty());
    EXPECT_STREQ(GetInstallPath().CStr(), program.c_str());
    // A key that is present but empty counts as missing and gives the program's directory too.
    Put("ArboletaPath", "");
    EXPECT_STREQ(GetInstallPath().CStr(), program.c_str());
}

TEST_F(InstallPaths, ValuesAreReadOnceAndKept) {
    Put("CDPath", "D:\\QV");
    Put("ArboletaPath", "C:\\ARBOLETA");
    EXPECT_STREQ(GetCDPath().CStr(), "D:\\QV");
    EXPECT_STREQ(GetInstallPath().CStr(), "C:\\ARBOLETA");
    Put("CDPath", "E:\\OTHER");
    Put("ArboletaPath", "C:\\OTHER");
    EXPECT_STREQ(GetCDPath().CStr(), "D:\\QV");
    EXPECT_STREQ(GetInstallPath().CStr(), "C:\\ARBOLETA");
}

TEST_F(InstallPaths, AnEmptyValueIsReadAgainAtTheNextUse) {
    // An empty result is not cached, so a value written later is still picked up; compare the
    // non-empty values above, which stay.
    EXPECT_STREQ(GetCDPath().CStr(), "");
    Put("CDPath", "D:\\LATER");
    EXPECT_STREQ(GetCDPath().CStr(), "D:\\LATER");
}

TEST_F(InstallPaths, OverLongValuesAreCutToTheirBuffers) {
    // 3 + 150 = 153 characters are cut to 99 and 3 + 250 = 253 to 199, which leaves one place for
    // the ending NUL in buffers of 100 and 200.
    std::string cd = "D:\\" + std::string(150, 'C');
    std::string inst = "C:\\" + std::string(250, 'I');
    Put("CDPath", cd);
    Put("ArboletaPath", inst);
    EXPECT_EQ(std::string(GetCDPath().CStr()), cd.substr(0, 99));
    EXPECT_EQ(std::string(GetInstallPath().CStr()), inst.substr(0, 199));
}

// The picker, driven through the modal-idle hook.
class Picker : public testsupport::DriveFixture {
protected:
    using Step = std::function<void(HWND)>;
    void SetUp() override {
        DriveFixture::SetUp();
        // Parents stand before their children because mkdir makes one level at a time.
        for (const char* d : {"/c/WINDOWS", "/c/WINDOWS/SYSTEM", "/c/APPS", "/c/APPS/DEEP", "/d/QV"})
            ::mkdir((base_ + d).c_str(), 0777);
        // A plain file in the root, which the directory list must leave out.
        Touch(c_ + "/README.TXT");
    }
    void TearDown() override {
        ptest::ClearModalIdle();
        DriveFixture::TearDown();
    }
    // Runs the steps, one per idle moment of the dialog, then presses OK.
    void Drive(std::vector<Step> steps, bool pressOk = true) {
        // The counter outlives this function and is shared by copies of the hook, so it is held by
        // a shared pointer instead of a local.
        auto index = std::make_shared<size_t>(0);
        ptest::OnModalIdle([this, steps, index, pressOk](HWND dlg) {
            dialog_ = dlg;
            if (*index < steps.size()) {
                // One step per idle moment: returning false asks for another call, and by then the
                // dialog has handled the input this step caused. A step can therefore read the
                // result of the one before it.
                steps[(*index)++](dlg);
                return false;
            }
            if (pressOk) ptest::ClickWindow(GetDlgItem(dlg, IDOK));
            return true;
        });
    }
    // Reads the lines of the list box, or of the drive combo when combo is set. The text messages
    // carry no buffer length, so lines have to fit in 256 bytes.
    static std::vector<std::string> Lines(HWND dlg, int16_t id, bool combo = false) {
        std::vector<std::string> out;
        LRESULT n = SendDlgItemMessage(dlg, id, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0);
        for (int16_t i = 0; i < n; ++i) {
            char buf[256] = {};
            SendDlgItemMessage(dlg, id, combo ? CB_GETLBTEXT : LB_GETTEXT, WPARAM(i), LPARAM(buf));
            out.push_back(buf);
        }
        return out;
    }
    static DWORD Data(HWND dlg, int16_t id, int16_t index, bool combo = false) {
        return DWORD(SendDlgItemMessage(dlg, id, combo ? CB_GETITEMDATA : LB_GETITEMDATA, WPARAM(index), 0));
    }
    static int16_t Selected(HWND dlg, int16_t id, bool combo = false) {
        return int16_t(SendDlgItemMessage(dlg, id, combo ? CB_GETCURSEL : LB_GETCURSEL, 0, 0));
    }
    static void DoubleClickLine(HWND dlg, int16_t index) {
        HWND list = GetDlgItem(dlg, 101);
        RECT r{};
        SendMessage(list, LB_GETITEMRECT, WPARAM(index), LPARAM(&r));
        // Aims 30 pixels in from the left and halfway down the line. The item rectangle is in the
        // list's client coordinates and the mouse needs screen ones, hence the conversion.
        POINT p = ptest::ClientPointOnScreen(list, int16_t(r.left + 30), int16_t((r.top + r.bottom) / 2));
        ptest::DoubleClick(int16_t(p.x), int16_t(p.y));
    }
    static void ChooseDrive(HWND dlg, char letter) {
        HWND combo = GetDlgItem(dlg, 100);
        char name[3] = {letter, ':', '\0'};
        // Matches by prefix, so "d:" finds the line "d:  "; -1 starts the search at the top.
        SendMessage(combo, CB_SELECTSTRING, WPARAM(-1), LPARAM(name));
        // Selecting by message sends no change notice to the dialog, so it is sent by hand, with
        // the notification code in the high word.
        SendMessage(dlg, WM_COMMAND, 100, LPARAM(MAKELONG(0, CBN_SELCHANGE)));
    }
    HWND dialog_ = nullptr;
};

TEST_F(Picker, OpensAtTheRootOfCWithDriveCSelected) {
    // Starts on another drive and with a useless specification, to show that neither decides where
    // the picker opens.
    ChangeCurrentDir("D:\\QV");
    std::vector<std::string> drives, dirs;
    DWORD cData = 0, dData = 0, eData = 0, rootData = 0, appsData = 0;
    int16_t driveSel = -1, dirSel = -1;
    Drive({[&](HWND dlg) {
        drives = Lines(dlg, 100, true);
        dirs = Lines(dlg, 101);
        cData = Data(dlg, 100, 0, true);
        dData = Data(dlg, 100, 1, true);
        eData = Data(dlg, 100, 2, true);
        rootData = Data(dlg, 101, 0);
        appsData = Data(dlg, 101, 1);
        driveSel = Selected(dlg, 100, true);
        dirSel = Selected(dlg, 101);
    }});
    zFileSpec spec("X:\\NOWHERE\\");
    EXPECT_TRUE(ChooseDirectory(spec));
    // The drive table may add the program's own drive after these.
    ASSERT_GE(drives.size(), 3u);
    drives.resize(3);
    EXPECT_EQ(drives, (std::vector<std::string>{"c:  ", "d:  ", "e:  "}));
    // The low word is the drive counted from zero, 2 for C:. The high word differs with the kind
    // of drive: D:, a CD-ROM, has 5.
    EXPECT_EQ(cData, DWORD(MAKELONG(2, 3)));
    EXPECT_EQ(dData, DWORD(MAKELONG(3, 5)));
    EXPECT_EQ(eData, DWORD(MAKELONG(4, 2)));
    EXPECT_EQ(driveSel, 0);
    // Sub-directories only, without the dot entries, in name order.
    EXPECT_EQ(dirs, (std::vector<std::string>{"c:\\", "apps", "windows"}));
    // The high word tells a line's place relative to the current directory: 12 for the current
    // one, 10 for one below it and, as the walk test shows, 11 for one above.
    EXPECT_EQ(rootData, DWORD(MAKELONG(0, 12)));
    EXPECT_EQ(appsData, DWORD(MAKELONG(1, 10)));
    EXPECT_EQ(dirSel, 0);
    EXPECT_STREQ(spec.FullName().CStr(), "c:\\");
}

TEST_F(Picker, DoubleClicksWalkDownAndBackUp) {
    std::vector<std::vector<std::string>> seen;
    std::vector<DWORD> systemData;
    auto record = [&](HWND dlg) { seen.push_back(Lines(dlg, 101)); };
    Drive({[&](HWND dlg) { DoubleClickLine(dlg, 2); },  // windows
           [&](HWND dlg) {
               record(dlg);
               DoubleClickLine(dlg, 2);  // system
           },
           [&](HWND dlg) {
               record(dlg);
               for (int16_t i = 0; i < 3; ++i) systemData.push_back(Data(dlg, 101, i));
               DoubleClickLine(dlg, 2);  // the current directory: nothing
           },
           [&](HWND dlg) {
               record(dlg);
               DoubleClickLine(dlg, 0);  // the root
           },
           [&](HWND dlg) {
               record(dlg);
               DoubleClickLine(dlg, 2);
           },
           [&](HWND dlg) { DoubleClickLine(dlg, 2); },
           [&](HWND dlg) { DoubleClickLine(dlg, 1); },  // windows, above system
           [&](HWND dlg) { record(dlg); }});
    zFileSpec spec;
    EXPECT_TRUE(ChooseDirectory(spec));
    using V = std::vector<std::string>;
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[0], (V{"c:\\", "windows", "system"}));
    // The same three lines as before entering system, since it has no sub-directories. The item
    // data shows the move: system now carries 12, and the root and windows carry 11.
    EXPECT_EQ(seen[1], (V{"c:\\", "windows", "system"}));
    EXPECT_EQ(systemData, (std::vector<DWORD>{DWORD(MAKELONG(0, 11)), DWORD(MAKELONG(1, 11)), DWORD(MAKELONG(2, 12))}));
    EXPECT_EQ(seen[2], seen[1]);
    EXPECT_EQ(seen[3], (V{"c:\\", "apps", "windows"}));
    EXPECT_EQ(seen[4], (V{"c:\\", "windows", "system"}));
    EXPECT_STREQ(spec.FullName().CStr(), "C:\\WINDOWS\\");
    // The process stays in the directory reached.
    char cwd[128];
    // The picker walks by changing the process's current directory, and OK does not change it
    // back.
    ASSERT_NE(dos::getcwd(cwd, int16_t(sizeof cwd)), nullptr);
    EXPECT_STREQ(cwd, "C:\\WINDOWS");
}

TEST_F(Picker, ChoosingADriveListsItsCurrentDirectory) {
    // Each DOS drive remembers its own current directory, so choosing D: later lands in QV instead
    // of the root.
    ChangeCurrentDir("D:\\QV");
    std::vector<std::string> dirs;
    Drive({[&](HWND dlg) { ChooseDrive(dlg, 'd'); }, [&](HWND dlg) { dirs = Lines(dlg, 101); }});
    zFileSpec spec;
    EXPECT_TRUE(ChooseDirectory(spec));
    EXPECT_EQ(dirs, (std::vector<std::string>{"d:\\", "qv"}));
    EXPECT_STREQ(spec.FullName().CStr(), "D:\\QV\\");
}

TEST_F(Picker, ADriveThatCannotBeMadeCurrentKeepsThePreviousOne) {
    // E: is mapped to a host folder that does not exist, so changing to it fails.
    Use("C=" + c_ + ";D=" + d_ + ":cdrom;E=" + base_ + "/nodisk:removable");
    int16_t sel = -1;
    std::vector<std::string> dirs;
    Drive({[&](HWND dlg) { ChooseDrive(dlg, 'e'); },
           [&](HWND dlg) {
               sel = Selected(dlg, 100, true);
               dirs = Lines(dlg, 101);
           }});
    zFileSpec spec;
    EXPECT_TRUE(ChooseDirectory(spec));
    EXPECT_EQ(sel, 0);
    EXPECT_EQ(dirs.at(0), "c:\\");
    EXPECT_STREQ(spec.FullName().CStr(), "c:\\");
    EXPECT_EQ(getdisk(), 2);
}

TEST_F(Picker, CancelAndEscapeAreNotAnswered) {
    bool open = false;
    // The cancel command and Escape are tried first; the third step notes that the dialog is still
    // up. Then Drive presses OK, which gives the 1 expected below.
    Drive({[&](HWND dlg) { PostMessage(dlg, WM_COMMAND, IDCANCEL, 0); },
           [&](HWND) { ptest::PressKey(0x1B); },  // Escape
           [&](HWND dlg) { open = IsWindow(dlg) && IsWindowVisible(dlg); }});
    EXPECT_EQ(RunDirPicker(nullptr), 1);
    EXPECT_TRUE(open);
}

TEST_F(Picker, ADialogThatEndsOtherwiseLeavesTheFileSpecAlone) {
    // Nothing answers the dialog here, so the platform ends it with IDCANCEL.
    zFileSpec spec("C:\\KEEP\\");
    EXPECT_FALSE(ChooseDirectory(spec));
    EXPECT_STREQ(spec.FullName().CStr(), "C:\\KEEP\\");
}

TEST_F(Picker, AParentIsCutByItsPositionNotItsName) {
    for (const char* d : {"/d/AB", "/d/AB/B", "/d/AB/B/C"}) ::mkdir((base_ + d).c_str(), 0777);
    // The double-clicked "b" must be found by its line. Looking for its name in D:\AB\B\C would
    // stop at the end of AB and give D:\AB instead of D:\AB\B.
    ChangeCurrentDir("D:\\AB\\B\\C");
    std::vector<std::string> before, after;
    int16_t afterSel = -1;
    Drive({[&](HWND dlg) { ChooseDrive(dlg, 'd'); },
           [&](HWND dlg) {
               before = Lines(dlg, 101);
               DoubleClickLine(dlg, 2);  // "b", whose name is also the end of "ab"
           },
           [&](HWND dlg) {
               after = Lines(dlg, 101);
               afterSel = Selected(dlg, 101);
           }});
    EXPECT_EQ(RunDirPicker(nullptr), 1);
    EXPECT_EQ(before, (std::vector<std::string>{"d:\\", "ab", "b", "c"}));
    EXPECT_EQ(after, (std::vector<std::string>{"d:\\", "ab", "b", "c"}));
    EXPECT_EQ(afterSel, 2);
    EXPECT_STREQ(PickerDirectory().CStr(), "D:\\AB\\B");
}

TEST_F(Picker, DirectoriesLongerThanEightyCharactersAreKept) {
    std::string host = d_, dos = "D:";
    // Ten names of 8 characters with a backslash each, after "D:", make 2 + 10 * 9 = 92
    // characters, past the 80 in question.
    for (int i = 0; i < 10; ++i) {
        std::string name = "LEVEL00" + std::to_string(i);
        host += "/" + name;
        dos += "\\" + name;
        ::mkdir(host.c_str(), 0777);
    }
    ASSERT_GT(dos.size(), 80u);
    ChangeCurrentDir(dos.c_str());
    size_t lines = 0;
    Drive({[&](HWND dlg) { ChooseDrive(dlg, 'd'); }, [&](HWND dlg) { lines = Lines(dlg, 101).size(); }});
    zFileSpec spec;
    EXPECT_TRUE(ChooseDirectory(spec));
    // The root line plus ten levels; the deepest directory has nothing below it.
    EXPECT_EQ(lines, 11u);
    EXPECT_EQ(std::string(PickerDirectory().CStr()), dos);
}

TEST_F(Picker, RemoteDrivesShowTheirConnection) {
    ::mkdir((base_ + "/net").c_str(), 0777);
    Use("C=" + c_ + ";D=" + d_ + ":cdrom;F=" + base_ + "/net:remote");
    char remote[512] = {};
    UINT size = sizeof remote;
    // The expected text is built from what the platform reports, so the test does not depend on
    // how the connection is spelled. A name of 64 characters or more leaves the drive's line bare,
    // and shorter ones are shown in lower case.
    ASSERT_EQ(WNetGetConnection("F:", remote, &size), WN_SUCCESS);
    std::string expected = "f:  ";
    if (std::strlen(remote) < 64)
        for (const char* p = remote; *p; ++p) expected += char(std::tolower(static_cast<unsigned char>(*p)));
    std::vector<std::string> drives;
    DWORD fData = 0;
    Drive({[&](HWND dlg) {
        drives = Lines(dlg, 100, true);
        fData = Data(dlg, 100, 2, true);
    }});
    EXPECT_EQ(RunDirPicker(nullptr), 1);
    ASSERT_GE(drives.size(), 3u);
    EXPECT_EQ(drives[2], expected);
    // F: is drive 5, counted from zero, and its high word is 4 as a remote drive.
    EXPECT_EQ(fData, DWORD(MAKELONG(5, 4)));
}

TEST_F(Picker, BitmapsAreDrawnWithoutTheirTransparentBlue) {
    ptest::Image shot;
    // The empty first step lets one idle moment pass before the list is photographed.
    Drive({[&](HWND) {}, [&](HWND dlg) { shot = ptest::Screenshot(GetDlgItem(dlg, 101)); }});
    EXPECT_EQ(RunDirPicker(nullptr), 1);
    ASSERT_GT(shot.width, 0);
    int blue = 0, folder = 0;
    // Counting the folder's colours as well shows that the bitmaps were drawn; without that, an
    // empty list would also have no blue pixels.
    for (uint32_t px : shot.pixels) {
        if (px == 0x0000FF) ++blue;
        if (px == 0xE0C000 || px == 0xFFFF80) ++folder;
    }
    EXPECT_EQ(blue, 0);
    EXPECT_GT(folder, 0);
}

}  // namespace
