// A built program run as a child in a process group of its own (as a shell runs a
// job), so a test can signal the whole group and bound how long it waits.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace testutil {

struct ChildSetup {
  std::filesystem::path dir;               // working folder; stdout.txt, stderr.txt go there
  std::vector<std::string> unset_env;      // variables removed
  std::vector<std::string> set_env;        // "NAME=VALUE"
  std::optional<rlim_t> file_limit_bytes;  // RLIMIT_FSIZE, a full disk for one process tree
  std::string stdout_path;                 // instead of stdout.txt: a FIFO or a device
                                           // (/dev/full) is opened as it is, never created
  std::string stderr_path;                 // instead of stderr.txt
  // Standard output or error into a pipe whose reader has gone before the child
  // starts: its first write there fails (EPIPE, SIGPIPE) every time.
  bool stdout_reader_gone = false;
  bool stderr_reader_gone = false;
};

class ChildProcess {
 public:
  ChildProcess(const std::vector<std::string>& args, const ChildSetup& setup) {
    std::vector<std::string> env_text = setup.set_env;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry = *e;
      const std::string name = entry.substr(0, entry.find('='));
      bool drop = false;
      for (const std::string& u : setup.unset_env) drop = drop || u == name;
      for (const std::string& s : setup.set_env) drop = drop || s.substr(0, s.find('=')) == name;
      if (!drop) env_text.push_back(entry);
    }
    std::vector<char*> argv, envp;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : env_text) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    const std::string out =
        setup.stdout_path.empty() ? (setup.dir / "stdout.txt").string() : setup.stdout_path;
    const std::string err =
        setup.stderr_path.empty() ? (setup.dir / "stderr.txt").string() : setup.stderr_path;
    const std::string dir = setup.dir.string();
    int gone[2] = {-1, -1};
    if (setup.stdout_reader_gone || setup.stderr_reader_gone) {
      if (::pipe2(gone, O_CLOEXEC) != 0) return;
      ::close(gone[0]);
    }
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setsid();
      ::signal(SIGPIPE, SIG_DFL);  // as a shell starts a job, whatever this process ignores
      if (::chdir(dir.c_str()) != 0) ::_exit(126);
      const int in_fd = ::open("/dev/null", O_RDONLY);
      // A device (/dev/full) or a FIFO is opened as it is: it cannot be created or
      // truncated.
      const auto open_output = [](const std::string& path) {
        struct stat st {};
        const bool special =
            path.rfind("/dev/", 0) == 0 || (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode));
        return special ? ::open(path.c_str(), O_WRONLY)
                       : ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      };
      const int out_fd = open_output(out);
      const int err_fd = open_output(err);
      ::dup2(in_fd, 0);
      ::dup2(out_fd, 1);
      ::dup2(err_fd, 2);
      if (setup.stdout_reader_gone) ::dup2(gone[1], 1);
      if (setup.stderr_reader_gone) ::dup2(gone[1], 2);
      if (setup.file_limit_bytes) {
        const rlimit limit{*setup.file_limit_bytes, *setup.file_limit_bytes};
        ::setrlimit(RLIMIT_FSIZE, &limit);
      }
      ::execve(argv[0], argv.data(), envp.data());
      ::_exit(127);
    }
    if (gone[1] >= 0) ::close(gone[1]);
  }
  ~ChildProcess() {
    if (pid_ > 0 && !status_) {
      ::kill(-pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return pid_ > 0; }
  void signal_group(int signal_number) const { ::kill(-pid_, signal_number); }

  // The exit status (128 + N when ended by signal N), or nullopt when it has not
  // ended within `limit`.
  std::optional<int> wait_for(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!status_) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        break;
      }
      if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return status_;
  }

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

// A folder with little room: a small tmpfs when this process may mount one, else a
// plain folder and a file size limit for the child (set `limit` in its ChildSetup).
class SmallDisk {
 public:
  SmallDisk(const std::filesystem::path& dir, size_t bytes) : dir_(dir), bytes_(bytes) {
    std::filesystem::create_directories(dir_);
    const std::string options = "size=" + std::to_string(bytes);
    const std::string command =
        "mount -t tmpfs -o " + options + " tmpfs '" + dir_.string() + "' 2>/dev/null";
    mounted_ = ::geteuid() == 0 && std::system(command.c_str()) == 0;
  }
  ~SmallDisk() {
    if (mounted_) std::system(("umount '" + dir_.string() + "' 2>/dev/null").c_str());
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool mounted() const { return mounted_; }
  std::optional<rlim_t> limit() const {
    return mounted_ ? std::nullopt : std::optional<rlim_t>(bytes_);
  }

 private:
  std::filesystem::path dir_;
  size_t bytes_;
  bool mounted_ = false;
};

}  // namespace testutil
