// The file-descriptor owner: each way of letting a descriptor go closes it exactly
// once, seen from the other end of a pipe (its reader gets end of file only when
// every writer is closed).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>

#include "host/capture/unique_fd.h"

namespace {

using host::Pipe;
using host::UniqueFd;

// Whether the pipe's write end is closed: its reader sees end of file rather than
// "nothing yet".
bool writer_closed(const UniqueFd& read_end) {
  char byte = 0;
  const ssize_t n = ::read(read_end.get(), &byte, 1);
  return n == 0;
}

Pipe nonblocking_pipe() {
  Pipe pipe;
  EXPECT_TRUE(host::open_pipe(pipe));
  ::fcntl(pipe.read_end.get(), F_SETFL, O_NONBLOCK);
  return pipe;
}

TEST(UniqueFd, EveryWayOfLettingGoClosesOnce) {
  const struct {
    const char* what;
    // Does something with the owner of the write end; returns a descriptor it was
    // given up to, if any.
    std::function<std::optional<int>(std::optional<UniqueFd>& owner)> act;
    bool closed;
  } cases[] = {
      {"kept", [](auto&) { return std::nullopt; }, false},
      {"destroyed",
       [](auto& owner) {
         owner.reset();
         return std::nullopt;
       },
       true},
      {"reset",
       [](auto& owner) {
         owner->reset();
         return std::nullopt;
       },
       true},
      {"released",
       [](auto& owner) {
         const int fd = owner->release();
         owner.reset();
         return std::optional<int>(fd);
       },
       false},
      {"moved out, the new owner kept",
       [](auto& owner) {
         UniqueFd other = std::move(*owner);
         owner.reset();
         return std::optional<int>(other.release());
       },
       false},
      {"moved out, the new owner destroyed",
       [](auto& owner) {
         { UniqueFd other = std::move(*owner); }
         EXPECT_FALSE(owner->is_open());
         return std::nullopt;
       },
       true},
      {"assigned over",
       [](auto& owner) {
         *owner = UniqueFd();
         return std::nullopt;
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Pipe pipe = nonblocking_pipe();
    std::optional<UniqueFd> owner(std::move(pipe.write_end));
    EXPECT_FALSE(pipe.write_end.is_open());
    const std::optional<int> given_up = c.act(owner);
    EXPECT_EQ(writer_closed(pipe.read_end), c.closed);
    // A descriptor given up is still open, and is the caller's to close.
    if (given_up) {
      EXPECT_EQ(::close(*given_up), 0);
      EXPECT_TRUE(writer_closed(pipe.read_end));
    }
  }
}

TEST(UniqueFd, PipesCloseOnExec) {
  Pipe pipe;
  ASSERT_TRUE(host::open_pipe(pipe));
  for (const UniqueFd* end : {&pipe.read_end, &pipe.write_end}) {
    SCOPED_TRACE(end == &pipe.read_end ? "read end" : "write end");
    ASSERT_TRUE(end->is_open());
    EXPECT_NE(::fcntl(end->get(), F_GETFD) & FD_CLOEXEC, 0);
  }
  // Opening a pipe into a used one closes what it held.
  Pipe first = nonblocking_pipe();
  Pipe second;
  second.write_end = std::move(first.write_end);
  ASSERT_TRUE(host::open_pipe(second));
  EXPECT_TRUE(writer_closed(first.read_end));
}

}  // namespace
