// Other programs, run under a time limit.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

using command = std::vector<std::string>;

command operator+(command left, const command& right);

// Whether each command and its output are printed. CTest shows them when a test fails.
inline bool show_commands = true;

// A running program, with both its outputs on one pipe. Every wait throws at the time limit.
class process {
 public:
  explicit process(const command& words, std::chrono::seconds limit = std::chrono::seconds(120));
  process(const process&) = delete;
  process& operator=(const process&) = delete;
  ~process();  // ends the program, and whatever that started

  // Returns the new output up to and including `text`; throws if the program ends first.
  std::string read_through(const std::string& text);
  void send(const std::string& text) const;
  void interrupt() const;  // as Ctrl-C does

  // Waits for the end and returns the exit status.
  int finish();

  // All output so far, without carriage returns.
  const std::string& output() const { return output_; }

 private:
  bool read_more();

  std::chrono::steady_clock::time_point deadline_;
  pid_t id_ = 0;
  int input_pipe_ = -1;
  int output_pipe_ = -1;
  std::string output_;
  size_t consumed_ = 0;
};

struct outcome {
  int status;
  std::string output;
};

outcome run(const command& words);

// The output of a command that has to succeed.
std::string output_of(const command& words);
