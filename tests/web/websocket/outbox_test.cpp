/*
 * Checks the queue of frames waiting for one client and the bytes of the frames themselves.
 * offer() refuses a frame when too many of its kind are waiting, and take() hands the frames out
 * in the order they were accepted, whatever their kind. The frame test compares headers byte for
 * byte.
 */
#include "web/websocket/outbox.hpp"

#include <gtest/gtest.h>

namespace tankwright::web::websocket {
namespace {

TEST(Outbox, EachKindIsLimitedOnItsOwnAndTheOrderIsKept) {
  Outbox outbox;
  std::vector<Frame> samples;
  // One more than the queue holds, each with its own text so that the order can be checked.
  for (int i = 0; i < 11; ++i) samples.push_back(makeFrame(Opcode::text, "sample " + std::to_string(i)));
  const Frame update = makeFrame(Opcode::text, "update");
  const Frame job = makeFrame(Opcode::text, "job");

  for (int i = 0; i < 10; ++i) EXPECT_TRUE(outbox.offer(FrameKind::sample, samples[i]));
  EXPECT_FALSE(outbox.offer(FrameKind::sample, samples[10]));  // the eleventh is dropped
  EXPECT_TRUE(outbox.offer(FrameKind::update, update));
  EXPECT_TRUE(outbox.offer(FrameKind::ping, pingFrame()));
  EXPECT_FALSE(outbox.offer(FrameKind::ping, pingFrame()));
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(outbox.offer(FrameKind::printJob, job));
  EXPECT_FALSE(outbox.offer(FrameKind::printJob, job));

  for (int i = 0; i < 10; ++i) {
    auto next = outbox.take();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->first, FrameKind::sample);
    EXPECT_EQ(next->second, samples[i]);
  }
  // Taking one makes room for one more of its kind.
  EXPECT_TRUE(outbox.offer(FrameKind::sample, samples[10]));
  // The late sample does not move up to the other samples: it comes last, behind the update, the
  // ping and the ten print jobs.
  EXPECT_EQ(outbox.take()->first, FrameKind::update);
  EXPECT_EQ(outbox.take()->first, FrameKind::ping);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(outbox.take()->first, FrameKind::printJob);
  EXPECT_EQ(outbox.take()->second, samples[10]);
  EXPECT_TRUE(outbox.empty());
  EXPECT_FALSE(outbox.take());
}

// Server frames carry no mask. 126 bytes no longer fit the short form, so 7E and two length bytes
// follow; 65536 is the first size that needs 7F and eight. The close code 1000 is 03 E8. Explicit
// lengths keep the NUL bytes in the expected strings.
TEST(Frame, HeaderLengthForms) {
  EXPECT_EQ(*makeFrame(Opcode::text, "hi"), std::string("\x81\x02hi", 4));
  EXPECT_EQ(*pingFrame(), std::string("\x89\x00", 2));
  EXPECT_EQ(*closeReply(1000), std::string("\x88\x02\x03\xe8", 4));
  EXPECT_EQ(*closeReply(std::nullopt), std::string("\x88\x00", 2));
  EXPECT_EQ(makeFrame(Opcode::text, std::string(126, 'a'))->substr(0, 4), std::string("\x81\x7e\x00\x7e", 4));
  EXPECT_EQ(makeFrame(Opcode::text, std::string(65536, 'a'))->substr(0, 10),
            std::string("\x81\x7f\x00\x00\x00\x00\x00\x01\x00\x00", 10));
}

}  // namespace
}  // namespace tankwright::web::websocket
