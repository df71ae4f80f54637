/*
 * Checks the alias store: files of numbered, named strings whose values may refer to other
 * entries, loaded by an init step and expanded on lookup. Tests describe a file with
 * AliasFileSpec, place its bytes on a drive, call RunStep, and then look up by id, by name or
 * through the iterator. The files, the marker and any AliasDir parameter must be in place before
 * RunStep, since that is when they are found and read. Loops that run the step repeatedly call
 * Fini between rounds to drop what was loaded.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/except.h"
#include "core/str.h"
#include "storage/alhdlr.h"
#include "storage/alias.h"
#include "storage/almgr.h"
#include "storage/filespec.h"
#include "tests/fixtures/alias_env.h"
#include "tests/support/diag_capture.h"
#include "tests/support/raised.h"

using fixture::AliasFileSpec;
using fixture::RefAlias;
using fixture::RefLocal;
using fixture::RefName;
using testsupport::Catch;
using testsupport::DiagCapture;

namespace {

std::string Msg(int16_t id) { return GetResString(id); }

}  // namespace

TEST(AliasIds, Arithmetic) {
    struct Case {
        uint16_t group, index, id;
    };
    // The group takes the top 6 bits and the index the low 10: 2 * 1024 + 117 = 2165. An index of
    // 1024 wraps to 0 and must not spill into the group.
    const Case cases[] = {{0, 0, 0}, {63, 1023, 0xFFFF}, {1, 1024, 0x0400}, {2, 117, 2165}, {1, 5, 0x0405}};
    for (const Case& c : cases) {
        EXPECT_EQ(MakeAliasId(c.group, c.index), c.id) << c.group << " " << c.index;
        EXPECT_EQ(AliasGroup(c.id), c.group == 1 && c.index == 1024 ? 1 : c.group);
        EXPECT_EQ(AliasIndex(c.id), c.index & 0x3FF);
    }
    EXPECT_EQ(AliasGroup(0xFFFF), 63);
    EXPECT_EQ(AliasIndex(0xFFFF), 1023);
}

class Alias : public fixture::AliasEnv {
protected:
    // The group-1 file on the CD with the marker beside it.
    void PutCd(const AliasFileSpec& file, const std::string& name = "TEST.ALB") {
        // The marker is looked for by name and may be empty; the search for alias files then goes
        // to the drive that has it.
        Put("_aliases.hv", "", 'd');
        Put(name, file.Bytes(), 'd');
    }
    // Index comes first here, the reverse of MakeAliasId, so that group 1 can be left out.
    uint16_t Id(uint16_t index, uint16_t group = 1) { return MakeAliasId(group, index); }
};

TEST_F(Alias, WithoutManagerEveryLookupIsAnAssertion) {
    // RunStep is not called, so no manager exists and these lookups raise; the drive search at the
    // end needs none and returns false.
    EXPECT_EQ(Catch([] { AliasToPath(0x0401); }).code, 2);
    EXPECT_EQ(Catch([] { AliasNameToId("kAidX"); }).code, 2);
    EXPECT_EQ(Catch([] { DisableAliasPatching(); }).code, 2);
    EXPECT_EQ(Catch([] { zAliasIter iter(0); }).code, 2);
    zFileSpec root;
    EXPECT_FALSE(FindAliasMarkerDrive(root));
}

TEST_F(Alias, MarkersExpand) {
    // Entry 0 cannot be referred to: its id has a zero byte, which ends a value.
    AliasFileSpec f;
    f.Add("kAidFiller", "unused");                                     // 0
    f.Add("kAidRoot", "D:\\");                                        // 1
    f.Add("kAidData", RefLocal(Id(1)) + "DATA");                       // 2
    f.Add("kAidFile", RefAlias(Id(2)) + "\\CARDS.DAT");                // 3
    f.Add("kAidByName", RefName("kAidData") + "\\X" + RefName("kAgidTest:kAidRoot"));  // 4
    f.Add("kAidBar", "A|B", kAliasEndsAtBar);                          // 5
    f.Add("kAidPlain", "C:\\PLAIN");                                   // 6
    f.Add("kAidZeroId", "A" + RefLocal(Id(0)));                        // 7 ends after "A"
    PutCd(f);
    RunStep();
    EXPECT_TRUE(AliasManagerActive());
    EXPECT_EQ(std::string(AliasToPath(Id(2)).CStr()), "D:\\DATA");
    EXPECT_EQ(std::string(AliasToPath(Id(3)).CStr()), "D:\\DATA\\CARDS.DAT");
    EXPECT_EQ(std::string(AliasToPath(Id(4)).CStr()), "D:\\DATA\\XD:\\");
    EXPECT_EQ(std::string(AliasToPath(Id(5)).CStr()), "A");
    EXPECT_EQ(std::string(AliasToFileSpec(Id(3)).FullName().CStr()), "D:\\DATA\\CARDS.DAT");
    EXPECT_EQ(std::string(AliasNameToPath("kAgidTest:kAidFile").CStr()), "D:\\DATA\\CARDS.DAT");
    EXPECT_EQ(AliasNameToId("kAidPlain"), Id(6));
    EXPECT_EQ(std::string(AliasIdToName(Id(6)).CStr()), "kAgidTest:kAidPlain");
    zStr out("at ");
    EXPECT_EQ(std::string(AppendAliasPath(out, Id(6)).CStr()), "at C:\\PLAIN");
    // The value is cut inside the reference, so it fails with the same message as a marker lacking
    // its id bytes.
    EXPECT_EQ(Catch([&] { AliasToPath(Id(7)); }).message, Msg(1011));
    EXPECT_EQ(AliasCount(), 8);
}

TEST_F(Alias, BadValuesRaiseTheirMessages) {
    AliasFileSpec f;
    f.Add("kAidSelf", "X" + RefLocal(Id(6)));      // 0 refers to 6, which refers to itself
    f.Add("kAidShortFD", "X\xFD");                 // 1 no id bytes
    // The literal is split because \xFFa would be read as one hex escape, a being a hex digit.
    f.Add("kAidShortFF", std::string("X\xFF") + "a");  // 2 one id byte
    f.Add("kAidOpen", "\xFEkAidSelf");             // 3 no closing 0xFE
    f.Add("kAidNoBar", "AB", kAliasEndsAtBar);     // 4
    f.Add("kAidUnknown", RefName("kAidNone"));     // 5
    f.Add("kAidLoop", "Y" + RefLocal(Id(6)));      // 6
    PutCd(f);
    RunStep();
    // The message quotes the stored value of the entry that loops. Entry 0 leads into 6, so it is
    // 6's text, starting with Y, that appears.
    std::string recursion = Msg(1003);
    recursion.replace(recursion.find("{str}"), 5, "Y" + RefLocal(Id(6)));
    struct Case {
        uint16_t index;
        std::string message;
    };
    const Case cases[] = {{0, recursion},     {1, Msg(1011)}, {2, Msg(1011)},
                          {3, Msg(1010)},     {5, Msg(1006)}};
    // Each failure must unwind the depth count to 0; a leftover level would make later lookups
    // fail early. Three rounds show that errors do not add up.
    for (int round = 0; round < 3; ++round) {
        for (const Case& c : cases) {
            auto r = Catch([&] { AliasToPath(Id(c.index)); });
            EXPECT_EQ(r.code, 2) << c.index;
            EXPECT_EQ(r.message, c.message) << c.index;
            EXPECT_EQ(zAliasHandler::ExpansionDepth(), 0) << c.index;
        }
    }
    EXPECT_EQ(Catch([&] { AliasToPath(Id(4)); }).code, 2);
}

TEST_F(Alias, NestingTwentyDeepSucceedsTwentyOneFails) {
    // Entry 0 is plain; entry i refers to entry i-1, alternating the three
    // reference kinds.
    AliasFileSpec f;
    // The filler shifts everything by one, so kAidE(i) has index i + 1 and Id(i) names kAidE(i -
    // 1). It also keeps the chain off index 0, whose id contains a zero byte.
    f.Add("kAidFiller", "");
    f.Add("kAidE0", "x");
    for (int i = 1; i <= 21; ++i) {
        const std::string previous = "kAidE" + std::to_string(i - 1);
        const std::string ref = i % 3 == 0 ? RefLocal(Id(uint16_t(i)))
                                : i % 3 == 1 ? RefAlias(Id(uint16_t(i)))
                                             : RefName(previous);
        f.Add("kAidE" + std::to_string(i), ref + "/");
    }
    PutCd(f);
    RunStep();
    // The recursion errors of a run do not shift the limit.
    for (int round = 0; round < 3; ++round) {
        // Id(20) is kAidE19: 20 values are open at once, 19 of them adding a slash to x. Id(21)
        // opens one more and raises.
        EXPECT_EQ(std::string(AliasToPath(Id(20)).CStr()), "x" + std::string(19, '/'));
        auto r = Catch([&] { AliasToPath(Id(21)); });
        EXPECT_EQ(r.code, 2);
        EXPECT_EQ(r.message.find("Too much alias recursion in <"), 0u) << r.message;
        EXPECT_EQ(zAliasHandler::ExpansionDepth(), 0);
    }
}

TEST_F(Alias, LocalNamesAndIds) {
    AliasFileSpec f;
    for (const char* n : {"kAidA", "kAidB", "kAidC", "kAidD", "kAidE"}) f.Add(n, n);
    // Searched in the order E, D, C, B, A.
    for (int i = 0; i < 5; ++i) f.entries[size_t(i)].order = 4 - i;
    // The same name at 1 and 3 leaves it to the order index which one a lookup returns.
    f.entries[1].name = "kAidDup";
    f.entries[3].name = "kAidDup";
    PutCd(f);
    RunStep();
    zAliasHandler& h = TheAliasManager().HandlerOfGroup(1);
    auto r = Catch([&] { h.LocalName(Id(5)); });
    EXPECT_EQ(r.message, Msg(1009));
    EXPECT_EQ(Catch([&] { h.RawValue(Id(5)); }).message, Msg(1009));
    EXPECT_EQ(Catch([&] { h.LocalId("kAidZ"); }).message, Msg(1008));
    EXPECT_EQ(std::string(h.LocalName(Id(4)).CStr()), "kAidE");
    uint16_t id = 0;
    ASSERT_TRUE(h.FFindLocalName("kAidDup", id));
    EXPECT_EQ(id, Id(3));  // the order index makes entry 3 the first found
    EXPECT_EQ(std::string(h.ExpandedValueOfName("kAidC").CStr()), "kAidC");
}

TEST(AliasNames, Normalise) {
    DiagCapture diag;
    struct Case {
        const char* in;
        bool ok;
        const char* out;
    };
    // Missing prefixes are added and an empty group is dropped with its colon. A prefix in the
    // wrong case is neither corrected nor doubled: the name stays as it was and false is returned,
    // with diagnostics checked after the loop.
    const Case cases[] = {
        {"Test:CdDir", true, "kAgidTest:kAidCdDir"},
        {"CdDir", true, "kAidCdDir"},
        {"kAgidTest:kAidCdDir", true, "kAgidTest:kAidCdDir"},
        {":kAidX", true, "kAidX"},
        {"kagidTest:CdDir", false, "kagidTest:CdDir"},
        {"KAIDCdDir", false, "KAIDCdDir"},
    };
    for (const Case& c : cases) {
        zStr name(c.in);
        EXPECT_EQ(zAliasHandler::FNormaliseName(name), c.ok) << c.in;
        EXPECT_STREQ(name.CStr(), c.out) << c.in;
    }
    EXPECT_NE(diag.Text().find(GetResString(1017)), std::string::npos);
    EXPECT_NE(diag.Text().find(GetResString(1018)), std::string::npos);
    zStr bad("a:b:c");
    EXPECT_EQ(Catch([&] { zAliasHandler::FNormaliseName(bad); }).message, GetResString(1007));
    zStr g, l;
    SplitAliasName(zStr("g:l"), g, l);
    EXPECT_STREQ(g.CStr(), "g");
    EXPECT_STREQ(l.CStr(), "l");
    EXPECT_STREQ(MakeAliasName(zStr(""), zStr("l")).CStr(), "l");
}

TEST_F(Alias, ManagerLookupErrors) {
    AliasFileSpec f;
    f.Add("kAidA", "a");
    PutCd(f);
    RunStep();
    zAliasManager& m = TheAliasManager();
    EXPECT_EQ(Catch([&] { m.GroupNameOf(7); }).message, "7 -- " + Msg(1005));
    EXPECT_EQ(Catch([&] { AliasToPath(Id(0, 9)); }).message, "9 -- " + Msg(1005));
    EXPECT_EQ(Catch([&] { m.GroupIdOfName("kAgidNone"); }).message, Msg(1004));
    DiagCapture diag;
    EXPECT_EQ(Catch([&] { AliasNameToId("kAidNone"); }).message, Msg(1006));
    EXPECT_NE(diag.Text().find("Alias name <kAidNone> is undefined.\n"), std::string::npos);
    EXPECT_EQ(Catch([&] { AliasNameToId("kAgidTest:kAidA:x"); }).message, Msg(1007));
    uint16_t id = 0;
    // FindAliasId answers false where AliasNameToId raises. Group names are compared with case, so
    // kagidtest does not match.
    EXPECT_FALSE(m.FindAliasId("kAgidOther:kAidA", id));
    EXPECT_FALSE(m.FindAliasId("kagidtest:kAidA", id));
    EXPECT_TRUE(m.FindAliasId("kAgidTest:kAidA", id));
    EXPECT_EQ(m.GroupIdOfName("kAgidTest"), 1);
}

TEST_F(Alias, PatchesAndPatching) {
    AliasFileSpec f;
    f.Add("kAidB", RefAlias(Id(1)) + "\\B");
    f.Add("kAidA", "D:\\A");
    PutCd(f);
    RunStep();
    // The patch for entry 1 refers to entry 1. Expanding it would never end, so the literal result
    // below shows that patches are not expanded. Its id, 0x0401, has no zero byte, so c_str()
    // loses nothing.
    PatchAlias(Id(1), zStr("C:\\COPY") + zStr(RefLocal(Id(1)).c_str()));
    // The patch is used as stored, references and all; what refers to it
    // sees it too.
    EXPECT_EQ(std::string(AliasToPath(Id(1)).CStr()), "C:\\COPY" + RefLocal(Id(1)));
    EXPECT_EQ(std::string(AliasToPath(Id(0)).CStr()), "C:\\COPY" + RefLocal(Id(1)) + "\\B");
    PatchAlias(Id(1), zStr("C:\\OTHER"));
    EXPECT_EQ(std::string(AliasToPath(Id(0)).CStr()), "C:\\OTHER\\B");
    // Disabling returns the former state, to be handed back later; the patches stay stored
    // meanwhile and FindPatch still sees them.
    const bool before = DisableAliasPatching();
    EXPECT_TRUE(before);
    EXPECT_EQ(std::string(AliasToPath(Id(0)).CStr()), "D:\\A\\B");
    zStr kept;
    EXPECT_TRUE(TheAliasManager().FindPatch(Id(1), kept));
    EXPECT_FALSE(EnableAliasPatching(before));
    EXPECT_EQ(std::string(AliasToPath(Id(0)).CStr()), "C:\\OTHER\\B");
    UnpatchAlias(Id(1));
    EXPECT_EQ(std::string(AliasToPath(Id(0)).CStr()), "D:\\A\\B");
    EXPECT_EQ(Catch([&] { UnpatchAlias(Id(1)); }).message, "Key not found in zMap");
}

TEST_F(Alias, StandardAndCdRootBindings) {
    AliasFileSpec f;
    for (int i = 0; i < 7; ++i) f.Add("kAid" + std::to_string(i), "unbound");
    // Entries 1 to 6 are bound to real paths in place of their text: 6 becomes the drive with the
    // marker, and 1 to 5 become standard directories. Entry 0 is bound to nothing and keeps its
    // text.
    f.cdRoot = 6;
    for (int i = 0; i < 5; ++i) f.standard[i] = int16_t(i + 1);
    f.Add("kAidUnder", RefAlias(Id(6)) + "DATA");
    PutCd(f);
    RunStep();
    // Slot order in the file differs from StandardDirectory's numbering: slot 1, for instance, is
    // directory type 3.
    const char* types[5] = {"0", "3", "1", "2", "4"};
    EXPECT_EQ(std::string(AliasToPath(Id(6)).CStr()), "d:\\");
    EXPECT_EQ(std::string(AliasToPath(Id(7)).CStr()), "d:\\DATA");
    for (int i = 0; i < 5; ++i)
        EXPECT_STREQ(AliasToPath(Id(uint16_t(i + 1))).CStr(),
                     StandardDirectory(int16_t(std::stoi(types[i])))->FullName().CStr())
            << i;
    EXPECT_EQ(std::string(AliasToPath(Id(0)).CStr()), "unbound");
}

TEST_F(Alias, CdRootWithoutMarkerIsReported) {
    AliasFileSpec f;
    f.Add("kAidRoot", "unbound");
    f.cdRoot = 0;
    Put("ALIASES/ONE.ALB", f.Bytes());
    // AliasDir leads straight to the file, so it loads although no drive has the marker. The root
    // entry then has no drive to take and keeps its own text.
    SetParm("AliasDir C:\\ALIASES\\ONE.ALB\n");
    DiagCapture diag;
    RunStep();
    EXPECT_NE(diag.Text().find("Using Parm specified alias file.\n"), std::string::npos);
    EXPECT_NE(diag.Text().find("Cannot patch to the ROM;  ROM not found.\n"), std::string::npos);
    EXPECT_EQ(std::string(AliasToPath(Id(0)).CStr()), "unbound");
}

TEST_F(Alias, MarkerSearchOverTheDriveTable) {
    zFileSpec root;
    EXPECT_FALSE(FindAliasMarkerDrive(root));
    // The last existing drive: the program's own drive comes last here.
    const std::string last = root.FullName().CStr();
    EXPECT_EQ(last.size(), 3u);
    EXPECT_EQ(last.substr(1), ":\\");
    EXPECT_GE(last[0], 'e');
    Put("_aliases.hv", "", 'd');
    ASSERT_TRUE(FindAliasMarkerDrive(root));
    EXPECT_STREQ(root.FullName().CStr(), "d:\\");
    // A drive before the CD that holds the marker wins.
    Put("_aliases.hv", "");
    ASSERT_TRUE(FindAliasMarkerDrive(root));
    EXPECT_STREQ(root.FullName().CStr(), "c:\\");
}

TEST_F(Alias, NoMarkerLooksInTheLastDrive) {
    DiagCapture diag;
    RunStep();
    EXPECT_NE(diag.Text().find("Hack; using default directory.\n"), std::string::npos);
    EXPECT_NE(diag.Text().find("Looking for alias files in <"), std::string::npos);
    // Finding no file is not an error for the step: the manager exists with no entries, and only
    // the lookup raises.
    EXPECT_EQ(AliasCount(), 0);
    EXPECT_NE(Catch([] { AliasNameToId("kAidA"); }).code, 0);
}

TEST_F(Alias, AliasDirAsFileAndAsDirectory) {
    AliasFileSpec one, two;
    one.Add("kAidOne", "1");
    two.group = 2;
    two.groupName = "kAgidTwo";
    two.Add("kAidTwo", "2");
    Put("AL/ONE.ALB", one.Bytes());
    Put("AL/TWO.ALB", two.Bytes());
    // A marker on the CD is not looked for while "AliasDir" is set.
    AliasFileSpec cd;
    cd.Add("kAidCd", "cd");
    PutCd(cd);
    struct Case {
        const char* parm;
        int count;
    };
    // A file name, in either case, loads that file alone; a directory, with or without its final
    // backslash, loads both. C:\NONE loads nothing rather than falling back to the CD.
    const Case cases[] = {{"C:\\AL\\ONE.ALB", 1}, {"C:\\AL\\", 2}, {"C:\\AL", 2}, {"C:\\NONE", 0}, {"c:\\al\\two.alb", 1}};
    for (const Case& c : cases) {
        SetParm(std::string("AliasDir ") + c.parm + "\n");
        DiagCapture diag;
        RunStep();
        EXPECT_EQ(AliasCount(), c.count) << c.parm;
        uint16_t id = 0;
        EXPECT_FALSE(TheAliasManager().FindAliasId("kAidCd", id)) << c.parm;
        AliasAutoInit().Fini();
    }
}

TEST_F(Alias, FilesLoadInNameOrderAndTheLastLoadedWins) {
    AliasFileSpec a, b, c;
    a.Add("kAidX", "from A");
    b.Add("kAidX", "from b");
    c.group = 3;
    c.Add("kAidX", "from C");
    Put("_aliases.hv", "", 'd');
    // Stored out of order and in mixed case; the load order must come from the names, compared
    // without case.
    Put("b.alb", b.Bytes(), 'd');
    Put("C.ALB", c.Bytes(), 'd');
    Put("A.ALB", a.Bytes(), 'd');
    DiagCapture diag;
    RunStep();
    const std::string text = diag.Text();
    const size_t pa = text.find("A.ALB>"), pb = text.find("B.ALB>"), pc = text.find("C.ALB>");
    ASSERT_NE(pa, std::string::npos);
    ASSERT_NE(pb, std::string::npos);
    ASSERT_NE(pc, std::string::npos);
    EXPECT_LT(pa, pb);
    EXPECT_LT(pb, pc);
    // The list runs from the last loaded file: C's group 3 answers a bare
    // name first, and group 1 is b's.
    EXPECT_EQ(std::string(AliasNameToPath("kAidX").CStr()), "from C");
    EXPECT_EQ(std::string(AliasToPath(Id(0)).CStr()), "from b");
    // Every entry of every file, files from the last loaded; mode 1 only the
    // flagged ones.
    std::vector<uint16_t> ids;
    zAliasIter iter(0);
    uint16_t id = 0;
    while (iter.Next(id)) ids.push_back(id);
    // Id(0) comes twice: a's entry is still listed although a lookup by that id reaches b's.
    EXPECT_EQ(ids, (std::vector<uint16_t>{Id(0, 3), Id(0), Id(0)}));
    iter.Reset(1);
    EXPECT_FALSE(iter.Next(id));
}

TEST_F(Alias, IteratorModes) {
    AliasFileSpec f;
    f.Add("kAidA", "a");
    f.Add("kAidB", "b", kAliasCheckCopy);
    f.Add("kAidC", "c");
    f.Add("kAidD", "d", kAliasCheckCopy | kAliasTrustCopy);
    PutCd(f);
    RunStep();
    // Mode 1 returns entries with kAliasCheckCopy set, here 1 and 3; Reset can change the mode and
    // starts again from the first entry.
    zAliasIter iter(1);
    uint16_t id = 0, flags = 0;
    ASSERT_TRUE(iter.Next(id, flags));
    EXPECT_EQ(id, Id(1));
    EXPECT_EQ(flags, kAliasCheckCopy);
    ASSERT_TRUE(iter.Next(id, flags));
    EXPECT_EQ(id, Id(3));
    EXPECT_FALSE(iter.Next(id, flags));
    iter.Reset(0);
    int n = 0;
    while (iter.Next(id)) ++n;
    EXPECT_EQ(n, 4);
}

TEST_F(Alias, StepShutdownKeepsTheActiveFlag) {
    RunStep();
    EXPECT_STREQ(AliasAutoInit().Name(), "Alias");
    EXPECT_EQ(AliasAutoInit().Priority(), 1021);
    AliasAutoInit().Fini();
    // The flag stays true after Fini although lookups raise again, so it does not show whether
    // aliases can be used now.
    EXPECT_TRUE(AliasManagerActive());
    EXPECT_EQ(Catch([] { AliasToPath(0x0400); }).code, 2);
}

// Each damaged file is skipped with a line; the sound file beside it loads.
TEST_F(Alias, DamagedAliasFilesAreSkipped) {
    AliasFileSpec good;
    good.group = 5;
    good.groupName = "kAgidGood";
    good.Add("kAidGood", "good");
    AliasFileSpec base;
    base.Add("kAidA", "alpha");
    base.Add("kAidB", "beta");
    const std::string sound = base.Bytes();
    auto with = [&](size_t offset, uint16_t value) {
        std::string b = sound;
        fixture::PutWord(b, offset, value);
        return b;
    };
    // The entry table ends the file: two entries of 8 bytes. Within an entry the name offset is at
    // 2, the value offset at 4 and the order index at 6.
    const size_t entries = sound.size() - 16;
    struct Case {
        const char* what;
        std::string bytes;
        const char* line;
    };
    AliasFileSpec v1 = base;
    v1.version = 1;
    AliasFileSpec magic = base;
    magic.magic = "DBCB";
    // A name of five letters and its NUL take 6 bytes, so offsets 5 and 11 are the two
    // terminators; with both overwritten no name in the block ends.
    std::string noNameEnd = sound;
    noNameEnd[fixture::kAlbHeaderSize + 5] = 'x';  // "kAidB" loses its NUL ...
    noNameEnd[fixture::kAlbHeaderSize + 11] = 'x';
    // Some values sit right on an edge. 0x2002 entries of 8 bytes are 0x10010, which in 16 bits
    // becomes 16, the size of the real table. The values alpha and beta take 6 + 5 = 11 bytes, so
    // offset 11 is the first one outside, and order index 2 is the first past two entries.
    const Case cases[] = {
        {"short header", sound.substr(0, 97), "Incomplete alias header in file <"},
        {"magic", magic.Bytes(), "Bad alias magic in file <"},
        {"version", v1.Bytes(), "Software is version 2, file is version 1; file <"},
        {"count", with(fixture::kAlbCount, 3), "Damaged alias header"},
        {"count wraps in 16 bits", with(fixture::kAlbCount, 0x2002), "Damaged alias header"},
        {"negative offset", with(fixture::kAlbNameOffset, 0xFFFE), "Damaged alias header"},
        {"negative size", with(fixture::kAlbValueSize, 0x8000), "Damaged alias header"},
        {"block past the end", with(fixture::kAlbEntryOffset, uint16_t(sound.size() - 8)), "Damaged alias header"},
        {"truncated file", sound.substr(0, sound.size() - 1), "Damaged alias header"},
        {"name offset", with(entries + 2, 200), "Damaged alias entry 0"},
        {"value offset", with(entries + 8 + 4, 11), "Damaged alias entry 1"},
        {"order index", with(entries + 8 + 6, 2), "Damaged alias entry 1"},
        {"name not ended", noNameEnd, "Damaged alias entry"},
    };
    for (const Case& c : cases) {
        Put("_aliases.hv", "", 'd');
        Put("A.ALB", c.bytes, 'd');
        // Sorts after A.ALB, so it is loaded only if the step goes on after skipping the damaged
        // one.
        Put("GOOD.ALB", good.Bytes(), 'd');
        DiagCapture diag;
        RunStep();
        EXPECT_NE(diag.Text().find(c.line), std::string::npos) << c.what << "\n" << diag.Text();
        EXPECT_EQ(AliasCount(), 1) << c.what;
        EXPECT_EQ(std::string(AliasNameToPath("kAidGood").CStr()), "good") << c.what;
        AliasAutoInit().Fini();
    }
}

TEST_F(Alias, EmptyFileOfJustTheHeaderLoads) {
    std::string bytes = AliasFileSpec{}.Bytes();
    // 98 bytes is the header alone; one byte less was rejected as incomplete above. The group is
    // registered even without entries.
    ASSERT_EQ(bytes.size(), 98u);
    PutCd(AliasFileSpec{});
    RunStep();
    EXPECT_EQ(AliasCount(), 0);
    EXPECT_STREQ(TheAliasManager().GroupNameOf(1).CStr(), "kAgidTest");
}
