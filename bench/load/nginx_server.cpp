/*
 * Runs an nginx of its own on loopback that answers one target with a given status, content type
 * and body, so that it can be measured beside another server. The constructor writes the
 * configuration, spawns the master and polls until the served answer equals the given one; from
 * then on the process list serves for CPU accounting. Master and workers are found through /proc,
 * and both the listing and the shutdown rest on the master's pid. The destructor ends them all.
 */
#include "load/nginx_server.hpp"

#include <signal.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "load/child.hpp"

namespace tankwright::bench {

namespace {

using namespace std::chrono_literals;

// A string in nginx's configuration, in double quotes. "$" would start a
// variable in return's text and has no escape there.
std::string configString(const std::string& text) {
  // A body {"a":1} becomes "{\"a\":1}" in the file, which nginx reads back as the original bytes.
  std::string out = "\"";
  for (const char c : text) {
    if (c == '$') throw std::runtime_error("nginx cannot return a text with '$' as it is");
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string configuration(unsigned short port, const std::string& target, const HttpAnswer& answer) {
  std::ostringstream conf;
  // With "daemon off" the spawned process itself stays the master, so its pid remains valid for
  // finding the workers and for stopping.
  conf << "daemon off;\n"
          "master_process on;\n"
          "worker_processes 1;\n"
          "pid nginx.pid;\n"
          "error_log error.log warn;\n";
  // As root, workers switch to an unprivileged user; nginx's own default
  // group "nobody" does not exist on Debian.
  if (::geteuid() == 0) conf << "user nobody nogroup;\n";
  // Relative paths resolve against the prefix given with -p, which keeps temporary files in the
  // scratch directory. The high keepalive_requests keeps nginx from closing connections in the
  // middle of a load run.
  conf << "events { worker_connections 1024; }\n"
          "http {\n"
          "  access_log off;\n"
          "  keepalive_requests 100000000;\n"
          "  keepalive_timeout 60s;\n"
          "  client_body_temp_path body;\n"
          "  proxy_temp_path proxy;\n"
          "  fastcgi_temp_path fastcgi;\n"
          "  uwsgi_temp_path uwsgi;\n"
          "  scgi_temp_path scgi;\n"
          "  server {\n"
          "    listen 127.0.0.1:" << port << ";\n"
          "    location = " << target << " {\n"
          "      default_type " << configString(answer.contentType) << ";\n"
          "      return " << answer.status << " " << configString(answer.body) << ";\n"
          "    }\n"
          "  }\n"
          "}\n";
  return conf.str();
}

// The parent process id in /proc/<pid>/stat, and whether its command is
// nginx; nothing for a process that is gone.
struct ProcessInfo {
  pid_t parent = 0;
  bool nginx = false;
};
std::optional<ProcessInfo> processInfo(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(in, text)) return std::nullopt;
  // The command name may itself hold spaces or parentheses, so it runs from the first "(" to the
  // last ")". In "812 (nginx) S 811 ..." the rest starts at "S", giving state S and parent 811.
  const auto open = text.find('(');
  const auto close = text.rfind(')');
  if (open == std::string::npos || close == std::string::npos) return std::nullopt;
  ProcessInfo info;
  info.nginx = text.substr(open + 1, close - open - 1) == "nginx";
  std::istringstream fields(text.substr(close + 2));
  char state = 0;
  fields >> state >> info.parent;
  return info;
}

}  // namespace

NginxServer::NginxServer(const std::string& binary, const std::filesystem::path& dir, unsigned short port,
                         const std::string& target, const HttpAnswer& answer)
    : dir_(dir) {
  // A text that cannot be quoted throws here, before there is a process to stop.
  std::ofstream(dir / "nginx.conf") << configuration(port, target, answer);
  // -e names the log for messages from before the configuration is read; it is the same file
  // errorLog() reads.
  master_ = spawnChild({binary, "-p", (dir / "").string(), "-e", (dir / "error.log").string(), "-c",
                        (dir / "nginx.conf").string()},
                       dir / "output.log");
  try {
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    std::optional<HttpAnswer> served;
    while (!served) {
      if (const auto text = httpGet(port, target)) served = parseAnswer(*text);
      if (served) break;
      if (std::chrono::steady_clock::now() > deadline || !processInfo(master_)) {
        throw std::runtime_error("nginx did not answer within 5 s:\n" + errorLog());
      }
      std::this_thread::sleep_for(5ms);
    }
    // A differing answer would make the two servers' figures incomparable.
    if (served->status != answer.status || served->contentType != answer.contentType || served->body != answer.body) {
      throw std::runtime_error("nginx does not give the same answer: " + served->contentType + " " + served->body);
    }
  } catch (...) {
    // The destructor does not run for a constructor that throws, so the child must be ended here.
    stop();
    throw;
  }
}

NginxServer::~NginxServer() { stop(); }

std::vector<pid_t> NginxServer::processes() const {
  std::vector<pid_t> found = {master_};
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    pid_t pid = 0;
    const auto name = entry.path().filename().string();
    // Names such as "self" or "meminfo" are not processes.
    if (std::from_chars(name.data(), name.data() + name.size(), pid).ec != std::errc()) continue;
    const auto info = processInfo(pid);
    if (info && info->parent == master_) found.push_back(pid);
  }
  return found;
}

void NginxServer::stop() {
  if (master_ <= 0) return;
  // Taken while the master lives: once it is gone, its workers get another parent and can no
  // longer be found by it.
  const auto workers = processes();
  // SIGTERM: the master ends its workers, waits for them and exits.
  const bool clean = stopChild(master_, 3s) == 0;
  if (!clean) {
    // A master that had to be killed leaves its workers behind.
    for (const pid_t worker : workers) {
      // The pid may have ended or been reused since the list was taken, so the name is checked
      // again before the kill.
      if (const auto info = processInfo(worker); worker != master_ && info && info->nginx) ::kill(worker, SIGKILL);
    }
  }
  // Makes a second call return at once.
  master_ = -1;
}

std::string NginxServer::errorLog() const {
  std::ifstream in(dir_ / "error.log");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace tankwright::bench
