// Runs a built program of this project as a child process, with its standard output and error
// sent to files, for tests of what a user sees: exit status, messages, signals.
#pragma once

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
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
    // Starts program with args; its output goes to out and err.
    Child(const std::filesystem::path& program, const std::vector<std::string>& args, std::filesystem::path out,
          std::filesystem::path err)
        : m_out(std::move(out)), m_err(std::move(err)) {
        std::vector<std::string> all{program.string()};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 1, m_out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&fa, 2, m_err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (posix_spawn(&m_pid, all[0].c_str(), &fa, nullptr, argv.data(), environ) != 0) m_pid = -1;
        posix_spawn_file_actions_destroy(&fa);
    }
    ~Child() {
        if (m_pid > 0 && !m_done) {
            ::kill(m_pid, SIGKILL);
            Wait();
        }
    }
    bool Started() const { return m_pid > 0; }
    void Signal(int sig) { ::kill(m_pid, sig); }

    // The exit status: the code, or 128 + the signal that killed it, or -1 when it is still
    // running after timeout (it is then killed).
    int Wait(std::chrono::seconds timeout = std::chrono::seconds(60)) {
        if (m_done) return m_status;
        auto until = std::chrono::steady_clock::now() + timeout;
        int st = 0;
        for (;;) {
            pid_t r = ::waitpid(m_pid, &st, WNOHANG);
            if (r == m_pid) break;
            if (std::chrono::steady_clock::now() > until) {
                ::kill(m_pid, SIGKILL);
                ::waitpid(m_pid, &st, 0);
                m_done = true;
                return m_status = -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        m_done = true;
        return m_status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    }
    // Waits until the standard output holds text (true), or the timeout passes.
    bool WaitForOutput(const std::string& text, std::chrono::seconds timeout = std::chrono::seconds(60)) {
        auto until = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < until) {
            if (ReadText(m_out).find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    std::string Out() const { return ReadText(m_out); }
    std::string Err() const { return ReadText(m_err); }

private:
    std::filesystem::path m_out, m_err;
    pid_t m_pid = -1;
    bool m_done = false;
    int m_status = -1;
};

} // namespace kvtest
