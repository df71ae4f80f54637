/*
 * Runs scripts one line at a time and keeps the state they share: globals, letter parameters, the
 * call stack, the log and error counts. A line has its "%" references expanded, its first word
 * picks a verb from a linked list, its arguments may be replaced by globals of that name, and the
 * verb runs with its errors caught. Verbs link themselves in when constructed; the Call verb leads
 * back through CallScript to run another file, so runs nest. The start-up step must have created
 * the manager, and SetScriptFiles must have supplied the file functions, before a script file can
 * run.
 */
#include "core/script.h"

#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "core/diag.h"
#include "core/except.h"
#include "core/mapgen.h"
#include "core/modinit.h"
#include "core/stdext.h"
#include "core/stream.h"
#include "core/strvec.h"
#include "core/textfile.h"
#include "core/timepack.h"
#include "platform/user.h"

namespace {

const char* const kModule = "script";

zNamedDiagChannel gScriptChannel("Script");

zScriptFiles gFiles = {nullptr, nullptr, nullptr, nullptr, nullptr};

// Exists only between Init and Fini of the start-up step. The bottom entry of callStack is an
// empty text that belongs to no call, so argument lookups work outside calls too.
struct Manager {
    zMap<zStr, zStr> globals;
    zStrVec callStack{0, true};
    // One slot per letter, A at 0 to Z at 25.
    zStrVec params{26, false};
    std::unique_ptr<zStream> logSink;
    uint8_t echo = 0;
    uint8_t comments = 0;
};

Manager* gManager = nullptr;
// The count persists for the whole run; the 32-bit total tells a run of a
// file how many of them were its own, even when the count is saturated.
int16_t gErrors = 0;
int32_t gErrorsTotal = 0;
// A quit arrived while a line let messages through: every running script
// stops, and the quit waits for the program's loop.
bool gStopping = false;
int16_t gRunDepth = 0;

// A null exists entry stands for the whole table not having been set; the other entries are not
// checked.
const zScriptFiles& Files() {
    if (gFiles.exists == nullptr) ReportError(kErrGeneral, kModule, 60, "No file layer for scripts.\n");
    return gFiles;
}

// Code that may run while no manager exists must test gManager itself, because this reports an
// error instead of returning nothing.
Manager& M() {
    if (gManager == nullptr) ReportError(kErrGeneral, kModule, 65, "The script manager is not running.\n");
    return *gManager;
}

// Both counts stop at their maximum instead of wrapping to negative values.
void CountError() {
    if (gErrors < INT16_MAX) ++gErrors;
    if (gErrorsTotal < INT32_MAX) ++gErrorsTotal;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The word at p, moving p behind it; false when no word is left.
bool ParseWord(const char*& p, zStr& word) {
    // The word is cleared even when none is found. An empty pair of quotes still counts as a word,
    // so true with an empty word differs from false.
    word.Clear();
    while (IsBlank(*p)) ++p;
    if (*p == '\0') return false;
    const char* start = p;
    std::string w;
    if (*p == '"') {
        ++p;
        for (;;) {
            // The loop depends on ReportError not returning; otherwise the copy below would read
            // past the terminating NUL.
            if (*p == '\0') {
                Diag() << "Unmatched quote in: <" << start << ">\n";
                ReportError(kErrGeneral, kModule, 101, "Unmatched quote in a script line.\n");
            }
            // Inside quotes a backslash escapes only a quote or another backslash. Before other
            // characters it is literal, so DOS paths need no doubling there.
            if (*p == '\\' && (p[1] == '"' || p[1] == '\\')) {
                w += p[1];
                p += 2;
                continue;
            }
            // The word ends right at the closing quote even without a blank behind it: "a"b reads
            // as the two words a and b.
            if (*p == '"') {
                ++p;
                break;
            }
            w += *p++;
        }
    } else {
        // Outside quotes only backslash-quote is an escape, and a quote in mid-word is an ordinary
        // character.
        while (*p != '\0' && !IsBlank(*p)) {
            if (*p == '\\' && p[1] == '"') {
                w += '"';
                p += 2;
                continue;
            }
            w += *p++;
        }
    }
    // Must come before the cast to 16 bits, which would silently cut a longer size.
    if (w.size() > zStr::kMaxLength) ReportError(kErrGeneral, kModule, 125, "A script word is too long.\n");
    word.Assign(w.c_str(), uint16_t(w.size()));
    return true;
}

// Looks at characters only and never parses, so an unmatched quote raises no error here.
bool HasWord(const zStr& text) {
    for (const char* p = text.CStr(); *p != '\0'; ++p)
        if (!IsBlank(*p)) return true;
    return false;
}

zStr RequiredWord(const zStr& line, int16_t n, const char* what) {
    zStr word;
    if (!ScriptWord(line, n, word)) {
        Diag() << "Missing " << what << " in {" << line.CStr() << "}\n";
        ReportError(kErrGeneral, kModule, 140, "A script command lacks an argument.\n");
    }
    return word;
}

// A missing word gives an empty text, which callers cannot tell from a word written as empty
// quotes.
zStr OptionalWord(const zStr& line, int16_t n) {
    zStr word;
    ScriptWord(line, n, word);
    return word;
}

// Writes the echo of a line or its result to the diagnostic stream (echo
// on) and to the log sink.
void Echo(const char* mark, const zStr& text) {
    Manager& m = M();
    // Spares the work of building the text when neither destination wants it.
    if (!m.echo && !m.logSink) return;
    zStr out;
    NowText(out);
    out += ":  ";
    out += mark;
    out += " ";
    out += text;
    out += "\r\n";
    if (m.echo) Diag() << out.CStr();
    if (m.logSink) m.logSink->Write(out.CStr(), out.Length());
}

void EchoRaw(const zStr& text) {
    Manager& m = M();
    if (m.echo) Diag() << text.CStr();
    if (m.logSink) m.logSink->Write(text.CStr(), text.LengthConst());
}

// The arguments of the innermost call, with the script's name as word 0. Outside a call this is
// the empty bottom entry, so digit references there yield nothing.
zStr CurrentArguments() {
    Manager& m = M();
    return zStr(m.callStack.Text(int16_t(m.callStack.Count() - 1)));
}

// Copies the line up to its comment, replacing each "%" reference.
zStr Expand(const zStr& line) {
    std::string out;
    bool inQuote = false;
    bool wordStart = true;
    const char* p = line.CStr();
    while (*p != '\0') {
        char c = *p;
        if (c == '%') {
            char n = p[1];
            if (IsAsciiDigit(n)) {
                zStr word;
                ScriptWord(CurrentArguments(), int16_t(n - '0'), word);
                out += word.CStr();
            } else if (IsAsciiLetter(n)) {
                out += ScriptParam(n).CStr();
            } else if (n == '%') {
                out += '%';
            } else {
                Diag() << "Illegal parameter reference:  " << line.CStr() << "\n";
                InternalInconsistency(kErrGeneral, kModule, 421);
            }
            p += 2;
            wordStart = false;
            continue;
        }
        if (inQuote) {
            // Escapes are copied with their backslash, since the word parser decodes them later.
            // Taking both characters at once keeps an escaped quote from ending the quoted part.
            if (c == '\\' && (p[1] == '"' || p[1] == '\\')) {
                out += c;
                out += p[1];
                p += 2;
                continue;
            }
            if (c == '"') inQuote = false;
        } else {
            // Two hyphens outside quotes start the comment even in mid-word; text that needs them
            // must be quoted.
            if (c == '-' && p[1] == '-') break;
            // A quote opens a quoted part only at the start of a word, as in the word parser.
            if (c == '"' && wordStart) inQuote = true;
            if (c == '\\' && p[1] == '"') {
                out += c;
                out += p[1];
                p += 2;
                wordStart = false;
                continue;
            }
        }
        out += c;
        wordStart = IsBlank(c);
        ++p;
    }
    if (out.size() > zStr::kMaxLength) ReportError(kErrGeneral, kModule, 430, "An expanded script line is too long.\n");
    zStr text;
    text.Assign(out.c_str(), uint16_t(out.size()));
    return text;
}

// Lets waiting messages through; a quit among them stops the scripts.
void LetMessagesThrough() {
    if (!YieldMessages() || gStopping) return;
    MSG msg;
    // The quit message is only looked at, not removed, so that the program's own loop still
    // receives it.
    if (PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE | PM_NOYIELD)) {
        gStopping = true;
        Diag() << "Script stopped: the program is ending.\n";
    }
}

// ---------------------------------------------------------------- verbs

class zScriptMessage;
zScriptMessage* gVerbs = nullptr;
int16_t gVerbCount = 0;

// A verb links itself at the head of the list on construction and is never unlinked, so its
// objects must live as long as the list is used.
class zScriptMessage {
public:
    zScriptMessage() : mNext(gVerbs) {
        gVerbs = this;
        ++gVerbCount;
    }
    zScriptMessage(const zScriptMessage&) = delete;
    zScriptMessage& operator=(const zScriptMessage&) = delete;
    virtual ~zScriptMessage() = default;
    // The first word of this text is the name by which FindVerb recognises the verb.
    virtual zStr Syntax() const = 0;
    // The line arrives with its globals already put in and its words requoted. The returned text
    // is the line's result; comment is only for the echo and the log.
    virtual zStr Execute(const zStr& line, zStr& comment) = 0;
    // Tells whether word i, where 1 is the first argument, is to be replaced when it names a
    // global.
    virtual bool ArgMayBeGlobal(int16_t) const { return true; }
    zScriptMessage* Next() const { return mNext; }

private:
    zScriptMessage* mNext;
};

// Linux lists the tracing process under TracerPid, with 0 for none. If the status file cannot be
// opened the answer is no.
bool DebuggerAttached() {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (f == nullptr) return false;
    char line[256];
    long tracer = 0;
    while (std::fgets(line, sizeof line, f) != nullptr) {
        if (std::strncmp(line, "TracerPid:", 10) == 0) {
            tracer = std::strtol(line + 10, nullptr, 10);
            break;
        }
    }
    std::fclose(f);
    return tracer != 0;
}

class DebuggerVerb : public zScriptMessage {
public:
    zStr Syntax() const override { return zStr("Debugger"); }
    zStr Execute(const zStr&, zStr&) override {
        // Without a debugger the default action of SIGTRAP would end the program, so the signal is
        // raised only when one is attached.
        if (DebuggerAttached())
            std::raise(SIGTRAP);
        else
            Diag() << "Debugger: no debugger is attached; going on.\n";
        return zStr();
    }
};

class GlobalVerb : public zScriptMessage {
public:
    zStr Syntax() const override { return zStr("Global gVarName [value]"); }
    zStr Execute(const zStr& line, zStr&) override {
        zStr name = RequiredWord(line, 1, "the global's name");
        zStr value = OptionalWord(line, 2);
        SetScriptGlobal(name, value);
        return value;
    }
    // Word 1 is the name to set and must stay as written. If gX already held 3, Global gX 5 would
    // otherwise become Global 3 5 and set the wrong name.
    bool ArgMayBeGlobal(int16_t i) const override { return i >= 2; }
};

// Writes text to a new file, or to the diagnostic stream without a name.
void WriteTo(const zStr& fileName, const zStr& text) {
    if (fileName.LengthConst() == 0) {
        Diag() << text.CStr();
        return;
    }
    std::unique_ptr<zStream> file(Files().openWrite(fileName, true));
    file->Write(text.CStr(), text.LengthConst());
}

class ListGlobalsVerb : public zScriptMessage {
public:
    zStr Syntax() const override { return zStr("ListGlobals"); }
    zStr Execute(const zStr& line, zStr&) override {
        WriteTo(OptionalWord(line, 1), zStr("Sorry, ListGlobals isn't implemented yet.\n"));
        return zStr();
    }
};

class ParamVerb : public zScriptMessage {
public:
    zStr Syntax() const override { return zStr("Param paramChar [value] [Mac value]"); }
    zStr Execute(const zStr& line, zStr&) override {
        zStr which = RequiredWord(line, 1, "the parameter character");
        zStr value = OptionalWord(line, 2);
        SetScriptParam(which[0], value);
        return value;
    }
    bool ArgMayBeGlobal(int16_t i) const override { return i >= 2; }
};

class CallVerb : public zScriptMessage {
public:
    zStr Syntax() const override { return zStr("Call scriptName [...]"); }
    zStr Execute(const zStr& line, zStr&) override {
        zStr arguments;
        zStr word;
        for (int16_t i = 1; ScriptWord(line, i, word); ++i) {
            // Requoting keeps each argument one word. Call setup "my file" builds setup "my file",
            // so in the called script %0 is setup and %1 is my file.
            arguments += ScriptQuoted(word);
            arguments += ' ';
        }
        return CallScript(arguments);
    }
};

// Only the word false switches off; any other word, or none, switches on.
zStr Switch(const zStr& line, uint8_t& flag) {
    flag = OptionalWord(line, 1) == zStr("false") ? 0 : 1;
    return zStr(flag ? "true" : "false");
}

class WatchMessagesVerb : public zScriptMessage {
public:
    zStr Syntax() const override { return zStr("WatchMessages [*\"true\"|\"false\"]"); }
    zStr Execute(const zStr& line, zStr&) override { return Switch(line, M().echo); }
};

class WatchCommentsVerb : public zScriptMessage {
public:
    zStr Syntax() const override { return zStr("WatchComments [*\"true\"|\"false\"]"); }
    zStr Execute(const zStr& line, zStr&) override { return Switch(line, M().comments); }
};

class ListMessagesVerb : public zScriptMessage {
public:
    zStr Syntax() const override { return zStr("ListMessages [dumpFileName]"); }
    zStr Execute(const zStr& line, zStr&) override {
        zStr heading("There are ");
        heading += gVerbCount;
        heading += " messages available:\n";
        zStr fileName = OptionalWord(line, 1);
        if (fileName.LengthConst() == 0) {
            Diag() << heading.CStr();
            zDiagIndent indent;
            for (zScriptMessage* v = gVerbs; v != nullptr; v = v->Next()) Diag() << v->Syntax().CStr() << "\n";
            return zStr();
        }
        zStr text(heading);
        zStr lines;
        // Inserting each line at the front reverses the list, so a file shows the verbs in order
        // of construction while the diagnostic stream shows the newest first.
        for (zScriptMessage* v = gVerbs; v != nullptr; v = v->Next()) lines.Insert(v->Syntax() + "\n", 0);
        text += lines;
        WriteTo(fileName, text);
        return zStr();
    }
};

class SetLogFileVerb : public zScriptMessage {
public:
    zStr Syntax() const override { return zStr("SetLogFile logFileName [\"append\"]"); }
    zStr Execute(const zStr& line, zStr&) override {
        zStr name = RequiredWord(line, 1, "the log file's name");
        zStr mode = OptionalWord(line, 2);
        bool append = mode == zStr("true") || mode == zStr("append");
        Manager& m = M();
        // The old log is closed before the new one opens, which matters when both are the same
        // file. The new sink is stored only once opened and positioned, so a failure on the way
        // leaves no log.
        m.logSink.reset();
        std::unique_ptr<zStream> sink(Files().openWrite(name, !append));
        if (append) sink->SeekEnd();
        m.logSink = std::move(sink);
        return name;
    }
};

class VerboseOnVerb : public zScriptMessage {
public:
    zStr Syntax() const override { return zStr("VerboseOn verbName [verbName verbName ...]"); }
    zStr Execute(const zStr& line, zStr& comment) override {
        zStr name;
        for (int16_t i = 1; ScriptWord(line, i, name); ++i) {
            // An unknown name is merely noted in the comment; the remaining names are still
            // handled and no script error is counted.
            if (zDiagChannel* channel = FindDiagChannel(name.CStr())) {
                channel->Set(true);
                comment += "Verbose mode on for <";
            } else {
                comment += "No verbose entry for name <";
            }
            comment += name;
            comment += ">\n";
        }
        return zStr();
    }
};

class DeleteFileVerb : public zScriptMessage {
public:
    zStr Syntax() const override { return zStr("DeleteFile fileName [fileName ...]"); }
    zStr Execute(const zStr& line, zStr& comment) override {
        zStr name;
        for (int16_t i = 1; ScriptWord(line, i, name); ++i) {
            zStr full;
            zStr reason;
            // A false return adds the full name and reason to the comment, and the loop goes on to
            // the next file.
            if (!Files().remove(name, full, reason)) {
                comment += full;
                comment += ":  ";
                comment += reason;
                comment += "\r\n";
            }
        }
        return zStr();
    }
};

// Constructed in this order, each at the head: the list runs from
// DeleteFile to Debugger.
DebuggerVerb gDebuggerVerb;
GlobalVerb gGlobalVerb;
ListGlobalsVerb gListGlobalsVerb;
ParamVerb gParamVerb;
CallVerb gCallVerb;
WatchMessagesVerb gWatchMessagesVerb;
WatchCommentsVerb gWatchCommentsVerb;
ListMessagesVerb gListMessagesVerb;
SetLogFileVerb gSetLogFileVerb;
VerboseOnVerb gVerboseOnVerb;
DeleteFileVerb gDeleteFileVerb;

// Compares the name with the first word of each syntax text, so Call scriptName [...] answers to
// Call. The search starts at the head, so of two verbs with the same name the one constructed
// later is found.
zScriptMessage* FindVerb(const zStr& name) {
    for (zScriptMessage* v = gVerbs; v != nullptr; v = v->Next()) {
        zStr syntax = v->Syntax();
        zStr first;
        if (!syntax.Word(0, first)) {
            Diag() << "Empty syntax string!\n";
            InternalInconsistency(kErrGeneral, kModule, 742);
        }
        if (first == name) return v;
    }
    return nullptr;
}

// ---------------------------------------------------------------- start-up step

class ScriptStep : public zAutoInit {
public:
    void Init() override {
        if (gManager != nullptr) return;
        gManager = new Manager;
        // This bottom entry keeps the index of the top entry from going below 0 outside calls.
        // ScriptCallDepth leaves it out of its count.
        gManager->callStack.Append("");
    }
    void Fini() override {
        if (gManager == nullptr) return;
        if (gManager->callStack.Count() > 0) gManager->callStack.DeleteItem(int16_t(gManager->callStack.Count() - 1));
        gManager->logSink.reset();
        delete gManager;
        gManager = nullptr;
    }
    const char* Name() const override { return "Script mgr"; }
    int16_t Priority() const override { return 1024; }
};

ScriptStep gScriptStep;
// The comma expression makes registration happen while this constant is initialised, before any
// code has to ask for the step.
[[maybe_unused]] const bool kStepRegistered = (gScriptStep.Register(), true);

// Keeps the count of running script files; the last one to end clears the stop.
class RunScope {
public:
    // Only the outermost run clears an old stop. A nested run must keep the flag, or the calling
    // scripts would go on after a quit.
    RunScope() {
        if (gRunDepth == 0) gStopping = false;
        ++gRunDepth;
    }
    ~RunScope() {
        if (--gRunDepth == 0) gStopping = false;
    }
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;
};

// Keeps a call's arguments on the stack for exactly as long as its script runs, also when an error
// unwinds out of it.
class CallScope {
public:
    explicit CallScope(const zStr& arguments) { M().callStack.Append(arguments); }
    ~CallScope() {
        // The manager may have been shut down during the call, and the bottom entry must stay in
        // any case.
        if (gManager != nullptr && gManager->callStack.Count() > 1)
            gManager->callStack.DeleteItem(int16_t(gManager->callStack.Count() - 1));
    }
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;
};

}  // namespace

// The table is copied, so the caller's own may go away; what its entries point to must stay valid.
void SetScriptFiles(const zScriptFiles& files) { gFiles = files; }
const zScriptFiles& ScriptFiles() { return gFiles; }

zAutoInit& ScriptAutoInit() { return gScriptStep; }
bool ScriptManagerActive() { return gManager != nullptr; }
int16_t ScriptErrorCount() { return gErrors; }
// Like the queries around it, this can be asked without a manager and then answers 0.
int16_t ScriptCallDepth() { return gManager != nullptr ? int16_t(gManager->callStack.Count() - 1) : 0; }
bool ScriptEchoOn() { return gManager != nullptr && gManager->echo != 0; }
bool ScriptCommentsOn() { return gManager != nullptr && gManager->comments != 0; }
bool ScriptLogSinkOpen() { return gManager != nullptr && gManager->logSink != nullptr; }

// Words count from 0. Parsing goes into a local word, so out keeps its old value when there are
// too few words or n is negative.
bool ScriptWord(const zStr& text, int16_t n, zStr& out) {
    if (n < 0) return false;
    const char* p = text.CStr();
    zStr word;
    for (int16_t i = 0; i <= n; ++i)
        if (!ParseWord(p, word)) return false;
    out = word;
    return true;
}

// Each word is parsed in full, so an unmatched quote raises an error here as well.
int16_t ScriptWordCount(const zStr& text) {
    const char* p = text.CStr();
    zStr word;
    int16_t count = 0;
    while (count < INT16_MAX && ParseWord(p, word)) ++count;
    return count;
}

// Makes text that the word parser reads back as this one value. An empty value becomes a pair of
// quotes, so it still holds its place among the arguments.
zStr ScriptQuoted(const zStr& value) {
    // A value that reads back as itself, alone, stays as it is.
    const char* p = value.CStr();
    zStr word;
    bool plain = *p != '"' && ParseWord(p, word) && *p == '\0' && word == value;
    if (plain) return value;
    std::string out = "\"";
    const char* v = value.CStr();
    for (size_t i = 0; v[i] != '\0'; ++i) {
        char c = v[i];
        if (c == '"') {
            out += "\\\"";
        } else if (c == '\\' && (v[i + 1] == '\0' || v[i + 1] == '"' || v[i + 1] == '\\')) {
            out += "\\\\";
        } else {
            out += c;
        }
    }
    out += '"';
    if (out.size() > zStr::kMaxLength) ReportError(kErrGeneral, kModule, 520, "A quoted script value is too long.\n");
    zStr quoted;
    quoted.Assign(out.c_str(), uint16_t(out.size()));
    return quoted;
}

// Having no such file is a normal case and ends quietly.
void RunAutoScript() {
    zStr path(ExeDir());
    path += "auto.scr";
    if (!Files().exists(path)) return;
    RunScriptPath(path, false);
}

void RunScript(const zFileSpec& script) { RunScriptFile(script, true); }

zStr RunScriptFile(const zFileSpec& script, bool mustExist) {
    return RunScriptPath(Files().fullName(script), mustExist);
}

// Returns the result of the last line executed. No arguments are pushed here, so digit references
// in the script see those of whichever call is on top; CallScript pushes its own first.
zStr RunScriptPath(const zStr& path, bool mustExist) {
    // Called only for its check, so that a missing manager is reported before any file is touched.
    M();
    if (gScriptChannel.On()) Diag() << "Script Mgr:  Executing \"" << path.CStr() << "\".\n";
    if (!Files().exists(path)) {
        if (!mustExist) return zStr();
        zStr message("Script \"");
        message += path;
        message += "\" not available!";
        ReportError(kErrGeneral, kModule, 598, message.CStr());
    }
    RunScope run;
    zTextFileOnFile file(path, 0);
    zWaitCursor wait;
    // The total is compared before and after, so errors in scripts called from this one count too:
    // from 5 to 8 reports 3. Those scripts have already reported theirs.
    const int32_t before = gErrorsTotal;
    zStr last;
    zStr line;
    while (!gStopping && file.Read(line)) {
        if (!HasWord(line)) continue;
        // A line holding only a comment also gets here, and its empty result replaces the previous
        // one.
        last = ExecuteScriptLine(line);
    }
    if (gErrorsTotal != before) Diag() << (gErrorsTotal - before) << " errors executing script file!\n";
    return last;
}

// Errors in expanding the line or splitting it into words pass to the caller; only those raised
// while the verb executes are caught and counted here.
zStr ExecuteScriptLine(const zStr& line) {
    Manager& m = M();
    LetMessagesThrough();
    // Tested again because letting messages through may just have set it.
    if (gStopping) return zStr();
    zWaitCursor wait;
    zStr expanded = Expand(line);
    zStr name;
    bool hasWord = ScriptWord(expanded, 0, name);
    // Nothing but a comment or blanks is left. It goes on to the echo only when comments are being
    // watched.
    if (!hasWord && !m.comments) return zStr();
    zStr result;
    zStr comment;
    zScriptMessage* verb = hasWord ? FindVerb(name) : nullptr;
    if (verb != nullptr) {
        zStr normalized(name);
        zStr word;
        zStr value;
        // With gDir holding my dir, Call setup gDir becomes Call setup "my dir"; the quotes keep
        // later words at their numbers. Quotes in the script do not prevent the replacement, since
        // the word is looked up without them.
        for (int16_t i = 1; ScriptWord(expanded, i, word); ++i) {
            normalized += ' ';
            if (verb->ArgMayBeGlobal(i) && GetScriptGlobal(word, value))
                normalized += ScriptQuoted(value);
            else
                normalized += ScriptQuoted(word);
        }
        Echo(">", normalized);
        zTry([&] { result = verb->Execute(normalized, comment); },
             [&](int16_t) {
                 // A failing verb costs only its own line: the error is counted, any partial
                 // result is dropped and the script continues.
                 CountError();
                 Diag() << "**** script error executing {" << normalized.CStr() << "}\n";
                 result.Clear();
             });
    } else {
        Echo(">", line);
        // A first word that matches no verb is looked up as a global, whose value becomes the
        // result. This is not counted as an error.
        if (hasWord) GetScriptGlobal(name, result);
    }
    // The verb may have led to the manager's shutdown. Then m refers to a deleted object and Echo
    // would report an error, so nothing below may run.
    if (gManager == nullptr) return result;
    Echo("=", result);
    if (m.echo || m.logSink) EchoRaw(zStr("             Comment:    ") + comment + "\r\n\r\n");
    return result;
}

zStr CallScript(const zStr& argumentText) {
    M();
    zDiagIndent indent;
    zStr name;
    if (!ScriptWord(argumentText, 0, name)) {
        Diag() << "Call without a script name.\n";
        ReportError(kErrGeneral, kModule, 640, "A script call names no script.\n");
    }
    // Only this local name gets the extension; the text pushed below keeps the name as the caller
    // wrote it, and that is what %0 yields.
    name.SetExtension(zStr("scr"));
    // Tested before the push, so a script that calls itself ends in an error after a bounded
    // number of levels.
    if (ScriptCallDepth() >= kMaxScriptCallDepth) {
        Diag() << "Script calls nest deeper than " << kMaxScriptCallDepth << ": \"" << name.CStr() << "\" not run.\n";
        ReportError(kErrGeneral, kModule, 648, "Script calls nest too deep.\n");
    }
    CallScope call(argumentText);
    zStr path;
    // A script that is not found goes on under its plain name, so that RunScriptPath reports it as
    // not available.
    if (!Files().find(name, path)) path = name;
    return RunScriptPath(path, true);
}

bool GetScriptGlobal(const zStr& name, zStr& value) { return M().globals.Find(name, value); }

void SetScriptGlobal(const zStr& name, const zStr& value) { M().globals.Set(name, value); }

void RemoveScriptGlobal(const zStr& name) { M().globals.Delete(name); }

void GetRequiredScriptGlobal(const zStr& name, zStr& value) {
    if (GetScriptGlobal(name, value)) return;
    Diag() << "couldn't get required script global:  \"" << name.CStr() << "\"!\n";
    InternalInconsistency(kErrGeneral, kModule, 957);
}

// Upper and lower case share a slot: b and B both set index 1.
void SetScriptParam(char c, const zStr& value) {
    Manager& m = M();
    if (!IsAsciiDigit(c) && !IsAsciiLetter(c)) {
        Diag() << "Illegal global parameter character:  " << c << "\n";
        InternalInconsistency(kErrGeneral, kModule, 885);
    }
    // A digit lands before the first letter, where the vector's range check
    // refuses it.
    char upper = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
    m.params.Replace(int16_t(upper - 'A'), value.CStr());
}

// Does not check c itself, so callers must pass a letter, as Expand does after its own test.
zStr ScriptParam(char c) {
    char upper = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
    return zStr(M().params.Text(int16_t(upper - 'A')));
}

void DumpScriptCallStack() {
    Manager& m = M();
    Diag() << "Script mgr call stack has " << m.callStack.Count() << " items:\n";
    zDiagIndent indent;
    // Runs from the innermost call down to the empty bottom entry, so one item more than the call
    // depth is listed.
    for (int16_t i = int16_t(m.callStack.Count() - 1); i >= 0; --i) Diag() << "{" << m.callStack.Text(i) << "}\n";
}
