// The decoder's byte streams: the archive read in blocks with the queue
// pumped at a bounded cost, the image written in blocks with the meter moved
// per block, both silenced by ContinueFlag or a failure, and the checks a distribution
// block arms: nothing read past the archive, a short archive caught, the
// unpacked CRC.
#include "package/byte_streams.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "format/crc32.h"
#include "package/catalog.h"
#include "package/distribution.h"
#include "package/pump.h"
#include "platform/rtl.h"
#include "sim_fixture.h"
#include "ui/meter.h"

namespace {

const std::string ArchivePath = "C:\\Q\\Quelmar._BV";
const std::string ImagePath = "C:\\Q\\Quelmr.Exe";

std::string Pattern(size_t size) {
  std::string bytes(size, '\0');
  // The product alone would repeat after 256 bytes, and a 2048-byte block served twice would look
  // right. The i / 251 term makes neighbouring blocks differ: byte 0 is 0, byte 2048 is 8.
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return bytes;
}

INT_PTR CALLBACK NoHandling(HWND, UINT, WPARAM, LPARAM) { return 0; }

class ByteStreamsTest : public SimTest {
 protected:
  void SetUp() override { Start({}); }

  void Start(const sim::Config& config) {
    StartWorld(config);
    source_.assign(ByteStreamBufferSize, 0);
    sink_.assign(ByteStreamBufferSize, 0);
    DecoderStreams.End();
    SetByteStreamBuffers(source_.data(), sink_.data());
  }

  void TearDown() override {
    EndByteStreams();
    SimTest::TearDown();
  }

  static ByteStreams& streams() { return *DecoderStreams; }

  void OpenArchive(const std::string& bytes) {
    sim::WriteFile(ArchivePath, bytes);
    streams().archive.reset(FileOpen(ArchivePath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE));
    ASSERT_TRUE(streams().archive.valid());
    StartPumpClock();
  }

  void CreateImage() {
    sim::WriteFile("C:\\Q\\placeholder", "");
    streams().image.reset(FileCreate(ImagePath));
    ASSERT_TRUE(streams().image.valid());
  }

  // Reads the archive byte by byte as the decoder does, until it reports 0.
  std::string DrainOneByOne() {
    std::string out;
    uint8_t byte = 0;
    uint16_t actual = 0;
    for (;;) {
      ByteSource(&streams(), &byte, 1, actual);
      if (actual != 1) break;
      out.push_back(static_cast<char>(byte));
    }
    return out;
  }

  // A missing image also counts as 0 bytes, so a size of 0 does not prove that the file exists.
  size_t ImageSize() { return sim::ReadFile(ImagePath).value_or("").size(); }

  // Arms the checks of a block stating an archive of `archiveSize` bytes and
  // an unpacked stream of `total` bytes with CRC `crc`.
  void ArmChecks(uint32_t archiveSize, uint32_t total = 0, uint32_t crc = 0) {
    Distribution = DistBlockFound{};
    Distribution.state = DistBlockState::Present;
    Distribution.block.archiveSize = archiveSize;
    Distribution.block.unpackedSize = total;
    Distribution.block.unpackedCrc = crc;
    TotalUnpackedSize = static_cast<int32_t>(total);
    StartStreamChecks(streams());
  }

  // Asks for single bytes after the archive's end until the source gives up
  // or `limit` requests were made: the number of requests answered with 0
  // bytes while no failure was recorded.
  int RequestsPastTheEnd(int limit) {
    int answered = 0;
    for (int k = 0; k < limit && streams().failure == StreamFailure::None; ++k) {
      uint8_t byte = 0;
      uint16_t actual = 9;
      ByteSource(&streams(), &byte, 1, actual);
      EXPECT_EQ(actual, 0);
      if (streams().failure == StreamFailure::None) ++answered;
    }
    return answered;
  }

  std::vector<uint8_t> source_, sink_;
};

TEST_F(ByteStreamsTest, SourceReadsAPieceBeforeItsFirstByteAndServesTheWholeArchive) {
  const std::string archive = Pattern(ByteStreamPiece + 5000);
  OpenArchive(archive);
  uint8_t byte = 0;
  uint16_t actual = 0;
  ByteSource(&streams(), &byte, 1, actual);
  EXPECT_EQ(actual, 1);
  EXPECT_EQ(byte, static_cast<uint8_t>(archive[0]));
  EXPECT_EQ(streams().sourceCount, ByteStreamPiece);
  EXPECT_EQ(streams().sourcePos, 2);
  EXPECT_EQ(std::string(1, static_cast<char>(byte)) + DrainOneByOne(), archive);
}

TEST_F(ByteStreamsTest, SourceKeepsUnreadBytesInFrontWhenARequestRunsPastTheBuffer) {
  const std::string archive = Pattern(ByteStreamPiece + 5000);
  OpenArchive(archive);
  std::vector<uint8_t> got(2048);
  uint16_t actual = 0;
  // Leaves 2 bytes of the first piece unread.
  for (int k = 0; k + 1 < ByteStreamPiece / 2048; ++k) ByteSource(&streams(), got.data(), 2048, actual);
  ByteSource(&streams(), got.data(), 2046, actual);
  ASSERT_EQ(actual, 2046);
  ByteSource(&streams(), got.data(), 10, actual);  // 2 from the buffer, 8 from a read behind them
  ASSERT_EQ(actual, 10);
  EXPECT_EQ(std::string(got.begin(), got.begin() + 10), archive.substr(ByteStreamPiece - 2, 10));
  EXPECT_EQ(streams().sourceCount, 5002) << "2 unread bytes and the 5000 left read behind them";
  ByteSource(&streams(), got.data(), 2048, actual);
  EXPECT_EQ(actual, 2048);
  EXPECT_EQ(std::string(got.begin(), got.end()), archive.substr(ByteStreamPiece + 8, 2048));
}

TEST_F(ByteStreamsTest, SourceReportsNothingAtTheEndAndAfterAFailedReadWithoutPumping) {
  const struct {
    const char* name;
    bool failRead;
  } cases[] = {{"end of archive", false}, {"failed read", true}};
  for (const auto& c : cases) {
    Start({});
    const std::string archive = Pattern(ByteStreamPiece + 3000);
    OpenArchive(archive);
    if (c.failRead) sim::FailReadsAfter(ArchivePath, ByteStreamPiece);
    const std::string got = DrainOneByOne();
    EXPECT_EQ(got, c.failRead ? archive.substr(0, ByteStreamPiece) : archive) << c.name;
    const uint64_t peeks = sim::PeekCount();
    uint8_t byte = 0;
    uint16_t actual = 7;
    ByteSource(&streams(), &byte, 1, actual);
    EXPECT_EQ(actual, 0) << c.name;
    EXPECT_EQ(sim::PeekCount(), peeks) << c.name << ": nothing is pumped once the archive gives nothing";
    streams().archive.reset();
  }
}

TEST_F(ByteStreamsTest, SourcePumpsOnceTheIntervalHasPassedNotForEveryByte) {
  const struct {
    uint32_t msPerTick;
    uint64_t peeksFor100Bytes;
  } cases[] = {{1, 100 / PumpIntervalMs}, {PumpIntervalMs, 100}, {1000, 100}};
  for (const auto& c : cases) {
    sim::Config config;
    config.msPerTickQuery = c.msPerTick;
    Start(config);
    OpenArchive(Pattern(100));
    const uint64_t before = sim::PeekCount();
    EXPECT_EQ(DrainOneByOne().size(), 100u);
    EXPECT_EQ(sim::PeekCount() - before, c.peeksFor100Bytes) << c.msPerTick << " ms per clock reading";
    streams().archive.reset();
  }
}

TEST_F(ByteStreamsTest, SourcePumpDispatchesWaitingMessagesAndDropsAQuit) {
  // Static because the dialog procedure must be a plain function pointer and so cannot capture a
  // local. It is set to 0 again because a static keeps its value if the test is repeated in one
  // process.
  static int commands = 0;
  commands = 0;
  auto proc = [](HWND, UINT message, WPARAM, LPARAM) -> INT_PTR {
    if (message == WM_COMMAND) ++commands;
    return 0;
  };
  HWND dialog = sim::CreateDialogForTest("PROGRESS", proc);
  OpenArchive(Pattern(50));
  PostMessageA(dialog, WM_COMMAND, 2, 0);
  // The quit stands between two commands: the second is dispatched only if the pump carries on
  // after removing it.
  PostQuitMessage(0);
  PostMessageA(dialog, WM_COMMAND, 2, 0);
  DrainOneByOne();
  EXPECT_EQ(commands, 2);
  MSG left{};
  EXPECT_FALSE(PeekMessageA(&left, nullptr, 0, 0, PM_REMOVE)) << "the quit was removed, not left for a loop";
}

TEST_F(ByteStreamsTest, SourceGivesNothingOnceTheFlagIsDown) {
  OpenArchive(Pattern(100));
  ContinueFlag = 0;
  uint8_t byte = 0;
  uint16_t actual = 9;
  const uint64_t peeks = sim::PeekCount();
  ByteSource(&streams(), &byte, 1, actual);
  EXPECT_EQ(actual, 0);
  EXPECT_EQ(streams().sourceCount, 0) << "nothing was read";
  EXPECT_EQ(streams().failure, StreamFailure::Cancelled);
  EXPECT_EQ(sim::PeekCount(), peeks);
}

TEST_F(ByteStreamsTest, SinkCountsFullBlocksAsTheNextByteArrivesAndWritesTheRestOnFlush) {
  HWND dialog = sim::CreateDialogForTest("PROGRESS", NoHandling);
  MeterAttach(dialog, MeterSlot::Extract);
  LastPercent = 100;
  TotalUnpackedSize = 5000;
  CreateImage();
  sim::ClearGdiCalls();
  const std::string data = Pattern(5000);
  std::vector<size_t> sizeAfter;
  for (size_t i = 0; i < data.size(); ++i) {
    uint8_t byte = static_cast<uint8_t>(data[i]);
    uint16_t actual = 0;
    ByteSink(&streams(), &byte, 1, actual);
    ASSERT_EQ(actual, 1);
    if (i == 2047 || i == 2048 || i == 4999) sizeAfter.push_back(ImageSize());
  }
  EXPECT_EQ(sizeAfter, (std::vector<size_t>{0, 0, 0})) << "less than a piece is only staged";
  EXPECT_EQ(streams().sinkWritten, 4096);
  uint16_t untouched = 77;
  ByteSink(&streams(), nullptr, 0, untouched);
  EXPECT_EQ(ImageSize(), 5000u);
  EXPECT_EQ(sim::ReadFile(ImagePath), data);
  EXPECT_EQ(untouched, 77) << "the flush leaves actual alone";
  EXPECT_EQ(streams().sinkWritten, 4096) << "the flush does not count";
  EXPECT_EQ(streams().sinkPos, 5000 + 1);
  // The meter was considered at 2048 and 4096 only: 41 % and 82 %.
  const std::vector<std::string> texts = sim::GdiTexts();
  EXPECT_EQ(texts, (std::vector<std::string>{"41%", "82%"}));
  MeterDetach(dialog, MeterSlot::Extract);
}

TEST_F(ByteStreamsTest, SinkWritesAPieceOfWholeBlocksWhenTheByteAfterItArrives) {
  CreateImage();
  TotalUnpackedSize = 3 * ByteStreamPiece;
  const std::string data = Pattern(2 * ByteStreamPiece + 10);
  std::vector<size_t> sizeAfter;
  for (size_t i = 0; i < data.size(); ++i) {
    uint8_t byte = static_cast<uint8_t>(data[i]);
    uint16_t actual = 0;
    ByteSink(&streams(), &byte, 1, actual);
    const size_t piece = ByteStreamPiece;
    if (i == piece - 1 || i == piece || i == 2 * piece - 1 || i == 2 * piece) sizeAfter.push_back(ImageSize());
  }
  EXPECT_EQ(sizeAfter, (std::vector<size_t>{0, size_t{ByteStreamPiece}, size_t{ByteStreamPiece}, 2 * size_t{ByteStreamPiece}}));
  EXPECT_EQ(streams().sinkWritten, 2 * ByteStreamPiece);
  uint16_t actual = 0;
  ByteSink(&streams(), nullptr, 0, actual);
  EXPECT_EQ(sim::ReadFile(ImagePath), data);
}

TEST_F(ByteStreamsTest, SinkTakesACallOfMoreThanABlockWholeAsThatManyBlocks) {
  CreateImage();
  TotalUnpackedSize = 5000;
  std::string data = Pattern(5000);
  uint16_t actual = 0;
  ByteSink(&streams(), reinterpret_cast<uint8_t*>(&data[0]), 5000, actual);
  EXPECT_EQ(actual, 5000) << "nothing is cut";
  EXPECT_EQ(streams().sinkWritten, 4096) << "counted as calls of one block each";
  ByteSink(&streams(), nullptr, 0, actual);
  EXPECT_EQ(sim::ReadFile(ImagePath), data);
}

TEST_F(ByteStreamsTest, SinkFlushWithNothingStagedWritesNothing) {
  CreateImage();
  uint16_t actual = 0;
  ByteSink(&streams(), nullptr, 0, actual);
  EXPECT_EQ(ImageSize(), 0u);
  EXPECT_EQ(streams().sinkPos, 1);
}

TEST_F(ByteStreamsTest, SinkStagesAndWritesNothingOnceTheFlagIsDown) {
  CreateImage();
  TotalUnpackedSize = 5000;
  const std::string data = Pattern(ByteStreamPiece + 52);
  uint16_t actual = 0;
  for (char c : data) {
    uint8_t byte = static_cast<uint8_t>(c);
    ByteSink(&streams(), &byte, 1, actual);
  }
  ContinueFlag = 0;
  uint8_t byte = 1;
  ByteSink(&streams(), &byte, 1, actual);
  EXPECT_EQ(actual, 0);
  ByteSink(&streams(), nullptr, 0, actual);
  EXPECT_EQ(ImageSize(), size_t{ByteStreamPiece}) << "the staged remainder is lost";
  EXPECT_EQ(streams().sinkPos, 52u + 1);
}

TEST_F(ByteStreamsTest, AnImageWriteThatFailsStopsTheDecodingAndIsNoted) {
  CreateImage();
  TotalUnpackedSize = 10000;
  sim::FailWritesAfter(ImagePath, ByteStreamPiece);
  const std::string data = Pattern(3 * ByteStreamPiece + 1);
  size_t accepted = 0;
  for (char c : data) {
    uint8_t byte = static_cast<uint8_t>(c);
    uint16_t actual = 0;
    ByteSink(&streams(), &byte, 1, actual);
    if (actual == 0) break;
    ++accepted;
  }
  // The byte that made the second piece go out was still taken; nothing after.
  EXPECT_EQ(accepted, 2 * ByteStreamPiece + 1u);
  EXPECT_EQ(streams().failure, StreamFailure::WriteFailed);
  EXPECT_EQ(ContinueFlag, 1) << "the user's flag is not the streams' to clear";
  EXPECT_EQ(streams().sinkWritten, ByteStreamPiece);
  EXPECT_EQ(ImageSize(), size_t{ByteStreamPiece});
}

TEST_F(ByteStreamsTest, AFlushThatFallsShortIsNotedToo) {
  CreateImage();
  TotalUnpackedSize = 100;
  sim::FailWritesAfter(ImagePath, 10);
  uint8_t bytes[100] = {};
  uint16_t actual = 0;
  ByteSink(&streams(), bytes, sizeof bytes, actual);
  ByteSink(&streams(), nullptr, 0, actual);
  EXPECT_EQ(streams().failure, StreamFailure::WriteFailed);
  EXPECT_EQ(ContinueFlag, 1) << "the user's flag is not the streams' to clear";
}

// The decoder tells a code stream that needs more than the archive from one
// that ends with it; the source only stops at a file shorter than stated.
TEST_F(ByteStreamsTest, WithABlockTheSourceStopsAtTheArchivesSizeAndCatchesAShortFile) {
  const struct {
    const char* what;
    size_t fileSize;     // the archive file as it lies in the destination
    uint32_t blockSize;  // the archive's size as the block states it
    size_t served;       // bytes served before the end
    bool cutShort;
  } cases[] = {
      {"the file as the block states", 3000, 3000, 3000, false},
      {"a file longer than the block states", 5000, 3000, 3000, false},
      {"a file shorter than the block states", 2500, 3000, 2500, true},
      {"a file of one block shorter than stated", 2048, 4096, 2048, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Start({});
    const std::string archive = Pattern(c.fileSize);
    OpenArchive(archive);
    ArmChecks(c.blockSize);
    EXPECT_EQ(DrainOneByOne(), archive.substr(0, c.served)) << "nothing is read past the stated size";
    EXPECT_EQ(streams().failure, c.cutShort ? StreamFailure::ArchiveShort : StreamFailure::None)
        << "a file cut short stops the decoder before its next symbol";
    if (!c.cutShort) {
      EXPECT_EQ(RequestsPastTheEnd(20), 20) << "the end as stated is no fault of the source";
    }
    streams().archive.reset();
  }
}

TEST_F(ByteStreamsTest, WithABlockAFailedReadBeforeTheArchivesSizeStopsTheDecoding) {
  const std::string archive = Pattern(ByteStreamPiece + 3000);
  OpenArchive(archive);
  ArmChecks(static_cast<uint32_t>(archive.size()));
  sim::FailReadsAfter(ArchivePath, ByteStreamPiece);
  EXPECT_EQ(DrainOneByOne(), archive.substr(0, ByteStreamPiece));
  EXPECT_EQ(streams().failure, StreamFailure::ReadFailed);
  EXPECT_EQ(ContinueFlag, 1) << "the user's flag is not the streams' to clear";
  uint8_t byte = 0;
  uint16_t actual = 9;
  EXPECT_FALSE(ByteSource(&streams(), &byte, 1, actual)) << "the failure stays";
  EXPECT_EQ(actual, 0);
}

TEST_F(ByteStreamsTest, WithABlockARequestAtTheEndGetsWhatIsLeft) {
  OpenArchive(Pattern(100));
  ArmChecks(100);
  std::vector<uint8_t> got(2048);
  uint16_t actual = 0;
  ByteSource(&streams(), got.data(), 96, actual);
  ByteSource(&streams(), got.data(), 2048, actual);
  EXPECT_EQ(actual, 4);
  ByteSource(&streams(), got.data(), 2048, actual);
  EXPECT_EQ(actual, 0);
  EXPECT_EQ(streams().failure, StreamFailure::None);
}

TEST_F(ByteStreamsTest, UnarmedTheSourceReadsTheWholeFileAndNeverStops) {
  const std::string archive = Pattern(3000);
  OpenArchive(archive);  // the checks are not armed (StartStreamChecks)
  EXPECT_EQ(DrainOneByOne(), archive);
  EXPECT_EQ(RequestsPastTheEnd(100), 100);
  EXPECT_EQ(streams().failure, StreamFailure::None);
  EXPECT_TRUE(UnpackedStreamMatches(streams()));
}

// The decoder hands on only the first `total` bytes; the sink counts what it
// is given.
TEST_F(ByteStreamsTest, WithABlockTheSinkCountsEveryByteIntoTheCrc) {
  const std::string data = Pattern(5000);
  const struct {
    const char* what;
    uint32_t total;
    uint32_t crc;
    bool matches;
  } cases[] = {
      {"the whole stream", 5000, Crc32Update(0, data.data(), 5000), true},
      {"more bytes than the total", 4990, Crc32Update(0, data.data(), 4990), false},
      {"another CRC", 5000, Crc32Update(0, data.data(), 5000) ^ 1, false},
      {"a total the stream does not reach", 5001, Crc32Update(0, data.data(), 5000), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Start({});
    CreateImage();
    ArmChecks(1, c.total, c.crc);
    uint16_t actual = 0;
    for (char ch : data) {
      uint8_t byte = static_cast<uint8_t>(ch);
      ByteSink(&streams(), &byte, 1, actual);
    }
    EXPECT_EQ(streams().checks.unpackedBytes, 0) << "bytes are counted as they are written: here by the flush";
    ByteSink(&streams(), nullptr, 0, actual);
    EXPECT_EQ(UnpackedStreamMatches(streams()), c.matches);
    EXPECT_EQ(sim::ReadFile(ImagePath), data);
    streams().image.reset();
  }
}

}  // namespace
