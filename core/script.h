// The script interpreter: script files of one command a line that switch
// diagnostic channels on, keep a script log, set globals and parameters, call
// other scripts with arguments and delete files. The script manager is the
// start-up step "Script mgr"; scripts run between its Init and its Fini.
//
// Words on a line are blank-separated, or double-quoted with \" for a quote
// and \\ for a backslash inside the quotes.
#pragma once

#include <cstdint>

#include "core/str.h"

class zFileSpec;
class zStream;
class zAutoInit;

// "auto.scr" in the program's directory, when it exists.
void RunAutoScript();
// The script file, which must exist.
void RunScript(const zFileSpec& script);
// Runs each line of the file; the last line's result.
zStr RunScriptFile(const zFileSpec& script, bool mustExist);
zStr RunScriptPath(const zStr& path, bool mustExist);
zStr ExecuteScriptLine(const zStr& line);
// argumentText: the script's name (its extension becomes "scr") and its
// arguments, as words.
zStr CallScript(const zStr& argumentText);

bool GetScriptGlobal(const zStr& name, zStr& value);
void SetScriptGlobal(const zStr& name, const zStr& value);
void RemoveScriptGlobal(const zStr& name);
void GetRequiredScriptGlobal(const zStr& name, zStr& value);
// c: "A" to "Z" in either case (a digit names no parameter).
void SetScriptParam(char c, const zStr& value);
zStr ScriptParam(char c);
void DumpScriptCallStack();

bool ScriptManagerActive();
int16_t ScriptErrorCount();
int16_t ScriptCallDepth();  // the active calls, the bottom entry not counted
bool ScriptEchoOn();
bool ScriptCommentsOn();
bool ScriptLogSinkOpen();
zAutoInit& ScriptAutoInit();

constexpr int16_t kMaxScriptCallDepth = 32;

// The words of a script line, and the form in which a text stays one word.
bool ScriptWord(const zStr& text, int16_t n, zStr& out);
int16_t ScriptWordCount(const zStr& text);
zStr ScriptQuoted(const zStr& value);

// The disk behind the interpreter, registered by the storage layer.
struct zScriptFiles {
    zStr (*fullName)(const zFileSpec& spec);
    bool (*exists)(const zStr& path);
    // truncate: emptied or created; otherwise opened or created. Text type
    // and creator codes.
    zStream* (*openWrite)(const zStr& path, bool truncate);
    // false with the full path and the reason.
    bool (*remove)(const zStr& path, zStr& fullPath, zStr& reason);
    // The "CWLSCRPATH" directories of "parm.txt", then the search path.
    bool (*find)(const zStr& fileName, zStr& fullPath);
};
void SetScriptFiles(const zScriptFiles& files);
const zScriptFiles& ScriptFiles();
