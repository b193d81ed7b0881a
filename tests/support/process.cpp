/*
 * Starts a program in its own process group with pipes for its input and output, and gathers what
 * it prints until a text appears or the output ends. read_through() and finish() both draw on
 * read_more(), which applies one deadline set at the start. run() and output_of() do the whole
 * sequence for programs that need no input.
 */
#include "tests/support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <stdexcept>

namespace {

// Only for the printed line; execvp gets the words unquoted. The word don't becomes 'don'\''t',
// and an empty one becomes ''.
std::string quoted_for_shell(const std::string& word) {
  if (!word.empty() && word.find_first_of(" \t\n\"'\\$&;|<>()*?!#`[]{}~") == std::string::npos) {
    return word;
  }
  std::string quoted = "'";
  for (const char character : word) {
    quoted += character == '\'' ? "'\\''" : std::string(1, character);
  }
  return quoted + "'";
}

[[noreturn]] void become(const command& words, int input, int output) {
  setpgid(0, 0);
  prctl(PR_SET_PDEATHSIG, SIGTERM);  // a test that is killed leaves no emulator behind
  // An ignored signal stays ignored across exec, and the constructor ignores SIGPIPE in the
  // parent.
  signal(SIGPIPE, SIG_DFL);
  signal(SIGINT, SIG_DFL);
  dup2(input, STDIN_FILENO);
  dup2(output, STDOUT_FILENO);
  dup2(output, STDERR_FILENO);
  std::vector<char*> arguments;
  for (const std::string& word : words) {
    arguments.push_back(const_cast<char*>(word.c_str()));
  }
  arguments.push_back(nullptr);
  execvp(arguments[0], arguments.data());
  std::perror(arguments[0]);
  _exit(127);
}

}  // namespace

command operator+(command left, const command& right) {
  left.insert(left.end(), right.begin(), right.end());
  return left;
}

process::process(const command& words, std::chrono::seconds limit)
    : deadline_(std::chrono::steady_clock::now() + limit) {
  if (show_commands) {
    std::string line = "$";
    for (const std::string& word : words) {
      line += " " + quoted_for_shell(word);
    }
    std::puts(line.c_str());
  }
  std::fflush(stdout);
  // A write to a program that has ended then fails, so that send() can throw, where the signal
  // would kill the test.
  signal(SIGPIPE, SIG_IGN);

  std::array<int, 2> input{};
  std::array<int, 2> output{};
  if (pipe2(input.data(), O_CLOEXEC) != 0 || pipe2(output.data(), O_CLOEXEC) != 0) {
    throw std::runtime_error("cannot make a pipe");
  }
  id_ = fork();
  if (id_ < 0) {
    throw std::runtime_error("cannot start " + words[0]);
  }
  if (id_ == 0) {
    become(words, input[0], output[1]);
  }
  // Parent and child both set the group, since either may run first and kill(-id_) needs it to
  // exist.
  setpgid(id_, id_);
  close(input[0]);
  // While the parent held this end open, read_more() would never see the end of the output.
  close(output[1]);
  input_pipe_ = input[1];
  output_pipe_ = output[0];
}

process::~process() {
  // finish() sets the id to 0 once it has reaped the program; kill() with 0 would hit the test's
  // own group.
  if (id_ != 0) {
    kill(-id_, SIGKILL);
    waitpid(id_, nullptr, 0);
  }
  close(input_pipe_);
  close(output_pipe_);
  if (show_commands) {
    constexpr size_t most_shown = 6000;
    std::fputs(output_.c_str() + output_.size() - std::min(output_.size(), most_shown), stdout);
  }
}

bool process::read_more() {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline_ - std::chrono::steady_clock::now());
  pollfd waiting = {output_pipe_, POLLIN, 0};
  if (left.count() <= 0 || poll(&waiting, 1, static_cast<int>(left.count())) <= 0) {
    throw std::runtime_error("the time limit has passed");
  }
  std::string chunk(4096, '\0');
  const ssize_t size = read(output_pipe_, chunk.data(), chunk.size());
  if (size <= 0) {
    return false;
  }
  chunk.resize(size);
  std::erase(chunk, '\r');
  output_ += chunk;
  return true;
}

std::string process::read_through(const std::string& text) {
  size_t found = 0;
  // The search restarts at consumed_ after every chunk, so a text that is split between two reads
  // is still found.
  while ((found = output_.find(text, consumed_)) == std::string::npos) {
    if (!read_more()) {
      throw std::runtime_error("the program ended without printing: " + text);
    }
  }
  std::string passed = output_.substr(consumed_, found + text.size() - consumed_);
  consumed_ += passed.size();
  return passed;
}

void process::send(const std::string& text) const {
  if (write(input_pipe_, text.data(), text.size()) != std::ssize(text)) {
    throw std::runtime_error("the program takes no more input");
  }
}

void process::interrupt() const { kill(-id_, SIGINT); }

int process::finish() {
  // Emptying the pipe first keeps the program from blocking on a full one before it can exit.
  while (read_more()) {
  }
  int status = 0;
  waitpid(id_, &status, 0);
  id_ = 0;
  // A death by signal is reported as shells do: SIGKILL, number 9, gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

outcome run(const command& words) {
  process program(words);
  const int status = program.finish();
  return {status, program.output()};
}

std::string output_of(const command& words) {
  outcome result = run(words);
  if (result.status != 0) {
    throw std::runtime_error(words[0] + " failed:\n" + result.output);
  }
  return std::move(result.output);
}
