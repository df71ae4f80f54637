// WinExec over fork and exec.
#include "platform/winexec.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/dos.h"
#include "platform/testing.h"

namespace winexec_detail {

// Runs of blanks give no empty words, and a null command line gives an empty list. Quotes have no
// special meaning: a quoted name with a blank in it still becomes two words.
std::vector<std::string> SplitWords(const char* cmdLine) {
    std::vector<std::string> words;
    std::string cur;
    for (const char* p = cmdLine ? cmdLine : ""; *p; ++p) {
        if (*p == ' ' || *p == '\t') {
            if (!cur.empty()) words.push_back(cur);
            cur.clear();
        } else {
            cur += *p;
        }
    }
    if (!cur.empty()) words.push_back(cur);
    return words;
}

// The grandchild runs the program, so no zombie is left behind; a pipe
// closed on exec tells whether exec worked.
int Spawn(const std::vector<std::string>& argv) {
    if (argv.empty()) return ENOENT;
    std::vector<char*> args;
    // The pointers lead into argv's own strings, so argv must outlive this array; execvp needs the
    // null that follows as the end mark.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return errno;
    pid_t child = fork();
    if (child < 0) {
        int e = errno;
        close(fds[0]);
        close(fds[1]);
        return e;
    }
    if (child == 0) {
        close(fds[0]);
        pid_t grand = fork();
        if (grand == 0) {
            execvp(args[0], args.data());
            int e = errno;
            ssize_t ignored = write(fds[1], &e, sizeof e);
            (void)ignored;
            // _exit and not exit: this copy of the process must not run the parent's exit handlers
            // or flush its stdio buffers a second time.
            _exit(127);
        }
        if (grand < 0) {
            int e = errno;
            ssize_t ignored = write(fds[1], &e, sizeof e);
            (void)ignored;
        }
        _exit(0);
    }
    // The parent's own write end must be closed before the read below, or the read would never
    // reach end of file after a successful exec.
    close(fds[1]);
    int status = 0;
    // Reaps the middle process, which exits as soon as it has forked, so this wait does not last
    // as long as the program runs.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int err = 0;
    ssize_t n;
    do {
        n = read(fds[0], &err, sizeof err);
    } while (n < 0 && errno == EINTR);
    close(fds[0]);
    // A whole int is the errno of a failed fork or exec; end of file gives n == 0 and so success.
    return n == ssize_t(sizeof err) ? err : 0;
}

}  // namespace winexec_detail

UINT WinExec(const char* cmdLine, UINT show) {
    ptest::RecordProgramStart({cmdLine ? cmdLine : "", show});
    std::vector<std::string> words = winexec_detail::SplitWords(cmdLine);
    if (words.empty()) return 2;
    std::string host;
    if (!dos::ToHostPath(words[0].c_str(), host)) return dos::Errno() == dos::kErrFileNotFound ? 2 : 3;
    struct stat st;
    bool found = stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    // Behaves like the 3.1 platform: a name without an extension means ".EXE".
    std::string base = words[0].substr(words[0].find_last_of("\\:") == std::string::npos
                                           ? 0
                                           : words[0].find_last_of("\\:") + 1);
    // Only a last path part without a dot is tried again: C:\TOOLS\EDIT becomes C:\TOOLS\EDIT.EXE,
    // while EDIT.COM stays as given.
    if (!found && base.find('.') == std::string::npos) {
        std::string withExe;
        if (dos::ToHostPath((words[0] + ".EXE").c_str(), withExe) && stat(withExe.c_str(), &st) == 0 &&
            S_ISREG(st.st_mode)) {
            host = withExe;
            found = true;
        }
    }
    if (!found) {
        // Tells the two failures apart: 3 when the directory itself is absent, 2 when only the
        // file is.
        std::string dir = host.substr(0, host.find_last_of('/') == std::string::npos ? 0 : host.find_last_of('/'));
        struct stat ds;
        return (!dir.empty() && stat(dir.c_str(), &ds) != 0) ? 3 : 2;
    }
    std::vector<std::string> argv;
    const char* launcher = std::getenv("ARBOLET_LAUNCHER");
    // With a launcher in front the file is only an argument, so it needs no execute permission.
    if (launcher && *launcher) argv.push_back(launcher);
    else if (access(host.c_str(), X_OK) != 0) return 11;
    argv.push_back(host);
    argv.insert(argv.end(), words.begin() + 1, words.end());
    int err = winexec_detail::Spawn(argv);
    if (err == 0) return 33;
    if (err == ENOENT) return 2;
    if (err == EACCES || err == ENOEXEC) return 11;
    return 0;
}
