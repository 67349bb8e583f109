#include "platform/drivers/driver_memory.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A driver's memory is zero at power-on wherever it is first read, and keeps what is written,
// pages apart from each other; a machine without any has none.
TEST(DriverMemory, ReadsZeroUntilWrittenAndKeepsWhatIsWritten) {
  constexpr size_t Bytes = size_t(64) << 20;  // the largest extended memory
  drivers::DriverMemory memory(Bytes);
  ASSERT_EQ(memory.Size(), Bytes);
  const size_t places[] = {0, 4095, 4096, Bytes / 2, Bytes - 1};
  for (size_t at : places) EXPECT_EQ(*memory.At(at), 0) << at;
  for (size_t at : places) *memory.At(at) = uint8_t(at % 251 + 1);
  for (size_t at : places) EXPECT_EQ(*memory.At(at), uint8_t(at % 251 + 1)) << at;
  EXPECT_EQ(*memory.At(4097), 0) << "the bytes beside a written one stay zero";

  drivers::DriverMemory none(0);
  EXPECT_EQ(none.Size(), 0u);
}

}  // namespace
