// The real program started where it has no window system to show its windows on.

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Outcome {
    std::string error;  // what the program wrote to stderr; empty when it ran on
    int status = -1;    // its exit status, -1 when a signal ended it or it ran on
    bool ranOn = false;
};

// Runs the program with this environment minus every variable that names a window system,
// plus `added`; it is killed if it still runs after a few seconds, as it would if it had found
// a display after all.
Outcome RunWithout(const std::vector<std::string>& added) {
    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string variable = *entry;
        const std::string name = variable.substr(0, variable.find('='));
        if (name != "DISPLAY" && name != "WAYLAND_DISPLAY" && name != "QT_QPA_PLATFORM") {
            variables.push_back(variable);
        }
    }
    variables.insert(variables.end(), added.begin(), added.end());
    std::vector<char*> envp;
    for (std::string& variable : variables) {
        envp.push_back(variable.data());
    }
    envp.push_back(nullptr);

    int error[2];
    if (::pipe(error) != 0) {
        ADD_FAILURE() << "pipe failed";
        return {};
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, error[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, error[0]);
    posix_spawn_file_actions_addclose(&actions, error[1]);
    char program[] = NOZOKI_PROGRAM_PATH;
    char* argv[] = {program, nullptr};
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, program, &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(error[1]);
    Outcome outcome;
    if (spawned != 0) {
        ::close(error[0]);
        ADD_FAILURE() << "cannot start " << program << ": " << std::strerror(spawned);
        return outcome;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd readable{error[0], POLLIN, 0};
        if (left.count() <= 0 || ::poll(&readable, 1, static_cast<int>(left.count())) == 0) {
            outcome.ranOn = true;
            ::kill(pid, SIGKILL);
            break;
        }
        char buffer[512];
        const ssize_t got = ::read(error[0], buffer, sizeof(buffer));
        if (got <= 0) {
            break;
        }
        outcome.error.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(error[0]);
    int status = 0;
    static_cast<void>(::waitpid(pid, &status, 0));
    if (WIFEXITED(status)) {
        outcome.status = WEXITSTATUS(status);
    }
    return outcome;
}

TEST(NoDisplay, TheProgramSaysWhatIsMissingInOneLineAndEndsWithStatusOne) {
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        {{}, "nozoki: no display to show its windows on: DISPLAY is not set\n"},
        {{"DISPLAY=:99999"},
         "nozoki: no display to show its windows on: cannot connect to DISPLAY=:99999\n"},
    };
    for (const auto& [added, line] : cases) {
        const Outcome outcome = RunWithout(added);
        ASSERT_FALSE(outcome.ranOn) << "it still ran after 10 s, showing its windows somewhere";
        EXPECT_EQ(outcome.error, line);
        EXPECT_EQ(outcome.status, 1) << line;
    }
}

}  // namespace
