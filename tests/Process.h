// Runs a built program of this project as a child process, with its standard output and error
// sent to files, for tests of what a user sees: exit status, messages, signals.
#pragma once

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace kvtest {

// Something the build made, below its folder ("app/kestrava"); the test defines KV_BUILD_DIR.
inline std::filesystem::path BuiltProgram(const char* relative) { return std::filesystem::path(KV_BUILD_DIR) / relative; }

inline std::string ReadText(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class Child {
public:
    // Starts program with args; its output goes to out and err. The child dies with the test, so
    // a test stopped by CTest's timeout leaves no game running.
    Child(const std::filesystem::path& program, const std::vector<std::string>& args, std::filesystem::path out,
          std::filesystem::path err)
        : m_out(std::move(out)), m_err(std::move(err)) {
        std::vector<std::string> all{program.string()};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        const pid_t parent = ::getpid();
        // Only async-signal-safe calls between fork and exec.
        m_pid = ::fork();
        if (m_pid == 0) {
            if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) ::_exit(127);
            const int o = ::open(m_out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int e = ::open(m_err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (o < 0 || e < 0 || ::dup2(o, 1) < 0 || ::dup2(e, 2) < 0) ::_exit(127);
            ::execve(argv[0], argv.data(), environ);
            ::_exit(127);
        }
    }
    ~Child() {
        if (m_pid > 0 && !m_done) {
            ::kill(m_pid, SIGKILL);
            Wait();
        }
    }
    bool Started() const { return m_pid > 0; }
    void Signal(int sig) { ::kill(m_pid, sig); }

    // The exit status: the code, or 128 + the signal that killed it. Waits as long as the program
    // runs: the only limit is the test's own timeout.
    int Wait() {
        if (m_done || m_pid <= 0) return m_status;
        int st = 0;
        while (::waitpid(m_pid, &st, 0) < 0)
            if (errno != EINTR) return m_status;
        Finish(st);
        return m_status;
    }
    // False once the program has ended (its status is then kept for Wait).
    bool Running() {
        if (m_done || m_pid <= 0) return false;
        int st = 0;
        if (::waitpid(m_pid, &st, WNOHANG) != m_pid) return true;
        Finish(st);
        return false;
    }
    std::string Out() const { return ReadText(m_out); }
    std::string Err() const { return ReadText(m_err); }

private:
    void Finish(int st) {
        m_done = true;
        m_status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    }

    std::filesystem::path m_out, m_err;
    pid_t m_pid = -1;
    bool m_done = false;
    int m_status = -1;
};

} // namespace kvtest
