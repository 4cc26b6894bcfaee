/*
 * Puts one collecting sink in place of the sinks of the shared logger and restores the saved ones
 * at the end. Lines may arrive from several threads, so the sink's mutex guards the list.
 */
#include "support/log_capture.hpp"

#include <mutex>

#include <spdlog/logger.h>
#include <spdlog/sinks/base_sink.h>

#include "base/logger.hpp"

namespace tankwright::test {

class CaptureSink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  std::vector<std::string> lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  void clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
  }

 protected:
  // Called by base_sink with mutex_ already held, so it must not lock it again as lines() and
  // clear() do.
  void sink_it_(const spdlog::details::log_msg& msg) override {
    std::string text(msg.payload.data(), msg.payload.size());
    if (!text.empty() && text.back() == '\n') text.pop_back();
    lines_.push_back(std::move(text));
  }
  void flush_() override {}

 private:
  std::vector<std::string> lines_;
};

LogCapture::LogCapture() : sink_(std::make_shared<CaptureSink>()) {
  auto& sinks = base::logger().sinks();
  saved_ = sinks;
  sinks.assign({sink_});
}

LogCapture::~LogCapture() { base::logger().sinks() = saved_; }

std::vector<std::string> LogCapture::lines() const { return sink_->lines(); }

void LogCapture::clear() { sink_->clear(); }

}  // namespace tankwright::test
