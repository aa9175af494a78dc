#pragma once
// A fresh session over a fake platform with the date forms pinned to the "C" locale
// ("%x %X" => "07/20/22 10:11:12"), and a way to put a beacon into FrameBuffer.

#include <cstdint>
#include <vector>

#include "core/session.hpp"
#include "tests/support/fake_platform.hpp"
#include "tools/beacon_builder.hpp"

namespace test_support {

struct SessionFixture {
  FakePlatform platform;
  core::Session session{platform, core::RegionalDateFormat("C")};

  SessionFixture() { core::InitChannels(session); }

  // Frame bytes go to FrameBuffer from index 1, as every source puts them.
  void Load(const std::vector<std::uint8_t>& frame) { session.frame_buffer.Store(1, frame); }
  void Load(const tools::BeaconFields& fields) { Load(tools::MakeBeacon(fields)); }
};

}  // namespace test_support
