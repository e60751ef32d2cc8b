// Faults that need a process of their own: another user's rights, a file
// system or a resource limit that must not leak into the other tests.
#pragma once

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace testing_support {

// Runs `body` in a child process and returns the text it produced, or says
// how the child ended when it ended otherwise (a signal, a hang).
inline std::string InChild(const std::function<std::string()>& body, unsigned timeoutSeconds = 60) {
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeEnds[0]);
    ::alarm(timeoutSeconds);
    const std::string text = body();
    const ssize_t written = ::write(pipeEnds[1], text.data(), text.size());
    ::_exit(written == static_cast<ssize_t>(text.size()) ? 0 : 1);
  }
  ::close(pipeEnds[1]);
  std::string text;
  char buffer[512];
  for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  ::close(pipeEnds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (WIFSIGNALED(status)) return text + "[child ended by signal " + std::to_string(WTERMSIG(status)) + "]";
  return text;
}

// Leaves root's rights for those of "nobody", so that permissions apply.
inline bool BecomeNobody() {
  return ::geteuid() != 0 || (::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0);
}

}  // namespace testing_support
